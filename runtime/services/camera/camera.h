// The camera extensions' services to the rest of the runtime.
#pragma once

#include "vkt/vkt_types.h"

void CameraExtRegister();
// The per-frame poll of the device yield.
void vktCameraUpdate();
// Command messages of the main window; the capture button's sets the pressed flag.
void vktCameraCaptureOnCommand(u32 command);
// A left click at (x, y) of the main window's client area: true when the
// capture button is up and the click fell on it (it then counts as a press).
bool CameraCaptureButtonClick(s32 x, s32 y);

// The capture library holder shared by vktCamera and vktCameraCapture: one
// instance with a use count. The instance is a camera source of the platform
// layer: V4L2 devices, or the test pattern when the [vkt] setting
// CameraSource is "pattern".
#pragma once

#include "platform/camera.h"
#include "vkt/vkt_types.h"

struct CameraLibrary {
  vkt::platform::CameraSourceKind kind;
};

// Null when no instance can be made.
CameraLibrary* CameraLibraryAcquire();
void CameraLibraryRelease();

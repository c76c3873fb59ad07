// Shared by the files of the device module.
#pragma once

#include "vkt/vkt_types.h"

// One wait of a yield or sleep on the thread's wake semaphore, with the global
// runtime lock released; passes the pause handshake and the thread module's
// suspend point.
void DeviceWaitStep(s32 milliseconds);
// The light path: only the pause handshake and the suspend point.
void DeviceSuspendStep();

// The identity this runtime reports for the device. Data and configuration
// conditions were written for it, so it stays the same on every host; the
// device module answers its property queries from here.
#pragma once

#include "vkt/vkt_types.h"

struct DeviceIdentity {
  const char* osName;       // device string 0
  const char* className;    // device property 1 as text: not supported, so empty
  s32 deviceId;             // device property 2
  const char* deviceName;   // device string 2
  u32 osVersion;            // device property 13: major * 65536 + minor
};

const DeviceIdentity& DeviceIdentityGet();

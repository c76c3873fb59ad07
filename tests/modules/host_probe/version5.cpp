// Claims interface version 5.0, so the host's version check must speak up.
#include "vkt/vkt_types.h"

extern "C" __attribute__((visibility("default"))) const u8 _KvAppVersionMajor = 5;
extern "C" __attribute__((visibility("default"))) const u8 _KvAppVersionMinor = 0;

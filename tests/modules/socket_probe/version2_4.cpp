// Claims interface version 2.4: the socket module keeps such an application's
// ports in host byte order.
#include "vkt/vkt_types.h"

extern "C" __attribute__((visibility("default"))) const u8 _KvAppVersionMajor = 2;
extern "C" __attribute__((visibility("default"))) const u8 _KvAppVersionMinor = 4;

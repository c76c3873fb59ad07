// The interface version the host checks before it binds the module. In an
// object of its own, so a module that must claim another version (a test of the
// host's version check) can define both bytes itself and this one is not linked.
#include "vkt/vkt_types.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

KV_EXPORT const u8 _KvAppVersionMajor = 4;
KV_EXPORT const u8 _KvAppVersionMinor = 37;

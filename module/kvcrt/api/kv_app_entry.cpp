// The module's three exports: the entry the host calls to bind and then to run
// the module, and the interface version the host checks before either.
#include "kvcrt/api/kv_api.h"
#include "kvcrt/api/kv_app_start.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

KV_EXPORT const u8 _KvAppVersionMajor = 4;
KV_EXPORT const u8 _KvAppVersionMinor = 37;

// With the host's table: bind, and hand back the warning (or null) for the host
// to show. With null, on the application's own stack: run the application.
KV_EXPORT const char* _KvAppEntry(const AppApiTable* table) {
  if (table) return AppApiBind(table);
  AppStart();
  return nullptr;
}

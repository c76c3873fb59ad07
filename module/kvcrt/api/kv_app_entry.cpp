// The module's entry: the host calls it to bind and then to run the module.
#include "kvcrt/api/kv_api.h"
#include "kvcrt/api/kv_app_start.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

// With the host's table: bind, and hand back the warning (or null) for the host
// to show. With null, on the application's own stack: run the application.
KV_EXPORT const char* _KvAppEntry(const AppApiTable* table) {
  if (table) return AppApiBind(table);
  AppStart();
  return nullptr;
}

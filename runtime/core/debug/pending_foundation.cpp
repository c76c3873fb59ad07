// Fallbacks for configuration and text helpers whose module may not be linked in
// every build. Each is weak: the owning module's own definition replaces it.
#include "core/config/config.h"
#include "core/text/text.h"

__attribute__((weak)) s32 ConfigGetRuntimeIntDefault(const char*, s32 defaultValue) { return defaultValue; }
__attribute__((weak)) u8 ConfigGetRuntimeBoolDefault(const char*, u8 defaultValue) { return defaultValue; }
__attribute__((weak)) s32 ConfigGetRuntimeString(const char*, char*) { return 1; }
__attribute__((weak)) s32 vktStrICmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    s32 ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb || !ca) return ca - cb;
  }
}

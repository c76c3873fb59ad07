// Weak stand-ins for services of modules not linked into every build; the
// owning module's strong definition replaces each one.
#include <cstdarg>

#include "display/sound/pending_hooks.h"

#define WEAK __attribute__((weak))

// No stack switching: API calls made from callbacks need no marker.
extern "C" WEAK void vktStackSwitchSetThreadContext(void*) {}

// No message thread: the call runs on the calling thread.
extern "C" WEAK u64 vktOSThreadCall(const void* function, s32 count, ...) {
  u64 words[4] = {};
  va_list list;
  va_start(list, count);
  for (s32 i = 0; i < count && i < 4; ++i) words[i] = va_arg(list, u64);
  va_end(list);
  using Word4 = u64 (*)(u64, u64, u64, u64);
  return reinterpret_cast<Word4>(const_cast<void*>(function))(words[0], words[1], words[2], words[3]);
}

WEAK void ExtRegister(const char*, const void*, s32, const u32*, s32 (*)(), void (*)(), s32) {}
WEAK bool ExtIsInitialised(u32) { return false; }

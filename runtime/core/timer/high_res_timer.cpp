// The "vktHighResTimer" extension: one function, a nanosecond counter.
#include "core/ext/ext_registry.h"
#include "core/timer/timer.h"

namespace {
void* const kHighResTimerTable[1] = {reinterpret_cast<void*>(&vktHighResTimerGet)};
}

void HighResTimerExtRegister() {
  ExtRegister("vktHighResTimer", kHighResTimerTable, static_cast<s32>(sizeof kHighResTimerTable), nullptr, nullptr,
              nullptr, 0);
}

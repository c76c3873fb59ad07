// The sanitizers' view of our own stack switches. ThreadSanitizer and
// AddressSanitizer follow one stack per thread; when an execution context or
// the application fibre switches stacks behind their back they see a thread's
// stack jump and mix the histories of two stacks. Each stack of ours is told
// to them as a fibre of its own. In a build without a sanitizer every call
// here is empty and inlined away.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VKT_SANITIZER_FIBRES 1
#else
#define VKT_SANITIZER_FIBRES 0
#endif

namespace vkt::platform {

// What the sanitizers keep of one stack; zero-filled means "not told yet".
struct SanitizerFibre {
  void* threadFibre;       // ThreadSanitizer's fibre
  bool ownsThreadFibre;    // created here (the thread's own stack is not)
  const void* stackLow;    // AddressSanitizer: the stack's extent
  size_t stackSize;
  void* fakeStack;         // AddressSanitizer: its saved fake frames while switched away
};

#if VKT_SANITIZER_FIBRES
// A new stack [low, low + size) that will be switched to.
void SanitizerFibreCreate(SanitizerFibre* fibre, const void* low, size_t size);
// The calling thread's own stack, the one it runs on right now.
void SanitizerFibreAdoptCurrent(SanitizerFibre* fibre);
// Forgets a stack that is not running (never the current one).
void SanitizerFibreDestroy(SanitizerFibre* fibre);
// Right before switching from `from` to `to`. `leavingForGood` when `from`
// is never resumed (its frames are dropped).
void SanitizerFibreSwitchBegin(SanitizerFibre* from, const SanitizerFibre* to, bool leavingForGood);
// First thing on the stack switched to: on the resumed `self` after the switch
// call returns, or at the entry of a fresh stack (self may then be null).
void SanitizerFibreSwitchEnd(SanitizerFibre* self);
#else
inline void SanitizerFibreCreate(SanitizerFibre*, const void*, size_t) {}
inline void SanitizerFibreAdoptCurrent(SanitizerFibre*) {}
inline void SanitizerFibreDestroy(SanitizerFibre*) {}
inline void SanitizerFibreSwitchBegin(SanitizerFibre*, const SanitizerFibre*, bool) {}
inline void SanitizerFibreSwitchEnd(SanitizerFibre*) {}
#endif

}  // namespace vkt::platform

/*
 * Tells the address and thread sanitizers about stack switches they can't follow themselves. Each
 * fibre has a record, filled by Create for a new stack or by AdoptCurrent for the running thread.
 * SwitchBegin runs on the old stack just before the jump, and SwitchEnd on the new one right after
 * it.
 */
#include "platform/sanitizer_fibres.h"

#if VKT_SANITIZER_FIBRES

#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vkt::platform {

void SanitizerFibreCreate(SanitizerFibre* fibre, const void* low, size_t size) {
  *fibre = {};
  fibre->stackLow = low;
  fibre->stackSize = size;
#if defined(__SANITIZE_THREAD__)
  fibre->threadFibre = __tsan_create_fiber(0);
  // Adopted fibres leave this false, because the thread's own fibre is not ours to destroy.
  fibre->ownsThreadFibre = true;
#endif
}

void SanitizerFibreAdoptCurrent(SanitizerFibre* fibre) {
  *fibre = {};
#if defined(__SANITIZE_THREAD__)
  fibre->threadFibre = __tsan_get_current_fiber();
#endif
#if defined(__SANITIZE_ADDRESS__)
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
      fibre->stackLow = low;
      fibre->stackSize = size;
    }
    pthread_attr_destroy(&attributes);
  }
#endif
}

void SanitizerFibreDestroy(SanitizerFibre* fibre) {
#if defined(__SANITIZE_THREAD__)
  if (fibre->ownsThreadFibre && fibre->threadFibre) __tsan_destroy_fiber(fibre->threadFibre);
#endif
  *fibre = {};
}

void SanitizerFibreSwitchBegin(SanitizerFibre* from, const SanitizerFibre* to, bool leavingForGood) {
#if defined(__SANITIZE_ADDRESS__)
  // A null save slot tells the address sanitizer that the old stack won't be resumed, so it can
  // free that stack's fake frames.
  __sanitizer_start_switch_fiber(leavingForGood || !from ? nullptr : &from->fakeStack, to->stackLow, to->stackSize);
#else
  (void)from;
  (void)leavingForGood;
#endif
#if defined(__SANITIZE_THREAD__)
  if (to->threadFibre) __tsan_switch_to_fiber(to->threadFibre, 0);
#endif
}

void SanitizerFibreSwitchEnd(SanitizerFibre* self) {
#if defined(__SANITIZE_ADDRESS__)
  // Restores what SwitchBegin saved when this fibre last left; a fibre's first run has null here.
  __sanitizer_finish_switch_fiber(self ? self->fakeStack : nullptr, nullptr, nullptr);
#else
  (void)self;
#endif
}

}  // namespace vkt::platform

#endif

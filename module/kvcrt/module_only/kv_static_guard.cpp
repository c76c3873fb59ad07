// Guards of function-local statics. The C++ runtime's own ones sleep on a
// kernel futex; the module makes no system call of its own, so a thread that
// finds another thread initialising the same static spins until it is done.
// Byte 0 of the guard is the done flag the compiler tests inline; byte 1 marks
// an initialisation in progress.
#include <atomic>
#include <cstdint>

namespace {
std::atomic_ref<uint8_t> DoneFlag(uint64_t* guard) { return std::atomic_ref<uint8_t>(reinterpret_cast<uint8_t*>(guard)[0]); }
std::atomic_ref<uint8_t> BusyFlag(uint64_t* guard) { return std::atomic_ref<uint8_t>(reinterpret_cast<uint8_t*>(guard)[1]); }
}  // namespace

extern "C" int __cxa_guard_acquire(uint64_t* guard) {
  for (;;) {
    if (DoneFlag(guard).load(std::memory_order_acquire)) return 0;
    uint8_t idle = 0;
    if (BusyFlag(guard).compare_exchange_weak(idle, 1, std::memory_order_acquire)) {
      if (DoneFlag(guard).load(std::memory_order_acquire)) {
        BusyFlag(guard).store(0, std::memory_order_release);
        return 0;
      }
      return 1;
    }
    __builtin_ia32_pause();
  }
}

extern "C" void __cxa_guard_release(uint64_t* guard) {
  DoneFlag(guard).store(1, std::memory_order_release);
  BusyFlag(guard).store(0, std::memory_order_release);
}

extern "C" void __cxa_guard_abort(uint64_t* guard) { BusyFlag(guard).store(0, std::memory_order_release); }

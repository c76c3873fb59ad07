#include "platform/context.h"

#include <cstdint>
#include <cstring>

extern "C" void vktContextStart();

namespace vkt::platform {

namespace {

// The frame vktContextSwitch pops, lowest address first.
struct ResumeFrame {
  uint32_t mxcsr;
  uint16_t fpuControl;
  uint16_t pad;
  void* r15;
  void* r14;
  void* r13;
  void* r12;
  void* rbx;
  void* rbp;
  void* resume;
};
static_assert(sizeof(ResumeFrame) == 64);

}  // namespace

void* ContextPrepare(void* stackTop, ContextEntry entry, void* argument) {
  // Stay clear of the very top: the thunk dispatcher may read a few words of
  // stack arguments above the entry's frame.
  auto top = (reinterpret_cast<uintptr_t>(stackTop) - 128) & ~uintptr_t{15};
  // After the switch pops the frame and returns, the stack pointer is `top`,
  // 16-aligned as a call into the entry requires.
  auto* frame = reinterpret_cast<ResumeFrame*>(top - sizeof(ResumeFrame));
  std::memset(frame, 0, sizeof *frame);
  uint32_t mxcsr;
  uint16_t fpuControl;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  asm volatile("fnstcw %0" : "=m"(fpuControl));
  frame->mxcsr = mxcsr;
  frame->fpuControl = fpuControl;
  frame->r12 = reinterpret_cast<void*>(entry);
  frame->r13 = argument;
  frame->resume = reinterpret_cast<void*>(&vktContextStart);
  return frame;
}

}  // namespace vkt::platform

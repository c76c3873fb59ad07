// Execution contexts on one OS thread: a stack plus a saved stack pointer.
// The switch keeps the callee-saved registers and the floating-point control
// words; a new context starts in an entry function that must never return.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Saves the running context's stack pointer in *saveStackPointer and resumes
// the context whose stack pointer is resumeStackPointer.
void vktContextSwitch(void** saveStackPointer, void* resumeStackPointer);
// Calls function(args[0..5]) on the stack below stackPointer and returns its
// 64-bit result on the calling stack. *resumePointOut receives a position below
// every live frame of the caller, where code on the other stack may run again
// on the caller's stack.
uint64_t vktCallOnStack(void* stackPointer, void* function, const uint64_t* args, void** resumePointOut);
}

namespace vkt::platform {

using ContextEntry = void (*)(void* argument);

// Lays out a first resumption frame below stackTop so that switching to the
// returned stack pointer calls entry(argument) on that stack. The entry must
// leave by switching away; it never returns.
void* ContextPrepare(void* stackTop, ContextEntry entry, void* argument);

}  // namespace vkt::platform

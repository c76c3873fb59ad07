// How the module ends on a fatal fault of its own: through the runtime, never
// through the C library's abort (which would take the host with it). The C++
// runtime linked into the module (terminate, the unwinder's assertions) reaches
// this abort because the module binds its own symbols first.
#include "kvcrt/kv_stdlib.h"

extern "C" [[noreturn]] void abort() { kvcrt::abort(); }

// std::terminate's default handler. The C++ runtime's own one prints on the C
// library's standard error; a module has no console of its own, so it ends the
// application at once.
namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() { abort(); }
}  // namespace __gnu_cxx

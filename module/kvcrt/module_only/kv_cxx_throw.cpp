// The C++ library's error exits (a container past its size, a failed
// allocation) end the application through the runtime, as an uncaught
// exception would. Defined here so that the library's own versions, which
// build exception objects on strings that drag in locale messages and the
// system random device, are never linked into a module.
#include <bits/functexcept.h>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_stdlib.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  vktDebugOutputString(what ? what : "C++ library error");
  kvcrt::abort();
}

}  // namespace

namespace std {

void __throw_bad_exception() { Fail("bad exception"); }
void __throw_bad_alloc() { Fail("out of memory"); }
void __throw_bad_array_new_length() { Fail("bad array new length"); }
void __throw_bad_cast() { Fail("bad cast"); }
void __throw_bad_typeid() { Fail("bad typeid"); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_domain_error(const char* what) { Fail(what); }
void __throw_invalid_argument(const char* what) { Fail(what); }
void __throw_length_error(const char* what) { Fail(what); }
void __throw_out_of_range(const char* what) { Fail(what); }
void __throw_out_of_range_fmt(const char* what, ...) { Fail(what); }
void __throw_runtime_error(const char* what) { Fail(what); }
void __throw_range_error(const char* what) { Fail(what); }
void __throw_overflow_error(const char* what) { Fail(what); }
void __throw_underflow_error(const char* what) { Fail(what); }

}  // namespace std

// The module's atexit. Its handlers join this module's own exit list (its
// __dso_handle), so that the module's end (__cxa_finalize with that handle, or
// dlclose) runs them, and the process never calls into the module at its own
// exit, when the module may be gone. The C library's static stub does the
// same; the sanitizer runtimes export an atexit of their own that registers on
// the process's list, and the link would take that one instead of the stub.
// <cstdlib> is not included: its declaration carries a default visibility.
extern "C" {
extern void* __dso_handle;
int __cxa_atexit(void (*function)(void*), void* argument, void* dsoHandle);

int atexit(void (*function)()) {
  return __cxa_atexit(reinterpret_cast<void (*)(void*)>(function), nullptr, &__dso_handle);
}
}

// A library with a small thread-local block of its own. Loaded with dlopen, it
// gets that block per thread from the C library's allocator when a thread
// first touches it, as Mesa's shader compiler does on the game's threads.
#include <cstdlib>

// Seen from outside, so the compiler keeps every store to it.
extern "C" __attribute__((visibility("default"))) thread_local void* tlsBlockHeld = nullptr;

// Keeps a fresh heap block in this thread's TLS block: only the thread's own
// records lead to it.
extern "C" __attribute__((visibility("default"))) void TlsBlockHold() {
  tlsBlockHeld = std::malloc(64);
}

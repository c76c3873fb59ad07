/* Preloaded into the host by the crash tests: the C library's allocator with a
 * guard. The host's crash handler says when its part that must not allocate
 * begins and ends (vktCrashAllocationWatch); a heap call on that thread in
 * between ends the process with status 86 and a line on standard error, so a
 * handler that would hang on a broken heap fails its test instead. */
#define _GNU_SOURCE
#include <errno.h>
#include <stddef.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);

/* Static TLS: a dynamic TLS block would itself be allocated on first use. */
static __thread int g_inside __attribute__((tls_model("initial-exec")));

__attribute__((visibility("default"))) void vktCrashAllocationWatch(int inside) { g_inside = inside; }

static void Check(void) {
  if (!g_inside) return;
  static const char kMessage[] = "crash_alloc_guard: the heap was used inside the crash handler\n";
  (void)!write(2, kMessage, sizeof kMessage - 1);
  _exit(86);
}

void* malloc(size_t size) {
  Check();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Check();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  Check();
  return __libc_realloc(block, size);
}
void free(void* block) {
  if (block) Check();
  __libc_free(block);
}
void* memalign(size_t alignment, size_t size) {
  Check();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Check();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Check();
  void* block = __libc_memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

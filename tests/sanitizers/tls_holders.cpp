// Starts many threads that each take a block of a dlopened library's
// thread-local storage and hold a heap block through it, then ends the process
// while they still run: the leak check at exit must read every thread, and must
// find the blocks held that way reachable. "leak" also drops a block, which the
// check must still report.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kThreads = 600;
pthread_barrier_t allHold;
void (*hold)() = nullptr;

void* Holder(void*) {
  hold();
  pthread_barrier_wait(&allHold);
  for (;;) pause();
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "hold") != 0 && std::strcmp(argv[2], "leak") != 0)) {
    std::fprintf(stderr, "usage: tls_holders LIBRARY hold|leak\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW);
  if (!library) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], dlerror());
    return 2;
  }
  hold = reinterpret_cast<void (*)()>(dlsym(library, "TlsBlockHold"));
  if (!hold) {
    std::fprintf(stderr, "no TlsBlockHold in %s\n", argv[1]);
    return 2;
  }
  pthread_barrier_init(&allHold, nullptr, kThreads + 1);
  for (int i = 0; i < kThreads; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Holder, nullptr) != 0) {
      std::fprintf(stderr, "cannot start thread %d\n", i);
      return 2;
    }
    pthread_detach(thread);
  }
  pthread_barrier_wait(&allHold);
  if (std::strcmp(argv[2], "leak") == 0) {
    void* volatile dropped = std::malloc(48);
    dropped = nullptr;
    (void)dropped;
  }
  std::printf("%d threads hold a block\n", kThreads);
  std::fflush(stdout);
  return 0;
}

// Freed memory kept by the process: picture-sized blocks freed and asked for
// again come back without touching fresh pages.
#include "platform/system_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

long MinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// In a child of this process: the pages first touched when five 16 MiB
// blocks are asked for again, after five such blocks were filled and freed.
// Whatever this process's allocator has learnt, 80 MiB freed at once is more
// than the C library keeps by itself.
long FreshPagesOfBlocksAskedForAgain(bool keepFreed) {
  pid_t child = fork();
  if (child == 0) {
    if (keepFreed && !vkt::platform::ProcessMemoryKeepFreed()) _exit(255);
    constexpr size_t kBlock = 16 << 20;
    constexpr int kBlocks = 5;
    char* blocks[kBlocks];
    for (char*& block : blocks) {
      block = static_cast<char*>(std::malloc(kBlock));
      std::memset(block, 1, kBlock);
    }
    for (char* block : blocks) std::free(block);
    const long before = MinorFaults();
    for (char*& block : blocks) {
      block = static_cast<char*>(std::malloc(kBlock));
      std::memset(block, 2, kBlock);
    }
    const long pages = MinorFaults() - before;
    for (char* block : blocks) std::free(block);
    // The count in pages, capped into an exit status.
    _exit(pages > 254 ? 254 : static_cast<int>(pages));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SystemMemory, FreedPictureSizedBlocksComeBackWithoutFreshPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  // By default the blocks go back to the system and return as fresh pages.
  EXPECT_EQ(FreshPagesOfBlocksAskedForAgain(false), 254);
  EXPECT_LT(FreshPagesOfBlocksAskedForAgain(true), 16);
}

}  // namespace

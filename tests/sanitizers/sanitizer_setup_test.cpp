// What the sanitizer builds' checkers see. The thread-sanitizer build checks
// the copies that libraries built without the sanitizer make of our memory: a
// race of ours must not hide behind a memcpy inside such a library. Only the
// libraries named in the suppressions file, each with its reason, go
// unchecked; zlib is not one of them. The address-sanitizer build's leak check
// at exit reads every thread, whatever thread-local blocks of loaded libraries
// it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

TEST(ThreadSanitizerSetUp, ARaceThroughACopyInsideAnUninstrumentedLibraryIsReported) {
#if !defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "races are checked in the thread-sanitizer build only";
#endif
  const struct {
    const char* how;
    bool race;
  } cases[] = {{"race", true}, {"ordered", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempFolder work{"copy-race"};
    // The suite's own checker settings reach the helper through the environment.
    ProgramResult r = RunProgram({(fs::path(VKT_BIN_DIR) / "copy_race").string(), c.how}, work.path);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status != 0, c.race) << r.err;
    EXPECT_EQ(r.err.find("WARNING: ThreadSanitizer: data race") != std::string::npos, c.race) << r.err;
    // The report names the copy inside zlib.
    EXPECT_EQ(r.err.find("libz.so") != std::string::npos, c.race) << r.err;
  }
}

// This toolchain's leak checker, told of each new dynamic TLS block, guesses
// the block's bounds from a header that older C libraries put before it. This
// C library puts none, so a block that starts 16 bytes into a page had its
// neighbour's bytes read as bounds, and the check faulted at exit ("Tracer
// caught signal 11"), failing a run that leaked nothing: the rarer, the fewer
// threads and libraries with TLS a run has (the game's GL driver is one). The
// suite's settings leave those calls alone; the check still finds the blocks,
// through each thread's own records, and still reports a real leak.
TEST(AddressSanitizerSetUp, TheLeakCheckAtExitReadsThreadsHoldingDynamicTlsBlocks) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "leaks are checked in the address-sanitizer build only";
#endif
  const struct {
    const char* how;
    bool leak;
  } cases[] = {{"hold", false}, {"leak", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempFolder work{"tls-holders"};
    // With no room kept for it among the threads' first blocks, the library's
    // TLS is allocated per thread, as a large library's is.
    ProgramResult r = RunProgram(
        {(fs::path(VKT_BIN_DIR) / "tls_holders").string(), (fs::path(VKT_BIN_DIR) / "tls_block.so").string(), c.how},
        work.path, {"GLIBC_TUNABLES=glibc.rtld.optional_static_tls=0"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_NE(r.out.find("threads hold a block"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << r.err;
    EXPECT_EQ(r.status != 0, c.leak) << r.err;
    EXPECT_EQ(r.err.find("detected memory leaks") != std::string::npos, c.leak) << r.err;
    // The blocks the threads hold are found.
    EXPECT_EQ(r.err.find("TlsBlockHold"), std::string::npos) << r.err;
  }
}

}  // namespace

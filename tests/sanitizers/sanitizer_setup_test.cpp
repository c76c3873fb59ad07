// The thread-sanitizer build checks the copies that libraries built without
// the sanitizer make of our memory: a race of ours must not hide behind a
// memcpy inside such a library. Only the libraries named in the suppressions
// file, each with its reason, go unchecked; zlib is not one of them.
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

}  // namespace

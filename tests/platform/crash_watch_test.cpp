// The crash watch, in a child process each: a fault whose report never
// finishes still ends the process, with the status a shell shows for the
// fault's signal, and a report that waits for the person at the machine is
// not cut short meanwhile.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include "platform/crash_signals.h"

namespace {

using namespace vkt::platform;

int* volatile g_null = nullptr;

[[gnu::no_sanitize_undefined]] void WriteThroughNull() { *g_null = 1; }

// As a report waiting for a lock or a thread that the fault stopped.
void ReportThatNeverFinishes(const CrashSignalInfo&) {
  for (;;) pause();
}

// As a report whose box is up until the person answers, later than the limit.
void ReportThatWaitsForAPerson(const CrashSignalInfo&) {
  CrashWatchHold();
  const int ms = CrashWatchLimitMs() + 1500;
  timespec rest{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0) {
  }
  CrashWatchResume();
  _exit(7);  // the report ends the process itself once answered
}

TEST(CrashWatch, AReportThatNeverFinishesEndsTheProcessWithTheFaultsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ASSERT_TRUE(CrashSignalsInstall(&ReportThatNeverFinishes));
        WriteThroughNull();
      },
      ::testing::ExitedWithCode(128 + SIGSEGV), "did not finish within [0-9]+ s: the host ends with status 139\n");
}

TEST(CrashWatch, AReportWaitingForAPersonIsNotCutShort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ASSERT_TRUE(CrashSignalsInstall(&ReportThatWaitsForAPerson));
        WriteThroughNull();
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace

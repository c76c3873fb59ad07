// The stack-switch settings as start-up reads them from the configuration store.
#include <gtest/gtest.h>

#include <string>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"

namespace {

// Feeds small configuration texts to the store and checks the stack-switch settings, the in-use
// answers and the written-back value that come out. Each table row holds a text, whether
// ThreadCore is marked on, and the expected outcome. The test gives each row its own ConfigInit
// and ConfigTerminate, so keys set by one row cannot decide the next. Subsystem marks and applied
// settings outlive a row, so the test undoes them itself.
struct Case {
  const char* text;
  bool threadCoreOn;
  bool stackSwitch, errorStrings, disableThunks, disableThreads;
  s32 appStackSize;
  bool thunksInUse, threadsUsable;
  const char* writtenBack;
};

// An absent key leaves its default: both switches on, both disables off, a 32768-byte stack. A
// size of 5000 comes out as 8192, while 65536 is kept as given.
const Case kCases[] = {
    {"", false, true, true, false, false, 32768, true, false, "1"},
    {"", true, true, true, false, false, 32768, true, true, "1"},
    {"[vkt]\nSysStackSwitch = off\nSysErrorStrings = 0\n", false, false, false, false, false, 32768, false, false, "0"},
    // Threads in use keep the thunks even with both other reasons gone.
    {"[vkt]\nSysStackSwitch = 0\nSysErrorStrings = 0\n", true, false, false, false, false, 32768, true, true, "0"},
    {"[vkt]\nSysStackSwitch = 0\nSysErrorStrings = 0\nDisableThreads = 1\n", true, false, false, false, true, 32768,
     false, false, "0"},
    {"[vkt]\nDisableThunks = true\n", true, true, true, true, false, 32768, false, false, "1"},
    {"[vkt]\nSysStackSize = 5000\n", false, true, true, false, false, 8192, true, false, "1"},
    {"[vkt]\nSysStackSize = 65536\n", false, true, true, false, false, 65536, true, false, "1"},
};

TEST(StackSwitchSettingsTest, ConfigureReadsTheKeysAndWritesTheSwitchBack) {
  ThreadRecordCreate();
  ErrorDepthRaise();
  SubsystemMarkOn(SUBSYS_CONFIG);
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + (c.threadCoreOn ? " (ThreadCore on)" : ""));
    ASSERT_EQ(ConfigInit(), 0);
    std::string text = c.text;
    if (!text.empty()) {
      ASSERT_EQ(ConfigParseText(text.data(), text.size()), 0);
    }
    // The mark has to be set before StackSwitchConfigure runs, because threads in use are one of
    // the reasons to keep the thunks.
    if (c.threadCoreOn) SubsystemMarkOn(SUBSYS_THREADCORE);
    StackSwitchConfigure();
    const StackSwitchSettings& s = StackSwitchCurrentSettings();
    EXPECT_EQ(s.stackSwitch, c.stackSwitch);
    EXPECT_EQ(vktStackSwitchIsEnabled() != 0, c.stackSwitch);
    EXPECT_EQ(s.errorStrings, c.errorStrings);
    EXPECT_EQ(s.disableThunks, c.disableThunks);
    EXPECT_EQ(s.disableThreads, c.disableThreads);
    EXPECT_EQ(StackSwitchAppStackSize(), c.appStackSize);
    EXPECT_EQ(ThunksInUse(), c.thunksInUse);
    EXPECT_EQ(ThreadsUsable(), c.threadsUsable);
    char written[256] = {};
    {
      ErrorSuppressScope quiet;
      ASSERT_EQ(vktConfigGetString("vkt", "SysStackSwitch", written), 0);
    }
    EXPECT_STREQ(written, c.writtenBack);
    // Without thunks the function comes back unchanged.
    int marker;
    void* thunk = vktStackSwitchThunkCreate(&marker, 1);
    // The comparison checks both directions: a wrapped function must have a different address, and
    // an unwrapped one must be the very pointer passed in.
    EXPECT_EQ(thunk == &marker, !c.thunksInUse);
    SubsystemMarkOff(SUBSYS_THREADCORE);
    ConfigTerminate();
  }
  StackSwitchApply(StackSwitchSettings{});
  FibreTerminate();  // the pool made on demand above
  StackSwitchApply(StackSwitchSettings{});
  SubsystemMarkOff(SUBSYS_CONFIG);
  ThreadRecordRelease();
}

}  // namespace

/*
 * Drives the runtime's error display, debug output, font scale, brand name, debugger check and
 * debug heap, with dialogs forced headless so that answers are set in advance and no window is
 * needed. The fixture creates the thread record and raises the error depth before it starts the
 * debug module, and detaches the hooks before it ends that module. Tests mostly capture stderr
 * around a call, then check both the returned number and the printed text. Settings, hooks and the
 * headless answer outlive a single call, so a test that changes one affects its own later calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/ptrace.h>
#include <unistd.h>

#include "core/debug/debug.h"
#include "core/debug/debug_heap.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "platform/debug_output.h"
#include "platform/dialog.h"

namespace {

namespace fs = std::filesystem;

// A kit folder with a brand file, in place before the brand name is first used.
// Every test of this program runs in a process of its own, several at once:
// the file is written aside and renamed into place, so that no process reads
// it while another has it half written.
const bool g_brandFolder = [] {
  fs::path kit = fs::path(VKT_BINARY_DIR) / "test_data" / "debug_kit";
  fs::create_directories(kit / "brd");
  const fs::path brand = kit / "brd" / "sdkident.ast";
  // The process id gives each test process its own aside file, so two writers never share one.
  const fs::path aside = brand.string() + "." + std::to_string(::getpid());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the rename below.
  std::ofstream(aside) << "Acme Games\n\n";
  // Both paths lie in one folder, so the rename replaces the brand file in one step.
  fs::rename(aside, brand);
  ::setenv("VKT_DIR", kit.c_str(), 1);
  return true;
}();

struct DebugTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    DebugInit();
    // Set after DebugInit so that these values hold: error mode 0 shows errors, and a quit time of
    // -1 means no time limit.
    DebugSettingsCurrent() = DebugSettings{0, -1};
    vkt::platform::DialogForceHeadless(true);
    vkt::platform::DialogSetHeadlessAnswer(vkt::platform::kDialogContinue);
  }
  void TearDown() override {
    // Tests hand over the address of their own hooks, so these are detached before the module
    // ends.
    DebugInstallRuntimeHooks(nullptr);
    vktDebugTerminate();
    ThreadRecordRelease();
  }
};

TEST_F(DebugTest, HeadlessErrorPrintsTextAndContinues) {
  ::testing::internal::CaptureStderr();
  // Continue comes back as 0; the tests below get 1 for Break and 2 for Ignore All.
  s32 result = vktDebugErrorShow(2, "level file is missing");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(err.find("level file is missing"), std::string::npos) << err;
  EXPECT_NE(err.find("An Error Has Occurred"), std::string::npos) << err;
  // The brand comes from the file written at start-up, so this also proves that VKT_DIR was set
  // before the name was first read.
  EXPECT_NE(err.find("Acme Games v7.2.1 [374244]"), std::string::npos) << err;
  EXPECT_NE(err.find("[answered Continue]"), std::string::npos) << err;
}

TEST_F(DebugTest, DialogRunsWhereTheWindowLayerSays) {
  static int marshalled = 0;
  // The hooks are installed by address and the lambda must become a plain function pointer, which
  // rules out captures; hence both statics.
  static DebugRuntimeHooks hooks{};
  // The hook has to run the dialog itself and pass its answer back; this one does so on the
  // calling thread.
  hooks.runOnWindowThread = [](s32 (*dialog)(void*), void* argument) {
    ++marshalled;
    return dialog(argument);
  };
  DebugInstallRuntimeHooks(&hooks);
  vkt::platform::DialogSetHeadlessAnswer(vkt::platform::kDialogBreak);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vktDebugErrorShow(1, "marshalled"), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(marshalled, 1);
}

TEST_F(DebugTest, HeadlessAnswerIsConfiguredAndLimitedToShownButtons) {
  vkt::platform::DialogSetHeadlessAnswer(vkt::platform::kDialogIgnoreAll);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vktDebugErrorShow(2, "a"), 2);
  EXPECT_EQ(vktDebugErrorShow(1, "b"), 0);  // Ignore All is not offered with two buttons
  // Null text is still shown, with a placeholder, so the Ignore All given to the first error does
  // not silence this later one.
  EXPECT_EQ(vktDebugErrorShow(0, nullptr), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("<null text pointer>"), std::string::npos) << err;
}

TEST_F(DebugTest, RuntimeErrorPrintfReachesTheErrorDialog) {
  ::testing::internal::CaptureStderr();
  RuntimeErrorPrintf("Out of memory allocating %d bytes for debug heap.", 42);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Out of memory allocating 42 bytes for debug heap."), std::string::npos) << err;
  EXPECT_NE(err.find("[answered Continue]"), std::string::npos) << err;
}

TEST_F(DebugTest, ErrorsNotShownWhenSettingSaysSo) {
  DebugSettingsCurrent().errorMode = 1;
  ::testing::internal::CaptureStderr();
  // Mode 1 prints nothing and returns 0, the same number as Continue, so only the empty stderr
  // tells the two apart.
  EXPECT_EQ(vktDebugErrorShow(2, "quiet"), 0);
  EXPECT_EQ(vktDebugErrorShow(2, "quiet again"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DebugTest, TimedRunEndsOnFirstError) {
  DebugSettingsCurrent() = DebugSettings{2, 60000};
  // The error ends the process, so it runs in a child; the last argument is matched against the
  // child's stderr, which shows that the text is printed before the exit.
  EXPECT_EXIT(vktDebugErrorShow(2, "fatal in a timed run"), ::testing::ExitedWithCode(1), "fatal in a timed run");
}

// The application's Debug callbacks see every error; a last result of 0 takes it.
struct CallbackProbe {
  static inline int calls = 0;
  static inline s32 result = 0;
  // Starts at -1 so that a 0 can only come from the nested call having returned.
  static inline s32 nested = -1;
  static bool Run(const char* text, s32* last) {
    ++calls;
    nested = vktDebugErrorShow(2, "nested error");  // the guard holds while one is shown
    *last = result;
    return true;
  }
};

TEST_F(DebugTest, CallbackThatReturnsZeroTakesTheError) {
  static DebugRuntimeHooks hooks{};
  hooks.runErrorCallbacks = CallbackProbe::Run;
  DebugInstallRuntimeHooks(&hooks);
  CallbackProbe::calls = 0;
  // With 0 the error counts as handled: nothing is printed, and the nested error raised inside the
  // callback is silent as well.
  CallbackProbe::result = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vktDebugErrorShow(2, "taken"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CallbackProbe::nested, 0);

  CallbackProbe::result = 1;
  // A result of 1 passes the error on to the error mode. Mode 1 then silences it, yet the callback
  // has still run.
  DebugSettingsCurrent().errorMode = 1;
  EXPECT_EQ(vktDebugErrorShow(2, "seen"), 0);
  // Two errors give two calls; the nested errors add none, because the guard keeps them from
  // reaching the callback again.
  EXPECT_EQ(CallbackProbe::calls, 2);
  CallbackProbe::result = 1;
  DebugSettingsCurrent().errorMode = 0;
  ::testing::internal::CaptureStderr();
  vktDebugErrorShow(2, "shown after callback");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("shown after callback"), std::string::npos);
}

TEST_F(DebugTest, OutputStringIsCutAndEndsWithLineFeed) {
  const std::string longText(600, 'q');
  ::testing::internal::CaptureStderr();
  // 600 characters are cut to 511 and a line feed is added. The next string already ends with one
  // and gets no second, and the null pointer prints nothing.
  vktDebugOutputString(longText.c_str());
  vktDebugOutputString("with end\n");
  vktDebugOutputString(nullptr);
  {
    ErrorSuppressScope internal;  // the runtime's own calls print nothing
    vktDebugOutputString("hidden");
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string(511, 'q') + "\n" + "with end\n");
}

TEST_F(DebugTest, OutputAlsoGoesToTheDebugLog) {
  const fs::path log = fs::path(VKT_BINARY_DIR) / "test_data" / "debug_output.log";
  // Removes the log of an earlier run, so that the first line and the permissions checked below
  // belong to this one.
  fs::remove(log);
  ASSERT_TRUE(vkt::platform::DebugLogOpen(log.c_str()));
  ::testing::internal::CaptureStderr();
  vktDebugOutputString("to the log");
  vktDebugErrorShow(0, "an error for the log");
  ::testing::internal::GetCapturedStderr();
  vkt::platform::DebugLogOpen(nullptr);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(text.rfind("to the log\n", 0), 0u) << text;
  EXPECT_NE(text.find("an error for the log"), std::string::npos) << text;
  // Exactly 0600: the log may be read and written by its owner and by nobody else.
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DebugTest, FontScaleProperties) {
  struct Case {
    s32 set, scale;
  } cases[] = {{100, 40}, {0, 1}, {-5, 1}, {3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(vktDebugSetInt(VKT_DEBUG_FONT_SCALE, c.set), 0);
    EXPECT_EQ(vktDebugGetInt(VKT_DEBUG_FONT_SCALE), c.scale);
    EXPECT_EQ(vktDebugGetInt(VKT_DEBUG_CHAR_WIDTH), 6 * c.scale);
    EXPECT_EQ(vktDebugGetInt(VKT_DEBUG_LINE_HEIGHT), 9 * c.scale);
  }
  EXPECT_EQ(vktDebugGetInt(2), 0);
  EXPECT_EQ(vktDebugSetInt(1, 7), 0);
  // An unknown property reads as -1, while a refused write returns 1; both leave the parameter
  // error.
  EXPECT_EQ(vktDebugGetInt(9), -1);
  EXPECT_EQ(vktDebugGetError(), VKT_DEBUG_ERR_PARAM);
  EXPECT_EQ(vktDebugSetInt(3, 1), 1);
  EXPECT_EQ(vktDebugGetError(), VKT_DEBUG_ERR_PARAM);
}

TEST_F(DebugTest, BrandNameReplacesKitNameInAnyCase) {
  // The result is appended to what the buffer already holds, so the bracket must survive and the
  // buffer must start as a valid string.
  char out[64] = "[";
  BrandingReplaceName("VELMORAND runs velmorand.", out, sizeof out);
  EXPECT_STREQ(out, "[Acme Games runs Acme Games.");
  char small[12] = "";
  BrandingReplaceName("Velmorand", small, sizeof small);
  EXPECT_STREQ(small, "Acme Games");
  // Six bytes hold five characters and the terminator, so the replaced name is cut to "Acme" after
  // the x.
  char tiny[6] = "";
  BrandingReplaceName("xVelmorand", tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "xAcme");
}

// A child that asks to be traced has its parent as its debugger.
TEST_F(DebugTest, TracedProcessSeesItsDebugger) {
  // Tracing is asked for in a child, so the test process itself stays untraced; code 7 needs both
  // the answer before and the one after to be right.
  EXPECT_EXIT(
      {
        const vktBool before = vktDebugIsDebuggerPresent();
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::_Exit(before == 0 && vktDebugIsDebuggerPresent() == 1 ? 7 : 3);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace

namespace {

// Replaces the heap's allocator with one that counts its calls and can be told to fail.
struct DebugHeapTest : DebugTest {
  static inline int allocations = 0;
  static inline bool fail = false;
  static void* Alloc(size_t size, const char* name) {
    ++allocations;
    EXPECT_STREQ(name, "debugheap");
    EXPECT_EQ(size, 0x500000u);
    // Static because the heap keeps the pointer beyond the call that asked for it.
    static std::vector<char> block(0x500000);
    return fail ? nullptr : block.data();
  }
  void TearDown() override {
    DebugHeapInstallAllocator(nullptr);
    DebugTest::TearDown();
  }
};

TEST_F(DebugHeapTest, FailureIsReportedAndRetriedThenTheBlockIsKept) {
  DebugHeapInstallAllocator(Alloc);
  fail = true;
  ::testing::internal::CaptureStderr();
  // A failure is not remembered: this call reports it, the next asks the allocator again, and the
  // one after returns the kept block, which makes two allocations for three calls.
  EXPECT_EQ(DebugHeapGet(), nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  // 0x500000 is 5 * 1024 * 1024 = 5242880 bytes.
  EXPECT_NE(err.find("Out of memory allocating 5242880 bytes for debug heap. Debug heap is not available."),
            std::string::npos)
      << err;
  fail = false;
  void* heap = DebugHeapGet();
  EXPECT_NE(heap, nullptr);
  EXPECT_EQ(DebugHeapGet(), heap);
  EXPECT_EQ(allocations, 2);
  EXPECT_EQ(kDebugHeapTable.size(), 0x500000);
}

}  // namespace

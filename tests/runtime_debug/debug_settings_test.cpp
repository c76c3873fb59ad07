/*
 * Feeds configuration text to the debug module and checks the error mode, time limit and headless
 * dialog answers that result. Each load restarts the configuration, parses the text and then has
 * the debug settings read again, in that order.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config/config.h"
#include "core/debug/debug.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "platform/dialog.h"

namespace {

struct DebugSettingsTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
    DebugInit();
  }
  void TearDown() override {
    vktDebugTerminate();
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    // The dialog keeps its answers outside the configuration, so they are put back by hand for the
    // next test.
    vkt::platform::DialogSetHeadlessAnswer(vkt::platform::kDialogContinue);
    vkt::platform::DialogSetHeadlessReadSource(vkt::platform::ReadStringSource::DefaultText);
    vkt::platform::DialogForceHeadless(false);
    ThreadRecordRelease();
  }
  void Load(const std::string& text) {
    // Restarting drops the keys of the previous case, which would otherwise carry over.
    ConfigTerminate();
    ASSERT_EQ(ConfigInit(), 0);
    ASSERT_EQ(ConfigParseText(text.data(), text.size()), 0);
    DebugSettingsLoad();
  }
};

TEST_F(DebugSettingsTest, ErrorModeAndQuitTime) {
  struct Case {
    const char* text;
    s32 mode, quit;
  } cases[] = {
      {"[vkt]\n", 0, -1},
      {"[vkt]\nSysErrorDontStop = true\n", 1, -1},
      {"[vkt]\nSysQuitAfterTime = 60000\n", 2, 60000},
      {"[vkt]\nSysQuitAfterTime = 60000\nAutoStop = 90000\n", 2, 90000},
      {"[vkt]\nAutoStop = 5\nSysErrorDontStop = on\n", 1, 5},
      {"[vkt]\nSysQuitAfterTime = -20\n", 0, -1},
  };
  for (const Case& c : cases) {
    Load(c.text);
    EXPECT_EQ(DebugSettingsCurrent().errorMode, c.mode) << c.text;
    EXPECT_EQ(DebugSettingsCurrent().quitTimeMs, c.quit) << c.text;
  }
}

TEST_F(DebugSettingsTest, HeadlessDialogAnswersComeFromSettings) {
  Load("[vkt]\nDialogHeadless = 1\nDialogAnswer = 1\nDialogReadString = cancel\n");
  EXPECT_TRUE(vkt::platform::DialogIsHeadless());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vktDebugErrorShow(2, "which button"), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[answered Abort]"), std::string::npos);
  char out[16];
  vkt::platform::ReadStringRequest request{};
  request.prompt = "p";
  request.defaultText = "d";
  // Cancel makes the call fail rather than return the default "d".
  EXPECT_FALSE(vkt::platform::DialogReadString(request, out, sizeof out));
}

}  // namespace

// The options' display choices put into effect again, as the application does
// when it is activated: the stored full-screen choice switches the mode only
// when the display differs, and the custom-cursor choice reaches the cursor.
#include "krhogcore/components/gui/krCOptionsGui.h"
#include "scene_fixture.h"

using apptest::MessageRecorder;
using apptest::SceneFramework;

namespace {

class OptionsApply : public SceneFramework {
 protected:
  static void Choose(bool fullScreen, bool customCursors) {
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, fullScreen);
    krCUserSavedData::instanceGet()->boolSet(krNText::CustomCursors, customCursors);
  }
  static void Apply() {
    krCOptionsGui::displaySettingsApply();
    platformhost::PresentFrame();
  }
  static bool FullScreen() { return krIDisplay::instanceGet()->isFullScreen(); }
};

TEST_F(OptionsApply, TheStoredChoicesComeBackAndAnUnchangedModeIsLeftAlone) {
  MessageRecorder toggles(krCGuiMessageDispatcher::instanceGet(), {"FullScreenToggle"});
  ASSERT_FALSE(FullScreen());

  Choose(true, true);
  Apply();
  EXPECT_TRUE(FullScreen());
  EXPECT_TRUE(platformhost::IsFullscreen());
  EXPECT_TRUE(krCSoftwareCursor::customCursorsEnabledGet());
  EXPECT_EQ(OutputCount("Setting full screen resolution"), 1) << Output();

  // Already full screen: the mode is not set again, the cursor choice still is.
  OutputClear();
  Choose(true, false);
  Apply();
  EXPECT_TRUE(platformhost::IsFullscreen());
  EXPECT_EQ(OutputCount("Setting full screen resolution"), 0) << Output();
  EXPECT_FALSE(krCSoftwareCursor::customCursorsEnabledGet());

  Choose(false, false);
  Apply();
  Apply();
  EXPECT_FALSE(FullScreen());
  EXPECT_FALSE(platformhost::IsFullscreen());
  // Setting the mode is not the player's toggle: nobody is told of a change.
  EXPECT_TRUE(toggles.seen.empty());
}

}  // namespace

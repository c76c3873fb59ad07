// The screen fade: its quad over the canvas, alpha steps with the bound count,
// the completion messages and the master volume.
#include "krappcore/components/krCScreenFadeComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krappcore/krIAudioManager.h"
#include "krcore/krCVariableTable.h"
#include "sprite_fixture.h"

using spritetest::SpriteFramework;

namespace {

// Runs the fade in the sprite scene beside an audio manager and records its two completion
// messages. Time moves only through Update, so each step has a known length.
class Fade : public SpriteFramework {
 protected:
  void SetUp() override {
    SpriteFramework::SetUp();
    krIAudioManager::create();
    krCScreenFade::create();
    fade = krCScreenFade::instanceGet();
    recorder = std::make_unique<apptest::MessageRecorder>(krCGuiMessageDispatcher::instanceGet(),
                                                          std::vector<std::string>{"FadeInComplete", "FadeOutComplete"});
  }
  void TearDown() override {
    // Dropped first, while the scene whose dispatcher it was built with still stands.
    recorder.reset();
    krIAudioManager::destroy();
    SpriteFramework::TearDown();
  }
  float MasterVolume() { return static_cast<krCAudioManager*>(krIAudioManager::instanceGet())->masterVolumeGet(); }
  // One update of the scene at dt; returns the messages seen in it.
  std::string Update(s32 dt) {
    recorder->seen.clear();
    krIDisplay::instanceGet()->update(dt);
    std::string seen;
    // Names are joined without a separator, so two messages in one update match neither name and
    // fail the comparison.
    for (const std::string& name : recorder->seen) seen += name;
    return seen;
  }

  krCScreenFade* fade = nullptr;
  std::unique_ptr<apptest::MessageRecorder> recorder;
};

TEST_F(Fade, StartsCoveredOverTheWholeCanvas) {
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->nameGet(), "AppDisplayScreenFade");
  EXPECT_EQ(fade->parentGet(), krIDisplay::instanceGet());
  EXPECT_EQ(fade->alphaGet(), 1.0f);
  const krCSpriteRenderData& quad = fade->fadeComponentGet()->renderDataGet();
  EXPECT_EQ(quad.colourWordGet(), 0xFF000000u);
  Update(0);
  // The 320 x 240 canvas around the display root at window (160, 120).
  EXPECT_FLOAT_EQ(quad.cornersGet()[0].x, 0.0f);
  EXPECT_FLOAT_EQ(quad.cornersGet()[0].y, 0.0f);
  EXPECT_FLOAT_EQ(quad.cornersGet()[2].x, 320.0f);
  EXPECT_FLOAT_EQ(quad.cornersGet()[2].y, 240.0f);
  // A second create is reported, yet it replaces the instance; the fixture's pointer still names
  // the first fade.
  krCScreenFade::create();
  EXPECT_EQ(OutputCount("Already created krCScreenFade."), 1);
  EXPECT_NE(krCScreenFade::instanceGet(), fade);
  EXPECT_EQ(fade->parentGet(), krIDisplay::instanceGet());  // the first stays in the scene
}

TEST_F(Fade, FadeInEndsAtItsBoundInTheThirdUpdateThereWithVolumeFollowing) {
  fade->fadeIn(500);
  for (int update = 1; update <= 40; ++update) {
    const std::string seen = Update(16);
    const float expected = std::max(0.0f, 1.0f - 16.0f * float(update) / 500.0f);
    EXPECT_NEAR(fade->alphaGet(), expected, 1e-4) << update;
    EXPECT_NEAR(MasterVolume(), 1.0f - fade->alphaGet(), 1e-6) << update;
    // Each update takes off 16 / 500 = 0.032: 31 updates leave 0.008, the 32nd would pass 0 and is
    // held there, and the 34th is the third at the bound. Running on to 40 shows that the message
    // comes once.
    EXPECT_EQ(seen, update == 34 ? "FadeInComplete" : "") << update;
  }
  EXPECT_EQ(fade->rateGet(), 0.0f);
  EXPECT_EQ(fade->fadeComponentGet()->renderDataGet().colourWordGet(), 0x00000000u);
  // A zero-length frame changes nothing and does not count.
  fade->fadeOut(500);
  Update(0);
  EXPECT_EQ(fade->alphaGet(), 0.0f);
  // A fade-in while resting at 0 clamps at once: the message in the third update.
  fade->fadeIn(500);
  EXPECT_EQ(Update(16) + Update(16), "");
  EXPECT_EQ(Update(16), "FadeInComplete");
}

TEST_F(Fade, FadeOutFromClearAndMuteAllLeavesTheVolumeAlone) {
  // A 1 ms fade reaches 0 in the first 16 ms update and completes in the third, so its message is
  // out of the way before the fade-out.
  fade->fadeIn(1);
  for (int i = 0; i < 3; ++i) Update(16);
  krCUserSavedData::instanceGet()->boolSet(krNText::MuteAll, true);
  // A value the fade would overwrite if it still drove the volume: unmuted, the end at alpha 1
  // would give 0.
  krIAudioManager::instanceGet()->masterVolumeSet(0.25f);
  fade->fadeOut(500);
  std::string seen;
  int completedIn = 0;
  for (int update = 1; update <= 34; ++update)
    if (Update(16) == "FadeOutComplete") completedIn = update;
  EXPECT_EQ(completedIn, 34);
  EXPECT_EQ(fade->alphaGet(), 1.0f);
  EXPECT_EQ(MasterVolume(), 0.25f);
}

TEST_F(Fade, AComponentFromSettingsTakesItsColourOrReportsItsAbsence) {
  krCEntity entity(krStr("veil"));
  auto* component = static_cast<krCScreenFadeComponent*>(entity.componentAdd(krNIds::krCScreenFadeComponent));
  ASSERT_NE(component, nullptr);
  krCVariableTable settings;
  settings.strSet("name", "veil");
  settings.strSet("colourRGBA", "00FF00FF");
  component->initialiseFromVariableTable(settings);
  // The settings give red, green, blue, alpha; the word holds alpha in its top byte and red in its
  // lowest, so 00FF00FF becomes FF00FF00.
  EXPECT_EQ(component->renderDataGet().colourWordGet(), 0xFF00FF00u);
  // The entity hangs under no parent, so the 320 wide quad is centred on 0 and starts at -160.
  EXPECT_FLOAT_EQ(component->renderDataGet().cornersGet()[0].x, -160.0f);
  settings.strSet("colourRGBA", "");
  component->initialiseFromVariableTable(settings);
  EXPECT_EQ(OutputCount("Expected a colourRGBA value for ScreenFadeComponent veil."), 1);
  // The refused settings leave the earlier green in place.
  EXPECT_EQ(component->renderDataGet().colourWordGet(), 0xFF00FF00u);
}

}  // namespace

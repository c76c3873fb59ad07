// A tap on a spot-the-difference picture that finds nothing: the marker that
// holds the pointer while it plays, its sound, and a second miss reaching the
// picture while a marker still plays (it replaces that marker, so no marker
// is left holding the pointer for good).
#include <gtest/gtest.h>

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/krIInputManager.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Diff = krCSpotTheDiffMinigameComponent;

struct SpotDifferenceMiss : puzzletest::PuzzleWorld {
  // The not-found marker plays 200 ms and stops.
  std::string SettingsExtra() override {
    return "diffNotFoundMarker = \"common/miss.xml\",\r\n"
           "sfxDiffMissedClick = \"audio/sfx/sfxDiffMissedClick.wav\",\r\n";
  }
  void SetUp() override {
    PuzzleWorld::SetUp();
    RomWrite("audio/sfx/sfxDiffMissedClick.wav", "RIFF....WAVEnot a sound");
    Png("common/miss.png", MakeSolid(8, 8, {200, 0, 0, 255}));
    RomWrite("common/miss.xml",
             "<sequence><img name=\"miss\"/><framelist>"
             "<frame x=\"0\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/></framelist>"
             "<timeline name=\"main\" frametime=\"100\"><key frame=\"1\"/><key frame=\"1\"/></timeline></sequence>");
  }
  krCSubSceneComponent* Picture() { return level ? level->subScenesGet().front() : nullptr; }
  int Markers() {
    int n = 0;
    for (krINode* child : Picture()->entityGet()->childrenGet()) n += child->nameGet() == "MissedSTDClick";
    return n;
  }
  Diff* Of(const std::string& item) { return PieceOf<Diff>("DIF-" + item + ".png"); }
};

TEST_F(SpotDifferenceMiss, AMissHoldsEveryTapUntilItsMarkerHasPlayedAndASecondMissReplacesTheMarker) {
  ASSERT_NE(LevelLoad("tdif", {{"DIF-diff3a.png", -60, 20, 20, 20}, {"DIF-diff3b.png", 60, 20, 20, 20}}), nullptr);
  ASSERT_NE(Picture(), nullptr);
  const size_t listeners = krIInputManager::instanceGet()->listenerCountGet(krNIds::pointerUp);

  Tap(0, -60);
  krCAnimatingSpriteComponent* first = Picture()->missedTapMarkerGet();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isPlaying());
  EXPECT_EQ(Markers(), 1);
  EXPECT_EQ(Played("sfxDiffMissedClick"), 1);
  // At the tap, in the picture's space (the picture sits at the window's centre).
  EXPECT_EQ(first->entityGet()->posGet().x, 0);
  EXPECT_EQ(first->entityGet()->posGet().y, -60);
  // Held: neither a difference nor another miss hears the tap.
  Tap(-60, 20);
  Tap(0, 60);
  EXPECT_FALSE(Of("diff3a")->isFound());
  EXPECT_EQ(Played("sfxDiffMissedClick"), 1);
  EXPECT_EQ(Picture()->missedTapMarkerGet(), first);

  // A miss that reaches the picture while the marker plays replaces it.
  krPointerMessageData miss;
  miss.pos = krPoint(160, 170);
  App([&] { Picture()->missedTapHandle(miss); });
  EXPECT_EQ(OutputCount("Not expecting a missed click during an existing missed click animation."), 1);
  EXPECT_NE(Picture()->missedTapMarkerGet(), first);
  Updates(1, 10);
  EXPECT_EQ(Markers(), 1);
  EXPECT_EQ(Played("sfxDiffMissedClick"), 2);

  // Once the marker has played it is gone and the pointer is free again.
  Updates(4, 100);
  EXPECT_EQ(Picture()->missedTapMarkerGet(), nullptr);
  EXPECT_EQ(Markers(), 0);
  EXPECT_EQ(krIInputManager::instanceGet()->listenerCountGet(krNIds::pointerUp), listeners);
  Tap(-60, 20);
  EXPECT_TRUE(Of("diff3a")->isFound());
  EXPECT_TRUE(Of("diff3b")->isFound());
}

TEST_F(SpotDifferenceMiss, APictureWithoutDifferencesLetsAMissGo) {
  ASSERT_NE(LevelLoad("tplain", {}), nullptr);
  Tap(0, -60);
  EXPECT_EQ(Picture()->missedTapMarkerGet(), nullptr);
  EXPECT_EQ(Markers(), 0);
  EXPECT_EQ(Played("sfxDiffMissedClick"), 0);
}

TEST_F(SpotDifferenceMiss, TheHintTakesADifferenceNotFoundYetAndNoneOnceAllAreFound) {
  ASSERT_NE(LevelLoad("tdif", {{"DIF-diff1a.png", -60, -20, 20, 20}, {"DIF-diff1b.png", 60, -20, 20, 20}}), nullptr);
  auto hint = [] {
    bool handled = false;
    App([&] { handled = krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::HintButtonPressed, krIMessageDispatcher::emptyPayloadGet()); });
    return handled;
  };
  EXPECT_TRUE(hint());
  EXPECT_EQ(OutputCount("Hint on DIF-diff1"), 1);
  Tap(-60, -20);
  ASSERT_TRUE(Of("diff1b")->isFound());
  EXPECT_FALSE(hint());
  EXPECT_EQ(OutputCount("Hint on "), 1);
}

}  // namespace

// Spot-the-difference: a tap on one side finds every entity of its number,
// each plays its found marker and is solved without an effect, found areas
// refuse taps, and a reload shows the found markers again.
#include <gtest/gtest.h>

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Diff = krCSpotTheDiffMinigameComponent;

struct SpotTheDifference : puzzletest::PuzzleWorld {
  // A marker animation: a blank cell while stopped, the mark once played.
  std::string SettingsExtra() override { return "diffFoundMarker = \"common/mark.xml\",\r\n"; }
  // The marker's picture and sequence are written before the level loads, since each entity must
  // already hold its marker right after the load, before any tap.
  krCHogLevel* Load() {
    Png("common/mark.png", MakeSolid(16, 8, {0, 200, 0, 255}));
    RomWrite("common/mark.xml",
             "<sequence><img name=\"mark\"/><framelist>"
             "<frame x=\"0\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>"
             "<frame x=\"8\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/></framelist>"
             "<timeline name=\"main\" frametime=\"50\"><key frame=\"1\"/><key frame=\"2\"/></timeline></sequence>");
    // The two sides stand at x -60 and 60, and the entities of one difference share a y:
    // difference 1 at -20, difference 3 at 20. The tests' tap positions rely on this layout.
    return LevelLoad("tdif", {{"DIF-diff1a.png", -60, -20, 20, 20},
                              {"DIF-diff3a.png", -60, 20, 20, 20},
                              {"DIF-diff1b.png", 60, -20, 20, 20},
                              {"DIF-diff3b.png", 60, 20, 20, 20}});
  }
  // The short name is completed to the entity's file name, so "diff3a" looks up DIF-diff3a.png.
  Diff* Of(const std::string& item) { return PieceOf<Diff>("DIF-" + item + ".png"); }
};

TEST_F(SpotTheDifference, OneSideFindsBothWithTheirMarkersAndFoundAreasRefuseTaps) {
  ASSERT_NE(Load(), nullptr);
  ASSERT_NE(Of("diff3a"), nullptr);
  // The number comes from the name, not from the order in the level: diff3b is the fourth piece,
  // and no difference is numbered 2.
  EXPECT_EQ(Of("diff3b")->indexGet(), 3);
  for (const char* item : {"diff1a", "diff3a", "diff1b", "diff3b"}) {
    ASSERT_NE(Of(item)->markerGet(), nullptr) << item;
    EXPECT_FALSE(Of(item)->markerGet()->isPlaying()) << item;
  }
  // Listening starts before the first tap, so the counts below cover both finds and the
  // completion.
  puzzletest::HogRecorder heard({"CompletionRequirementMet", "STDDifferenceFound", "LevelComplete"});
  Tap(-60, 20);
  for (const char* item : {"diff3a", "diff3b"}) {
    EXPECT_TRUE(Of(item)->isFound()) << item;
    EXPECT_TRUE(Of(item)->markerGet()->isPlaying()) << item;
  }
  EffectsFinish();
  for (const char* item : {"diff3a", "diff3b"}) {
    EXPECT_EQ(Of(item)->stateGet(), krIMinigameComponent::kSolved) << item;
    EXPECT_EQ(heard.Count(std::string("CompletionRequirementMet:DIF-") + item + ".png"), 1) << item;
  }
  for (const char* item : {"diff1a", "diff1b"}) EXPECT_FALSE(Of(item)->isFound()) << item;
  // Each entity of the difference plays the sound.
  EXPECT_EQ(Played("sfxDiffFindDiff"), 2);
  // Sounds and requirements count per entity, this message once per difference: one tap gives two
  // sounds but one message.
  EXPECT_EQ(heard.Count("STDDifferenceFound"), 1);
  // The other side of 3 is found too and takes no tap.
  Tap(60, 20);
  EXPECT_EQ(heard.Count("STDDifferenceFound"), 1);
  // The unchanged count alone would also fit a tap that reached the piece and was turned down with
  // a report; no such line may appear either.
  EXPECT_EQ(OutputCount("Not expecting onTap events in this state."), 0);
  // This time the right side is tapped and the left one checked, so finding works in both
  // directions.
  Tap(60, -20);
  EXPECT_TRUE(Of("diff1a")->isFound());
  EffectsFinish();
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
}

TEST_F(SpotTheDifference, AReloadShowsTheFoundMarkersAgainAndTheSkipFindsTheRestSilently) {
  ASSERT_NE(Load(), nullptr);
  Tap(-60, 20);
  // No EffectsFinish comes between the tap and the reload, yet both entities must come back
  // solved.
  Reload();
  ASSERT_NE(level, nullptr);
  for (const char* item : {"diff3a", "diff3b"}) {
    EXPECT_TRUE(Of(item)->isFound()) << item;
    EXPECT_TRUE(Of(item)->markerGet()->isPlaying()) << item;
    EXPECT_EQ(Of(item)->stateGet(), krIMinigameComponent::kSolved) << item;
  }
  EXPECT_FALSE(Of("diff1a")->isFound());
  EXPECT_FALSE(Of("diff1a")->markerGet()->isPlaying());
  // The count is taken after the reload, so the final comparison covers just the skip.
  const int sounds = Played("sfxDiffFindDiff");
  puzzletest::HogRecorder heard({"LevelComplete"});
  App([&] { level->minigameSkip(); });
  EXPECT_TRUE(Of("diff1b")->isFound());
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  EXPECT_EQ(Played("sfxDiffFindDiff"), sounds);
}

}  // namespace

// Flip-saw: the shuffle leaves no piece home, taps select, deselect and swap,
// pieces landing home are solved with their sounds, tints follow, and a
// picture that cannot be shuffled stops after a bounded number of rounds.
#include <gtest/gtest.h>

#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/minigames/krCFlipsawMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Flip = krCFlipsawMinigameComponent;

bool SameColour(const krCColour& a, float r, float g, float b) {
  return std::abs(a.redGet() - r) < 0.01f && std::abs(a.greenGet() - g) < 0.01f && std::abs(a.blueGet() - b) < 0.01f;
}

struct Flipsaw : puzzletest::PuzzleWorld {
  krCHogLevel* Load(int count = 6) {
    krNCoreUtils::randomSeed(5);
    std::vector<puzzletest::Piece> pieces;
    for (int n = 1; n <= count; ++n) pieces.push_back({"FLP-pane" + std::to_string(n) + ".png", ((n - 1) % 3 - 1) * 40, n <= 3 ? -20 : 20, 20, 20});
    return LevelLoad("tflp", pieces, "wrongColTint = \"ff0000ff\",\r\n");
  }
  krCEntity* E(int n) { return Find("FLP-pane" + std::to_string(n) + ".png"); }
  Flip* F(int n) { return PieceOf<Flip>("FLP-pane" + std::to_string(n) + ".png"); }
};

TEST_F(Flipsaw, TheShuffleLeavesNoPieceHomeAndTapsSelectAndDeselect) {
  ASSERT_NE(Load(), nullptr);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_FALSE(F(n)->atHomeGet()) << n;
    EXPECT_TRUE(SameColour(F(n)->tintGet(), 1, 0, 0)) << n;
  }
  const krPoint at = E(1)->posGet();
  Tap(at.x, at.y);
  EXPECT_TRUE(F(1)->selectedGet());
  EXPECT_TRUE(SameColour(F(1)->tintGet(), 0xcd / 255.0f, 0, 0xcd / 255.0f));
  Tap(at.x, at.y);
  EXPECT_FALSE(F(1)->selectedGet());
  EXPECT_TRUE(SameColour(F(1)->tintGet(), 1, 0, 0));
}

TEST_F(Flipsaw, ASwapIntoBothHomesSolvesBothWithEffectsAndSounds) {
  ASSERT_NE(Load(), nullptr);
  // Pane 1 stands on pane 2's home and pane 2 on pane 1's.
  for (int n = 3; n <= 6; ++n)
    if (F(n)->atHomeGet()) FAIL() << n;
  E(1)->posSet(F(2)->homeGet());
  E(2)->posSet(F(1)->homeGet());
  puzzletest::HogRecorder heard({"CompletionRequirementMet", "FlipsawPieceSelected"});
  // Other panes may lie on the same places: the panes' own taps.
  App([&] {
    F(1)->onTap();
    F(2)->onTap();
  });
  EXPECT_EQ(heard.Count("FlipsawPieceSelected"), 2);
  EffectsFinish();
  for (int n = 1; n <= 2; ++n) {
    EXPECT_TRUE(F(n)->atHomeGet()) << n;
    EXPECT_FALSE(F(n)->selectedGet()) << n;
    EXPECT_EQ(F(n)->stateGet(), krIMinigameComponent::kSolved) << n;
    EXPECT_TRUE(SameColour(F(n)->tintGet(), 1, 1, 1)) << n;
    EXPECT_EQ(heard.Count("CompletionRequirementMet:FLP-pane" + std::to_string(n) + ".png"), 1) << n;
  }
  EXPECT_EQ(Played("sfxFlipsawPlacePiece"), 2);
  // A piece at home refuses taps.
  EXPECT_FALSE(F(1)->inputEnabledGet());
  EXPECT_TRUE(F(3)->inputEnabledGet());
}

TEST_F(Flipsaw, AReloadPlaysThePlaceSoundForEachPieceHomeAndTheSkipFinishes) {
  ASSERT_NE(Load(), nullptr);
  // Panes 1 and 4 home, the others round their homes, one a place, as
  // swaps leave them.
  const int on[7] = {0, 1, 3, 5, 4, 6, 2};  // the home each pane stands on
  std::vector<krPoint> homes;
  for (int n = 1; n <= 6; ++n) homes.push_back(F(on[n])->homeGet());
  for (int n = 1; n <= 6; ++n) E(n)->posSet(homes[size_t(n - 1)]);
  OutputClear();
  App([&] { Reload(); });
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Played("sfxFlipsawPlacePiece"), 2);
  EXPECT_EQ(F(1)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(F(4)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(F(2)->stateGet(), krIMinigameComponent::kUnsolved);
  puzzletest::HogRecorder heard({"LevelComplete"});
  level->minigameSkip();
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(F(n)->atHomeGet()) << n;
}

// A picture of one piece cannot be shuffled: the shuffle stops and says so.
// Its piece, left at home unsolved, takes no tap, so the puzzle could never
// end: the level is refused.
TEST_F(Flipsaw, APictureThatCannotBeShuffledStopsAfterAHundredRoundsAndIsRefused) {
  EXPECT_EQ(Load(1), nullptr);
  EXPECT_EQ(OutputCount("still had one at home after 100 shuffles"), 1) << Output();
  EXPECT_EQ(OutputCount("FLP-pane1.png cannot be reached: it takes no input; the level cannot be played"), 1) << Output();
}

}  // namespace

// Rotate: pieces turned a step a tap, a linked ring that turns the next piece
// back, solved at step 0 and unsolved when turned away, too few steps.
#include <gtest/gtest.h>

#include <cmath>

#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/minigames/krCRotateMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Gear = krCRotateMinigameComponent;

struct Rotate : puzzletest::PuzzleWorld {
  krCHogLevel* Load(const std::string& settings) {
    // The seed comes before the load because the pieces are scrambled while the level is built; a
    // fixed seed gives the same steps on every run.
    krNCoreUtils::randomSeed(7);
    return LevelLoad("trot",
                     {{"ROT-gear1.png", -40, 0, 20, 20}, {"ROT-gear2.png", 0, 0, 20, 20}, {"ROT-gear3.png", 40, 0, 20, 20}},
                     settings);
  }
  Gear* G(int n) { return PieceOf<Gear>("ROT-gear" + std::to_string(n) + ".png"); }
  // Animated turns run out.
  void Settle() { Updates(40, 16); }
  float Angle(int n) { return Find("ROT-gear" + std::to_string(n) + ".png")->angleGet(); }
};

TEST_F(Rotate, ATapTurnsTheLinkedRingOneStepForwardAndTheNextPieceBack) {
  ASSERT_NE(Load("steps = \"4\",\r\nlinked = \"1\",\r\n"), nullptr);
  ASSERT_NE(G(1), nullptr);
  EXPECT_EQ(G(1)->linkGet(), G(2));
  EXPECT_EQ(G(2)->linkGet(), G(3));
  EXPECT_EQ(G(3)->linkGet(), G(1));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(G(n)->stepsGet(), 4);
    EXPECT_FLOAT_EQ(Angle(n), G(n)->stepGet() * 2.0f * 3.1415927f / 4.0f) << n;
    // Comparing the two truths checks both directions: a piece at step 0 must be solved, and a
    // piece at another step must not be.
    EXPECT_EQ(G(n)->stateGet() == krIMinigameComponent::kSolved, G(n)->stepGet() == 0) << n;
  }
  const int s1 = G(1)->stepGet(), s2 = G(2)->stepGet(), s3 = G(3)->stepGet();
  Tap(-40, 0);
  EXPECT_EQ(G(1)->stepGet(), (s1 + 1) % 4);
  // Adding 3 modulo 4 is one step back without going negative: step 0 becomes 3 and step 2 becomes
  // 1.
  EXPECT_EQ(G(2)->stepGet(), (s2 + 3) % 4);
  // The turn passes along one link only. Piece 3 stays, although piece 2 links to it.
  EXPECT_EQ(G(3)->stepGet(), s3);
  EXPECT_EQ(Played("sfxRotateTurnPiece"), 1);
  // Both turn animated to their new angles.
  Settle();
  EXPECT_NEAR(Angle(1), G(1)->stepGet() * 3.1415927f / 2.0f, 1e-4);
  EXPECT_NEAR(Angle(2), G(2)->stepGet() * 3.1415927f / 2.0f, 1e-4);
}

TEST_F(Rotate, APieceAtTheLastStepIsSolvedByOneTapAndUnsolvedByTheNext) {
  ASSERT_NE(Load(""), nullptr);
  EXPECT_EQ(G(1)->linkGet(), nullptr);
  // Each piece's own scramble leaves it away from step 0.
  for (int n = 1; n <= 3; ++n) EXPECT_NE(G(n)->stepGet(), 0) << n;
  while (G(2)->stepGet() != 3) G(2)->stepMove(true, true);
  // Listening starts after the moves that bring piece 2 to step 3, so only messages caused by the
  // taps are counted.
  puzzletest::HogRecorder heard({"CompletionRequirementMet", "CompletionRequirementClear"});
  Tap(0, 0);
  EXPECT_EQ(G(2)->stepGet(), 0);
  EXPECT_EQ(G(2)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(heard.Count("CompletionRequirementMet:ROT-gear2.png"), 1);
  // The short way forward: from three quarters to a whole turn.
  Updates(2, 16);
  // Two updates in, the angle must have grown past 4.712. A turn back to 0 through the half turn
  // would show a smaller one.
  EXPECT_GT(Angle(2), 3.0f * 3.1415927f / 2.0f);
  Settle();
  // The turn ends at a whole turn, about 6.283, yet the angle must read 0 afterwards, so it is
  // wrapped once the piece arrives.
  EXPECT_NEAR(Angle(2), 0.0f, 1e-4);
  Tap(0, 0);
  EXPECT_EQ(G(2)->stepGet(), 1);
  EXPECT_EQ(G(2)->stateGet(), krIMinigameComponent::kUnsolved);
  EXPECT_EQ(heard.Count("CompletionRequirementClear:ROT-gear2.png"), 1);
}

TEST_F(Rotate, TooFewStepsAreReportedAndPlayedAsTwo) {
  for (const char* steps : {"1", "0", "-3"}) {
    SCOPED_TRACE(steps);
    // The output is cleared for each value, so the count below covers this load alone: one report
    // from each of the three pieces.
    OutputClear();
    ASSERT_NE(Load(std::string("steps = \"") + steps + "\",\r\n"), nullptr);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(G(n)->stepsGet(), 2);
      // With two steps, 1 is the only step away from home, so the scramble has a single possible
      // result.
      EXPECT_EQ(G(n)->stepGet(), 1);
    }
    EXPECT_EQ(OutputCount("are too few; playing with 2."), 3) << Output();
    // The level goes, and its flagged nodes with it, before the next value loads a level of the
    // same name.
    level->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(Rotate, ALoneLinkedPieceIsNoRingAndStillScrambles) {
  krNCoreUtils::randomSeed(3);
  ASSERT_NE(LevelLoad("trot1", {{"ROT-gear1.png", 0, 0, 20, 20}}, "linked = \"1\",\r\n"), nullptr);
  // A piece linked to itself would turn a step forward and a step back on each tap and never get
  // anywhere.
  EXPECT_EQ(G(1)->linkGet(), nullptr);
  EXPECT_NE(G(1)->stepGet(), 0);
}

TEST_F(Rotate, AReloadKeepsEveryStepAndTheSkipTurnsAllHome) {
  ASSERT_NE(Load("steps = \"6\",\r\nlinked = \"1\",\r\n"), nullptr);
  // Piece 3 links round to piece 1, so this tap changes both, and the steps are read only after
  // it.
  Tap(40, 0);
  const int s1 = G(1)->stepGet(), s2 = G(2)->stepGet(), s3 = G(3)->stepGet();
  Reload();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(G(1)->stepGet(), s1);
  EXPECT_EQ(G(2)->stepGet(), s2);
  EXPECT_EQ(G(3)->stepGet(), s3);
  // The angle is checked without settling: a loaded piece stands at its step's angle at once, 60
  // degrees a step here, with no animated turn.
  EXPECT_FLOAT_EQ(Angle(3), s3 * 2.0f * 3.1415927f / 6.0f);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(G(n)->stateGet() == krIMinigameComponent::kSolved, G(n)->stepGet() == 0) << n;
  puzzletest::HogRecorder heard({"LevelComplete"});
  level->minigameSkip();
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  Settle();
  for (int n = 1; n <= 3; ++n) EXPECT_NEAR(Angle(n), 0.0f, 1e-4) << n;
}

}  // namespace

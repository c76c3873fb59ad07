// Join-the-dots: dots tapped in order, a wrong tap's frozen blink, the full
// reset, decoys, and the puzzle base's bookkeeping seen through the dots.
#include <gtest/gtest.h>

#include "krhogcore/components/minigames/krCJoinTheDotsMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Dot = krCJoinTheDotsMinigameComponent;

struct JoinTheDots : puzzletest::PuzzleWorld {
  // Dots 1, 2, 3 in a row 30 apart, dot 1's mask below it, and a decoy.
  krCHogLevel* Load(const std::string& settings = "") {
    return LevelLoad("tjtd",
                     {{"JTD-1.png", -30, 0, 10, 10},
                      {"MASK1.png", -30, 30, 10, 10},
                      {"JTD-2.png", 0, 0, 10, 10},
                      {"JTD-3.png", 30, 0, 10, 10},
                      {"JTD-dummy.png", 0, -40, 10, 10}},
                     settings);
  }
  Dot* D(int n) { return PieceOf<Dot>("JTD-" + std::to_string(n) + ".png"); }
  Dot* Decoy() { return PieceOf<Dot>("JTD-dummy.png"); }
};

TEST_F(JoinTheDots, DotsTappedInOrderHideAndSolveEachWithoutAnEffectAndCompleteTheLevel) {
  ASSERT_NE(Load(), nullptr);
  ASSERT_NE(D(1), nullptr);
  // The decoy is solved from the start; the dots wait for 1.
  EXPECT_EQ(Decoy()->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(Decoy()->numberGet(), -1);
  EXPECT_EQ(Dot::nextDotGet(), 1);
  EXPECT_EQ(D(1)->maskGet(), Find("MASK1.png"));
  EXPECT_EQ(D(2)->maskGet(), nullptr);
  puzzletest::HogRecorder heard({"CompletionRequirementMet", "LevelComplete", "JTDFreezeInput"});
  // Taps through the runtime's pointer on each dot's pixels.
  Tap(-30, 0);
  EXPECT_FALSE(Find("JTD-1.png")->isVisible());
  EXPECT_FALSE(Find("MASK1.png")->isVisible());
  EXPECT_EQ(D(1)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(Dot::nextDotGet(), 2);
  Tap(0, 0);
  EXPECT_EQ(heard.Count("LevelComplete"), 0);
  Tap(30, 0);
  CongratulationsFinish();
  for (int n = 1; n <= 3; ++n) {
    EXPECT_FALSE(Find("JTD-" + std::to_string(n) + ".png")->isVisible()) << n;
    EXPECT_EQ(heard.Count("CompletionRequirementMet:JTD-" + std::to_string(n) + ".png"), 1) << n;
  }
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  EXPECT_EQ(heard.Count("JTDFreezeInput"), 0);
  EXPECT_EQ(Played("sfxJtdFindNextDot"), 3) << Output();
  EXPECT_EQ(Played("sfxJtdIncorrectDot"), 0);
  // The decoy stays where it is.
  EXPECT_TRUE(Find("JTD-dummy.png")->isVisible());
}

TEST_F(JoinTheDots, AWrongTapFreezesEveryDotWhileItBlinksForASecond) {
  ASSERT_NE(Load(), nullptr);
  Tap(-30, 0);
  puzzletest::HogRecorder heard({"JTDFreezeInput", "JTDRestoreInput", "JTDResetState", "CompletionRequirementClear"});
  Tap(30, 0);  // 3 while 2 is next
  EXPECT_EQ(heard.Count("JTDFreezeInput"), 1);
  // The frames of the tap itself have run a little of the second.
  EXPECT_GT(D(3)->blinkTimerGet(), 900);
  EXPECT_LE(D(3)->blinkTimerGet(), 1000);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(D(n)->jtdFrozenGet()) << n;
  EXPECT_TRUE(Decoy()->jtdFrozenGet());
  EXPECT_EQ(Played("sfxJtdIncorrectDot"), 1);
  // While it blinks, taps on any dot do nothing.
  Tap(0, 0);
  EXPECT_TRUE(Find("JTD-2.png")->isVisible());
  EXPECT_EQ(Dot::nextDotGet(), 2);
  // Dot 3 is hidden exactly when bit 8 of the time left is 1.
  while (D(3)->blinkTimerGet() > 100) {
    Updates(1, 100);
    const s32 left = D(3)->blinkTimerGet();
    EXPECT_EQ(Find("JTD-3.png")->isVisible(), (left & 0x100) == 0) << left;
  }
  EXPECT_EQ(heard.Count("JTDRestoreInput"), 0);
  Updates(1, 100);
  EXPECT_EQ(D(3)->blinkTimerGet(), 0);
  EXPECT_TRUE(Find("JTD-3.png")->isVisible());
  EXPECT_EQ(heard.Count("JTDRestoreInput"), 1);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(D(n)->jtdFrozenGet()) << n;
  // Without the full reset the count goes on: 1 stays found and 2 is next.
  EXPECT_EQ(heard.Count("JTDResetState"), 0);
  EXPECT_FALSE(Find("JTD-1.png")->isVisible());
  Tap(0, 0);
  EXPECT_FALSE(Find("JTD-2.png")->isVisible());
  EXPECT_EQ(Dot::nextDotGet(), 3);
}

TEST_F(JoinTheDots, WithFullResetTheFoundDotsComeBackAndTheCountStartsAgain) {
  ASSERT_NE(Load("fullReset = \"1\",\r\n"), nullptr);
  Tap(-30, 0);
  Tap(0, 0);
  puzzletest::HogRecorder heard({"CompletionRequirementClear", "JTDResetState"});
  // The decoy is a wrong tap too.
  Tap(0, -40);
  EXPECT_GT(Decoy()->blinkTimerGet(), 900);
  Updates(11, 100);
  EXPECT_EQ(heard.Count("JTDResetState"), 1);
  EXPECT_EQ(Dot::nextDotGet(), 1);
  EXPECT_TRUE(Find("JTD-1.png")->isVisible());
  EXPECT_TRUE(Find("MASK1.png")->isVisible());
  EXPECT_TRUE(Find("JTD-2.png")->isVisible());
  EXPECT_EQ(D(1)->stateGet(), krIMinigameComponent::kUnsolved);
  EXPECT_EQ(heard.Count("CompletionRequirementClear:JTD-1.png"), 1);
  EXPECT_EQ(heard.Count("CompletionRequirementClear:JTD-2.png"), 1);
  EXPECT_EQ(heard.Count("CompletionRequirementClear:JTD-dummy.png"), 0);
  EXPECT_EQ(Decoy()->stateGet(), krIMinigameComponent::kSolved);
  // Play starts over at 1.
  Tap(-30, 0);
  EXPECT_EQ(Dot::nextDotGet(), 2);
}

TEST_F(JoinTheDots, TheWaitingCompletionFreezesInputAndTheSkipSolvesEveryDot) {
  ASSERT_NE(Load(), nullptr);
  Hog(krNIds::LevelCompleteWaiting);
  EXPECT_TRUE(D(1)->inputFrozenGet());
  Tap(-30, 0);
  EXPECT_TRUE(Find("JTD-1.png")->isVisible());
  EXPECT_EQ(Dot::nextDotGet(), 1);

  puzzletest::HogRecorder heard({"CompletionRequirementMet", "LevelComplete", "CollectionEffectComplete"});
  level->minigameSkip();
  EXPECT_TRUE(level->minigameSkippedGet());
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(D(n)->stateGet(), krIMinigameComponent::kSolved) << n;
    EXPECT_FALSE(Find("JTD-" + std::to_string(n) + ".png")->isVisible());
  }
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  EXPECT_EQ(heard.Count("CollectionEffectComplete"), 0);
}

TEST_F(JoinTheDots, AReloadRestoresTheFoundDotsAndTheNextNumber) {
  ASSERT_NE(Load(), nullptr);
  Tap(-30, 0);
  Tap(0, 0);
  Tap(-30, 30);  // the mask is no dot
  Reload();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Dot::nextDotGet(), 3);
  EXPECT_EQ(D(1)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(D(2)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(D(3)->stateGet(), krIMinigameComponent::kUnsolved);
  EXPECT_FALSE(Find("JTD-1.png")->isVisible());
  EXPECT_TRUE(Find("JTD-3.png")->isVisible());
  puzzletest::HogRecorder heard({"LevelComplete"});
  Tap(30, 0);
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
}

TEST_F(JoinTheDots, AReplayResetsEveryPieceAndClearsItsRequirement) {
  ASSERT_NE(Load(), nullptr);
  Tap(-30, 0);
  puzzletest::HogRecorder heard({"CompletionRequirementClear", "CompletionRequirementMet"});
  Hog(krNIds::replayLevel);
  // Every piece clears, solved or not; the restart solves the decoy again.
  for (const char* name : {"JTD-1.png", "JTD-2.png", "JTD-3.png", "JTD-dummy.png"})
    EXPECT_EQ(heard.Count(std::string("CompletionRequirementClear:") + name), 1) << name;
  EXPECT_EQ(heard.Count("CompletionRequirementMet:JTD-dummy.png"), 1);
  EXPECT_EQ(D(1)->stateGet(), krIMinigameComponent::kUnsolved);
  EXPECT_TRUE(Find("JTD-1.png")->isVisible());
  EXPECT_EQ(Dot::nextDotGet(), 1);
}

// The base, seen through one dot.
TEST_F(JoinTheDots, ThePieceBaseReportsOnceWaitsForItsOwnEffectAndReadsIndexes) {
  ASSERT_NE(Load(), nullptr);
  puzzletest::HogRecorder heard({"CompletionRequirementMet", "CompletionRequirementClear"});
  Dot* dot = D(2);
  // With an effect the piece waits for every effect it started to end, then
  // meets its requirement once.
  dot->completeSet(true, true);
  EXPECT_EQ(dot->stateGet(), krIMinigameComponent::kCompleting);
  dot->completeSet(true, false);
  EXPECT_EQ(heard.Count("CompletionRequirementMet:JTD-2.png"), 0);
  EffectsFinish();
  EXPECT_EQ(dot->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(heard.Count("CompletionRequirementMet:JTD-2.png"), 1);
  dot->completeSet(false, false);
  dot->completeSet(false, false);
  EXPECT_EQ(heard.Count("CompletionRequirementClear:JTD-2.png"), 1);
  EXPECT_EQ(dot->stateGet(), krIMinigameComponent::kUnsolved);
  // Another entity's effect end leaves it alone; its own, unexpected, is
  // reported and still meets the requirement.
  krStr other("PCK-ring.png"), own("JTD-2.png");
  Hog(krNIds::CollectionEffectComplete, &other);
  EXPECT_EQ(dot->stateGet(), krIMinigameComponent::kUnsolved);
  Hog(krNIds::CollectionEffectComplete, &own);
  EXPECT_EQ(dot->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(OutputCount("Unexpected state."), 1) << Output();
  EXPECT_EQ(heard.Count("CompletionRequirementMet:JTD-2.png"), 2);

  EXPECT_EQ(dot->indexCalculate(), 2);
  EXPECT_EQ(OutputCount("Minigame entity has no numbers in its name:"), 0);
  EXPECT_EQ(Decoy()->indexCalculate(), 0);
  EXPECT_EQ(OutputCount("Minigame entity has no numbers in its name:dummy"), 1) << Output();
}

}  // namespace

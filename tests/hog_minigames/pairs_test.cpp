// Pairs: a matched pair opens for good with its effects and one sound, a
// mismatch blinks for two seconds while every other card refuses taps, and a
// game saved mid-turn loads face down.
#include <gtest/gtest.h>

#include "krhogcore/components/minigames/krCPairsMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Card = krCPairsMinigameComponent;

// C and FaceDown look a card up afresh at each call and do not check the lookup. The level and the
// card must exist first, which is why each test asserts Load before using them.
struct Pairs : puzzletest::PuzzleWorld {
  // Three pairs in two rows, 30 apart; card12b pairs with card12a.
  krCHogLevel* Load() {
    // The tests tap these same coordinates, so moving a card here means changing the taps too.
    // Cards 20 wide and 30 apart leave gaps of 10 between the columns.
    return LevelLoad("tprs", {{"PRS-card1a.png", -60, -20, 20, 20},
                              {"PRS-card2a.png", -30, -20, 20, 20},
                              {"PRS-card12a.png", 0, -20, 20, 20},
                              {"PRS-card1b.png", -60, 20, 20, 20},
                              {"PRS-card2b.png", -30, 20, 20, 20},
                              {"PRS-card12b.png", 0, 20, 20, 20}});
  }
  Card* C(const std::string& item) { return PieceOf<Card>("PRS-" + item + ".png"); }
  // The entity's own picture is the back of the card, so a visible entity means face down and a
  // hidden one means turned or matched.
  bool FaceDown(const std::string& item) { return Find("PRS-" + item + ".png")->isVisible(); }
};

TEST_F(Pairs, APairOpensBothCardsWithTheirEffectsAndOneMatchSound) {
  ASSERT_NE(Load(), nullptr);
  ASSERT_NE(C("card1a"), nullptr);
  // The whole number before the side letter counts: card12b must give 12, not 1, or it would pair
  // with card1a.
  EXPECT_EQ(C("card12b")->pairIndexGet(), 12);
  EXPECT_EQ(C("card1b")->pairIndexGet(), 1);
  puzzletest::HogRecorder heard({"CompletionRequirementMet", "PairsFreezeInput", "LevelComplete"});
  Tap(-60, -20);
  EXPECT_EQ(C("card1a")->cardStateGet(), Card::kTurned);
  EXPECT_FALSE(FaceDown("card1a"));
  EXPECT_EQ(Played("sfxPairsTurnCard"), 1);
  // The turned card refuses a second tap.
  Tap(-60, -20);
  EXPECT_EQ(C("card1a")->cardStateGet(), Card::kTurned);
  Tap(-60, 20);
  EffectsFinish();
  for (const char* item : {"card1a", "card1b"}) {
    EXPECT_EQ(C(item)->cardStateGet(), Card::kMatched) << item;
    EXPECT_FALSE(FaceDown(item)) << item;
    // Each card is solved once its collection effect ends.
    EXPECT_EQ(C(item)->stateGet(), krIMinigameComponent::kSolved) << item;
    EXPECT_EQ(heard.Count(std::string("CompletionRequirementMet:PRS-") + item + ".png"), 1) << item;
  }
  EXPECT_EQ(Played("sfxPairsMatchCards"), 1);
  // Still 1 after two more taps: the refused tap is silent, and the second card of a match plays
  // the match sound in place of the turning sound.
  EXPECT_EQ(Played("sfxPairsTurnCard"), 1);
  EXPECT_EQ(heard.Count("PairsFreezeInput"), 0);
  // The other two pairs finish the level.
  Tap(-30, -20);
  Tap(-30, 20);
  // This pair is opened b first, then a, so a match must not depend on which side is tapped first.
  Tap(0, 20);
  EXPECT_EQ(heard.Count("LevelComplete"), 0);
  Tap(0, -20);
  EffectsFinish();
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
}

TEST_F(Pairs, AMismatchBlinksForTwoSecondsWhileTheOtherCardsRefuseTaps) {
  ASSERT_NE(Load(), nullptr);
  puzzletest::HogRecorder heard({"PairsFreezeInput", "PairsRestoreInput"});
  Tap(-60, -20);
  Tap(-30, 20);
  EXPECT_EQ(heard.Count("PairsFreezeInput"), 1);
  EXPECT_EQ(Played("sfxPairsNoMatch"), 1);
  EXPECT_EQ(C("card1a")->cardStateGet(), Card::kMismatch);
  EXPECT_EQ(C("card2b")->cardStateGet(), Card::kMismatch);
  // The tap itself can run some updates, so the timer is only required to be within 100 ms of the
  // full 2000.
  EXPECT_GT(C("card2b")->mismatchTimerGet(), 1900);
  // Equal timers keep the two cards blinking in step and turning back in the same update.
  EXPECT_EQ(C("card2b")->mismatchTimerGet(), C("card1a")->mismatchTimerGet());
  for (const char* item : {"card2a", "card12a", "card1b", "card12b"})
    EXPECT_EQ(C(item)->cardStateGet(), Card::kFrozen) << item;
  // A tap on another card does nothing meanwhile.
  Tap(0, -20);
  EXPECT_TRUE(FaceDown("card12a"));
  // Both blink: face down exactly when bit 8 of the time left is 0.
  while (C("card1a")->mismatchTimerGet() > 100) {
    Updates(1, 100);
    const s32 left = C("card1a")->mismatchTimerGet();
    // Bit 8 flips every 256 ms. With 1600 left, 1600 / 256 is 6, even, so the cards are face down;
    // with 1500 left it is 5, odd, so they show. Below 256 the bit stays 0, so the blink ends on
    // the face-down side.
    EXPECT_EQ(FaceDown("card1a"), (left & 0x100) == 0) << left;
    EXPECT_EQ(FaceDown("card2b"), (left & 0x100) == 0) << left;
  }
  // The loop stops with between 1 and 100 ms left, so the mismatch is still on here and the next
  // update of 100 ends it.
  EXPECT_EQ(heard.Count("PairsRestoreInput"), 0);
  Updates(1, 100);
  EXPECT_GE(heard.Count("PairsRestoreInput"), 1);
  for (const char* item : {"card1a", "card2a", "card12a", "card1b", "card2b", "card12b"}) {
    EXPECT_EQ(C(item)->cardStateGet(), Card::kFaceDown) << item;
    EXPECT_TRUE(FaceDown(item)) << item;
  }
  // Everything takes taps again.
  Tap(0, -20);
  EXPECT_EQ(C("card12a")->cardStateGet(), Card::kTurned);
}

TEST_F(Pairs, AGameSavedDuringAMismatchLoadsFaceDownAndKeepsItsMatches) {
  ASSERT_NE(Load(), nullptr);
  Tap(0, -20);
  Tap(0, 20);  // 12 matched
  Tap(-60, -20);
  Tap(-30, 20);  // a mismatch showing
  // 300 ms is well inside the two seconds, so the game is stored with two cards in mismatch and
  // two frozen. Both states must load as face down.
  Updates(1, 300);
  Reload();
  ASSERT_NE(level, nullptr);
  for (const char* item : {"card1a", "card2a", "card1b", "card2b"}) {
    EXPECT_EQ(C(item)->cardStateGet(), Card::kFaceDown) << item;
    EXPECT_TRUE(FaceDown(item)) << item;
  }
  for (const char* item : {"card12a", "card12b"}) {
    EXPECT_EQ(C(item)->cardStateGet(), Card::kMatched) << item;
    // No effects are run after the reload: a matched card has to come back solved at once.
    EXPECT_EQ(C(item)->stateGet(), krIMinigameComponent::kSolved) << item;
    EXPECT_FALSE(FaceDown(item)) << item;
  }
  Tap(-60, -20);
  EXPECT_EQ(C("card1a")->cardStateGet(), Card::kTurned);
}

TEST_F(Pairs, TheSkipOpensEveryCardWithoutEffectsAndCompletes) {
  ASSERT_NE(Load(), nullptr);
  puzzletest::HogRecorder heard({"LevelComplete", "CompletionRequirementMet"});
  Tap(-60, -20);
  App([&] { level->minigameSkip(); });
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  // Six cards meeting their requirement, the one already turned included, and one LevelComplete
  // make 7.
  EXPECT_EQ(static_cast<int>(heard.seen.size()), 7);
  for (const char* item : {"card1a", "card2a", "card12a", "card1b", "card2b", "card12b"}) {
    EXPECT_EQ(C(item)->cardStateGet(), Card::kMatched) << item;
    EXPECT_FALSE(FaceDown(item)) << item;
  }
  EXPECT_EQ(Played("sfxPairsMatchCards"), 0);
}

}  // namespace

// A level left for the main menu while a found item is still on its way to
// the pick list, another player chosen and played, and the first player
// chosen again and continued, all in one run of the game: the item comes back
// collected (gone from the room) or findable, as the list says, never standing
// in the room while the list counts it found. Played headless by taps alone,
// the tap on the pause button coming a little later each case by the game's
// clock.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "headless_game_test.h"
#include "players_path.h"
#include "script_hand.h"

using namespace whole_game;

namespace {

// The lamp's middle, inside its 80 x 112 picture.
constexpr At kLamp{212, 384};
constexpr int kLampX0 = 192, kLampY0 = 348, kLampX1 = 232, kLampY1 = 420;

struct SwitchCase {
  const char* other;  // the level the other player continues
  int delayMs;        // from the lamp's tap to the pause button's, by the game's clock
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.other << " " << c.delayMs << " ms"; }

std::string CaseName(const SwitchCase& c) { return std::string(c.other) + std::to_string(c.delayMs) + "ms"; }

struct SwitchedPlayer : HeadlessGameTest, ::testing::WithParamInterface<SwitchCase> {
  SwitchedPlayer() : HeadlessGameTest("switched_player") {}
  void SetUp() override {
    HeadlessGameTest::SetUp();
    // Ann in the case's level, Bea, the current player, in the attic for
    // the first time.
    SavedGame({{"Ann", GetParam().other}, {"Bea", "attic"}}, 1);
  }
};

// The pause menu's Main menu, `menuMs` after the pause button, then the
// choose-player screen's slot and OK.
bool PlayerChosen(ScriptHand& hand, PlayersPath& path, At slot, int menuMs = 800) {
  hand.Tap(kHudMenu);
  hand.Pause(menuMs);
  hand.Tap(kPauseQuit);
  if (!path.MenuShows(30)) return false;
  hand.Pause(1000);
  hand.Tap(kMenuChoosePlayer);
  hand.Pause(800);
  hand.Tap(slot);
  hand.Pause(300);
  hand.Tap(kChoosePlayerOk);
  hand.Pause(800);
  return true;
}

// The share of the lamp's place that shows the attic's bare picture.
double BareAtTheLamp(const Picture& screen, const Picture& background) {
  return ShowingIn(screen, background, kLampX0, kLampY0, kLampX1, kLampY1, 1);
}

// The list's count of items found ("1 / 6") reads the same on both screens.
bool SameCount(const Picture& a, const Picture& b) { return ShowingIn(a, b, 830, 680, 950, 730, 1) > 0.99; }

TEST_P(SwitchedPlayer, TheLampTappedBeforeTheSwitchIsGoneOrFindableAsTheListSays) {
  const SwitchCase& c = GetParam();
  game->Start(kRunLimitSeconds, kHost);
  ScriptHand hand(*game);
  PlayersPath path(hand, data.path);
  const Picture background = path.LevelPicture("attic", "background.png");
  ASSERT_TRUE(path.MenuContinue("attic"));
  path.AtticLines();
  ASSERT_TRUE(path.Shows("attic", 5));
  ASSERT_LT(BareAtTheLamp(path.Screen(), background), 0.5) << "the lamp does not stand in the attic";

  hand.Tap(kLamp);
  hand.Pause(c.delayMs);
  // Main menu pressed at once, as a person who knows the menu does: at the
  // smaller delays the attic is stored while the lamp's effects still run.
  ASSERT_TRUE(PlayerChosen(hand, path, kSlot0, 100)) << "the main menu did not show after the attic";
  ASSERT_TRUE(path.MenuContinue(c.other));
  if (std::string(c.other) == "attic") path.AtticLines();
  hand.Pause(1500);
  ASSERT_TRUE(PlayerChosen(hand, path, kSlot1)) << "the main menu did not show after " << c.other;
  ASSERT_TRUE(path.MenuContinue("attic"));
  // Long enough for a collection started again to end.
  hand.Pause(3000);
  ASSERT_TRUE(path.Shows("attic", 5));
  const Picture back = path.Screen();
  const double bare = BareAtTheLamp(back, background);

  // A tap at its place: a lamp gone is found nowhere and counts nothing; a
  // lamp still there is findable, goes, and counts.
  hand.Tap(kLamp);
  hand.Pause(3000);
  ASSERT_TRUE(path.Shows("attic", 5));
  const Picture tapped = path.Screen();
  if (bare > 0.9) {
    EXPECT_TRUE(SameCount(back, tapped)) << "a tap where the lamp was counted something";
  } else if (bare < 0.5) {
    EXPECT_GT(BareAtTheLamp(tapped, background), 0.9) << "the lamp stands in the attic and a tap does not find it";
    EXPECT_FALSE(SameCount(back, tapped)) << "the lamp stood in the attic, counted found already";
  } else {
    ADD_FAILURE() << "the lamp's place is neither bare nor the lamp (" << bare << " bare)";
  }
}

// The other player in the attic too, or in the library; the pause pressed
// while the lamp's effects still run (up to two seconds after the tap, and
// the pause menu and the fade-out let them run on) and after.
const SwitchCase kCases[] = {
    {"attic", 100}, {"attic", 500}, {"attic", 1100}, {"attic", 2000}, {"library", 300},
};

INSTANTIATE_TEST_SUITE_P(Delays, SwitchedPlayer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return CaseName(info.param); });

}  // namespace

// The list of players as a person keeps it, played headless by taps and
// typing alone: players deleted on the choose-player screen and the screen
// left by its Back, the game ended while the screen is open (Escape, Alt+F4,
// the window's close), and a first player made in the new-player window. The
// main menu greets the player whose game its Continue plays, and a new
// player's file holds what the window showed ticked from the moment the
// player is made.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "headless_game_test.h"
#include "players_path.h"
#include "script_hand.h"
#include "tests/support/settings_entry.h"

using namespace whole_game;

namespace {

// The line of the menu's greeting, on its panel.
constexpr int kGreetingX0 = 332, kGreetingY0 = 174, kGreetingX1 = 692, kGreetingY1 = 214;

std::string GlobalValue(const std::string& global, const std::string& key) {
  return vkt_test::SettingsEntry(global, key).value_or("absent");
}

// P, the current player, on the map; p, the next one, at `nextLevel`; Q,
// named with quotes, a comma and an equals sign, in the attic. Each case
// opens Choose Player, taps Q's slot (or none: P's own stays selected),
// deletes that player, and goes Back to the menu.
struct DeleteCase {
  const char* name;
  const char* nextLevel;  // "" for a player whose game has no level yet
  bool qDeleted;          // Q's slot tapped and deleted, else P's own
  bool greetedStays;      // the menu greets P as before
  const char* continued;  // the scene Continue leads to, the greeted player's
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

const DeleteCase kDeleteCases[] = {
    {"AnotherDeleted", "attic", true, true, "map"},
    // The screen then selects p, whose game has no level: Back still leaves
    // the menu greeting P, and its Continue plays P's game.
    {"AnotherDeletedBesideAPlayerWithoutALevel", "", true, true, "map"},
    // The greeted player gone, p, whom the screen shows selected, stays.
    {"TheGreetedPlayerDeleted", "attic", false, false, "attic"},
};

struct DeletedPlayer : HeadlessGameTest, ::testing::WithParamInterface<DeleteCase> {
  DeletedPlayer() : HeadlessGameTest("players_list") {}
  void SetUp() override {
    HeadlessGameTest::SetUp();
    // Q's name as the game writes it: a quote before a comma gets the
    // writer's backslash.
    SavedGame({{"P", "map"}, {"p", GetParam().nextLevel, 40}, {"Q \"x\"\\, = y", "attic"}});
  }
};

TEST_P(DeletedPlayer, BackLeavesTheMenuGreetingThePlayerWhoseGameContinuePlays) {
  const DeleteCase& c = GetParam();
  game->Start(kRunLimitSeconds, kHost);
  ScriptHand hand(*game);
  PlayersPath path(hand, data.path);
  ASSERT_TRUE(path.MenuShows());
  hand.Pause(1000);
  Picture greeted;
  ASSERT_TRUE(hand.Look(&greeted));

  hand.Tap(kMenuChoosePlayer);
  hand.Pause(800);
  if (c.qDeleted) {
    hand.Tap(kSlot2);
    hand.Pause(300);
  }
  hand.Tap(kChoosePlayerDelete);
  hand.Pause(800);
  hand.Tap(kConfirmYes);
  hand.Pause(800);
  hand.Tap(kChoosePlayerBack);
  hand.Pause(800);
  ASSERT_TRUE(path.MenuShows(10));
  const double sameGreeting = ShowingIn(path.Screen(), greeted, kGreetingX0, kGreetingY0, kGreetingX1, kGreetingY1, 1);
  if (c.greetedStays) EXPECT_GT(sameGreeting, 0.999) << "the menu no longer greets P";
  else EXPECT_LT(sameGreeting, 0.999) << "the menu still greets P, who is deleted";

  ASSERT_TRUE(path.MenuContinue(c.continued));
  hand.Pause(1500);
  game->End();
  EndsByItself();

  // Two players left, the greeted one current with his own game; p's
  // coins went nowhere else.
  const std::string global = Global();
  EXPECT_EQ(GlobalValue(global, "numprofiles"), "2") << global;
  EXPECT_EQ(GlobalValue(global, "currprofile"), "0") << global;
  EXPECT_EQ(GlobalValue(global, "profilename0"), c.greetedStays ? "P" : "p") << global;
  const std::string greetedFile = GlobalValue(global, "profilefilename0");
  EXPECT_EQ(greetedFile, c.greetedStays ? "user0.txt" : "user1.txt") << global;
  EXPECT_EQ(UserValue(Work(greetedFile), "currlev"), c.continued) << Work(greetedFile);
  EXPECT_EQ(UserValue(User(1), "currency"), "40") << User(1);
  EXPECT_FALSE(std::filesystem::exists(work.path / (c.qDeleted ? "user2.txt" : "user0.txt")));
}

INSTANTIATE_TEST_SUITE_P(Deletions, DeletedPlayer, ::testing::ValuesIn(kDeleteCases),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// The ways a person ends the game while the choose-player screen is open.
struct LeaveCase {
  const char* name;
  void (*leave)(ScriptHand&);
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

const LeaveCase kLeaveCases[] = {
    {"Escape", [](ScriptHand& hand) { hand.Key("esc"); }},
    {"AltF4", [](ScriptHand& hand) { hand.KeyWith("alt", "f4"); }},
    {"WindowClosed", [](ScriptHand& hand) { hand.Close(); }},
};

struct LeftChoosing : HeadlessGameTest, ::testing::WithParamInterface<LeaveCase> {
  LeftChoosing() : HeadlessGameTest("players_list") {}
  void SetUp() override {
    HeadlessGameTest::SetUp();
    SavedGame({{"P", "map"}, {"p", "attic", 40}, {"Q", "library", 70}});
  }
};

// A slot tapped on the choose-player screen only tries its player out: the
// game ended there (by any way out but OK) starts again with the player who
// opened the screen, greeted by the menu, whose Continue plays his game.
TEST_P(LeftChoosing, TheNextStartGreetsAndContinuesThePlayerWhoOpenedTheScreen) {
  game->Start(kRunLimitSeconds, kHost);
  Picture greeted;
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuShows());
    hand.Pause(1000);
    ASSERT_TRUE(hand.Look(&greeted));
    hand.Tap(kMenuChoosePlayer);
    hand.Pause(800);
    hand.Tap(kSlot2);
    hand.Pause(800);
    GetParam().leave(hand);
    EndsByItself();
  }
  const std::string global = Global();
  EXPECT_EQ(GlobalValue(global, "currprofile"), "0") << global;
  EXPECT_EQ(GlobalValue(global, "numprofiles"), "3") << global;

  game->Start(kRunLimitSeconds, kHost);
  ScriptHand hand(*game);
  PlayersPath path(hand, data.path);
  ASSERT_TRUE(path.MenuShows());
  hand.Pause(1000);
  Picture menu;
  ASSERT_TRUE(hand.Look(&menu));
  EXPECT_GT(ShowingIn(menu, greeted, kGreetingX0, kGreetingY0, kGreetingX1, kGreetingY1, 1), 0.999)
      << "the menu does not greet P";
  ASSERT_TRUE(path.MenuContinue("map"));
  hand.Pause(1500);
  game->End();
  EndsByItself();

  // Each player's own game, untouched by the other's.
  EXPECT_EQ(GlobalValue(Global(), "currprofile"), "0") << Global();
  EXPECT_EQ(UserValue(User(0), "currlev"), "map") << User(0);
  EXPECT_EQ(UserValue(User(1), "currency"), "40") << User(1);
  EXPECT_EQ(UserValue(User(2), "currlev"), "library") << User(2);
  EXPECT_EQ(UserValue(User(2), "currency"), "70") << User(2);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, LeftChoosing, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// The first player of a fresh game folder, the game stopped outright (a
// crash, an interrupt from the terminal) in the attic's first seconds: the
// player's file holds the character and the mode the window showed ticked.
struct FirstPlayerCase {
  const char* name;
  At character, mode;
  const char* male, *casual;
};

void PrintTo(const FirstPlayerCase& c, std::ostream* out) { *out << c.name; }

const FirstPlayerCase kFirstPlayerCases[] = {
    {"ManOfTheChallenge", kMan, kChallenge, "1", "0"},
    {"WomanOfCasual", kWoman, kCasual, "0", "1"},
};

struct FirstPlayer : HeadlessGameTest, ::testing::WithParamInterface<FirstPlayerCase> {
  FirstPlayer() : HeadlessGameTest("players_list") {}
};

TEST_P(FirstPlayer, IsStoredAsTheWindowShowsFromTheMomentSheIsMade) {
  const FirstPlayerCase& c = GetParam();
  game->Start(kRunLimitSeconds, kHost);
  ScriptHand hand(*game);
  PlayersPath path(hand, data.path);
  ASSERT_TRUE(path.NewPlayer("Ann", {c.character, c.mode}));
  Stop();
  const std::string user = User(0);
  EXPECT_EQ(UserValue(user, "male"), c.male) << user;
  EXPECT_EQ(UserValue(user, "casual"), c.casual) << user;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, FirstPlayer, ::testing::ValuesIn(kFirstPlayerCases),
    [](const ::testing::TestParamInfo<FirstPlayerCase>& info) { return std::string(info.param.name); });

}  // namespace

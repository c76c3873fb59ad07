// A game stopped outright, as a crash or a power cut stops it (the host
// killed with SIGKILL: nothing of it runs after), and started again. A
// finished level is earned the moment its round score pays, and continued
// past once that round score shows: from then on, whenever the game stops,
// the player's file holds the level as played, the coins its round score
// paid (once, and the same in the high scores) and the scene it leads to,
// where the main menu's Continue goes on. A level so stored and played
// again from the map starts afresh, paying nothing for the completion it
// had. What the player changes outside a level's end (a level left, a
// purchase, the screen switched) is on disk as soon as it is made, with the
// level as it stood, and at every moment of a change of scene the file leads
// Continue back to the scene the game was in, or to the one before it with
// its way on. Every run is played by taps and keys alone, headless, the
// host's input script followed as the test appends to it.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "headless_game_test.h"
#include "players_path.h"
#include "script_hand.h"

using namespace whole_game;

namespace {

constexpr At kRoundScoreReplay{402, 534};  // roundScoreReplayButton at (-110, 150)
constexpr At kPauseOptions{512, 384};      // PauseOptionsButton at (0, 0)
constexpr At kOptionsClose{512, 584};      // OptionsCloseButton at (0, 200)
constexpr At kPopUpPlayAgain{422, 564};    // ScenePopupGoButton at (-90, 180)
constexpr At kMapShop{112, 48};            // GUIMapShopButton at (-400, -336)

struct StoppedGame : HeadlessGameTest {
  StoppedGame() : HeadlessGameTest("stopped_game") {}
};

// --- A level's end, stopped at each moment after its round score shows ------

enum class Moment { kRoundScoreShowing, kJustAfterContinue, kNextScene, kInTheReplay };

struct EndCase {
  const char* name;
  const char* level;
  Moment moment;
  const char* next;  // the scene the level leads to
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

struct StoppedAtALevelsEnd : StoppedGame, ::testing::WithParamInterface<EndCase> {
  // The purse and the high score as the finished level left them, and the
  // level still stored as played.
  void NothingMorePaid(const std::string& level, int coins) {
    const std::string user = User();
    EXPECT_EQ(std::stoi("0" + UserValue(user, "currency")), coins) << user;
    EXPECT_NE(UserValue(user, "levdat:" + level), "absent") << user;
    EXPECT_EQ(UserValue(Global(), "playerhighscore0"), std::to_string(coins)) << Global();
  }
};

// The stars' dots from `first` to `last` joined in their order.
void StarsJoined(ScriptHand& hand, PlayersPath& path, int first, int last) {
  hand.Pause(2000);
  for (int n = first; n <= last; ++n) {
    hand.Tap(path.Where("jtd_stars", "JTD-" + std::to_string(n) + ".png"));
    hand.Pause(300);
  }
}

// A level played again shows itself, a while on, without a well-done or a
// round score of the completion it had.
void StartsAfresh(ScriptHand& hand, PlayersPath& path, const std::string& level) {
  hand.Pause(4000);
  ASSERT_TRUE(path.Shows(level, 1));
  EXPECT_FALSE(path.WellDoneShown());
  EXPECT_FALSE(path.RoundScoreShown());
}

// The first part of the level, then the game left as a person leaves it: the
// stars' first three dots and the pause menu's Main menu and Quit; a round of
// the attic's picture and Escape.
void FirstPartPlayed(ScriptHand& hand, PlayersPath& path, const std::string& level) {
  if (level == "jtd_stars") {
    StarsJoined(hand, path, 1, 3);
    hand.Pause(1500);
    hand.Tap(kHudMenu);
    hand.Pause(800);
    hand.Tap(kPauseQuit);
    if (path.MenuShows(30)) hand.Tap(kMenuQuit);
    else ADD_FAILURE() << "the pause menu's Main menu did not lead to the main menu";
    return;
  }
  path.AtticLines();
  for (At item : kAtticItems) hand.Tap(item);
  hand.Pause(3000);
  hand.Key("esc");
}

// The rest of the level, up to its round score.
bool RestPlayed(ScriptHand& hand, PlayersPath& path, const std::string& level) {
  if (level == "jtd_stars") {
    StarsJoined(hand, path, 4, 7);
  } else if (!path.AtticFound({path.Where(level, "BSL-owl.png"), path.Where(level, "BNS-feather.png"),
                               path.Where(level, "BNSL-shell.png"), path.Where(level, "HDN-coin.png")})) {
    return false;
  }
  return path.RoundScoreShows(30);
}

TEST_P(StoppedAtALevelsEnd, TheFinishedLevelIsKeptAsPlayedWithWhatItPaidOnce) {
  const EndCase& c = GetParam();
  const std::string level = c.level;
  const bool puzzle = level == "jtd_stars";
  SavedGameAt(level);

  // The first part, and a save by the game's own way out.
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuContinue(level));
    FirstPartPlayed(hand, path, level);
  }
  EndsByItself();
  const std::string leftState = UserValue(User(), "levdat:" + level);
  const int leftCoins = std::stoi("0" + UserValue(User(), "currency"));
  ASSERT_NE(leftState, "absent") << User();

  // Continued and finished; the game stopped at the moment.
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuContinue(level));
    ASSERT_TRUE(RestPlayed(hand, path, level)) << "the round score did not show";
    const At onward = puzzle ? kPuzzleContinue : kRoundScoreContinue;
    Picture screen;
    if (c.moment == Moment::kJustAfterContinue) {
      hand.Tap(onward);
      // The look comes after the frame that took the tap.
      ASSERT_TRUE(hand.Look(&screen));
    } else if (c.moment == Moment::kNextScene) {
      ASSERT_TRUE(path.OnTo(c.next, onward));
    } else if (c.moment == Moment::kInTheReplay) {
      hand.Tap(kRoundScoreReplay);
      hand.Pause(1500);
      ASSERT_TRUE(path.Shows(level, 5));
      ASSERT_FALSE(path.RoundScoreShown());
    }
    Stop();
  }

  // What the player's files hold now is what the next start goes by.
  const std::string user = User();
  EXPECT_EQ(UserValue(user, "currlev"), c.next) << user;
  if (std::string(c.next) == "map") {
    EXPECT_EQ(UserValue(user, "maplev"), "jtd_stars") << user;
  }
  // The level as played: not the part stored when it was left before.
  const std::string state = UserValue(user, "levdat:" + level);
  EXPECT_NE(state, "absent") << user;
  EXPECT_NE(state, leftState) << user;
  const int coins = std::stoi("0" + UserValue(user, "currency"));
  // The stars pay their completion bonus alone (no run of hint-free scenes
  // yet); the attic its finds and its hint-free bonus.
  if (puzzle) {
    EXPECT_EQ(coins, leftCoins + 500) << user;
  } else {
    EXPECT_GT(coins, leftCoins + 100) << user;
  }
  EXPECT_EQ(UserValue(Global(), "playerhighname0"), "Ann") << Global();
  EXPECT_EQ(UserValue(Global(), "playerhighscore0"), std::to_string(coins)) << Global();

  // Started again: Continue goes on past the level. The attic, played again
  // from the map, starts afresh: no well-done or round score comes of the
  // completion it had, and nothing more is paid.
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuContinue(c.next));
    if (!puzzle) {
      hand.Pause(1500);
      hand.Tap(path.Where("map", "NAV-attic.png"));
      hand.Pause(1500);
      hand.Tap(kPopUpPlayAgain);
      ASSERT_TRUE(path.Shows(level));
      ASSERT_NO_FATAL_FAILURE(StartsAfresh(hand, path, level));
    }
    hand.Close();
  }
  EndsByItself();
  NothingMorePaid(level, coins);
  if (!puzzle) return;

  // The stars have no Replay and no button on the map: they come back when
  // the saved game continues at them. Their first dots joined again, they
  // start afresh as the attic does, and nothing more is paid.
  UserEntrySet("currlev", level);
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuContinue(level));
    StarsJoined(hand, path, 1, 3);
    ASSERT_NO_FATAL_FAILURE(StartsAfresh(hand, path, level));
    hand.Close();
  }
  EndsByItself();
  NothingMorePaid(level, coins);
}

const EndCase kEndCases[] = {
    {"StarsRoundScoreShowing", "jtd_stars", Moment::kRoundScoreShowing, "library"},
    {"StarsJustAfterContinue", "jtd_stars", Moment::kJustAfterContinue, "library"},
    {"StarsInTheLibrarysFirstSeconds", "jtd_stars", Moment::kNextScene, "library"},
    {"AtticRoundScoreShowing", "attic", Moment::kRoundScoreShowing, "map"},
    {"AtticOnTheMap", "attic", Moment::kNextScene, "map"},
    {"AtticInTheReplay", "attic", Moment::kInTheReplay, "map"},
};

INSTANTIATE_TEST_SUITE_P(Moments, StoppedAtALevelsEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// --- A change the player made, stopped right after it ------------------------

// What the player has just done is on disk at once, with the level on
// screen as it stood: the attic's owl and feather found (the silhouette pays
// 50 coins, the bonus item 20), then the attic left for the main menu, the
// hint pack bought (30 coins, three hints) in the map's shop or in the shop
// of the attic's pause menu, the options of the attic's pause menu closed,
// or the window switched to full screen by Alt+Enter. Stopped there and
// started again, the game keeps the finds, the coins and the goods; the owl
// and the feather are not found again and nothing is paid twice; no round
// score was earned, so no high score either.
enum class Change { kLeftForTheMenu, kBoughtOnTheMap, kBoughtInTheLevel, kOptionsClosed, kScreenSwitched };

struct ChangeCase {
  const char* name;
  const char* scene;
  Change change;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

struct StoppedAfterAChange : StoppedGame, ::testing::WithParamInterface<ChangeCase> {
  // The file as the change must have left it.
  void Holds(const ChangeCase& c, const std::string& user) {
    const bool attic = std::string(c.scene) == "attic";
    const bool bought = c.change == Change::kBoughtOnTheMap || c.change == Change::kBoughtInTheLevel;
    EXPECT_EQ(UserValue(user, "currency"), std::to_string(250 + (attic ? 70 : 0) - (bought ? 30 : 0))) << user;
    EXPECT_EQ(UserValue(user, "hintcount"), bought ? "3" : "absent") << user;
    if (attic) {
      EXPECT_NE(UserValue(user, "levdat:attic"), "absent") << user;
      EXPECT_EQ(UserValue(user, "lostandfoundcount"), "1") << user;
      EXPECT_EQ(UserValue(user, "trashcount"), "1") << user;
      EXPECT_EQ(UserValue(user, "wildlife"), "BSL-owl1;") << user;
    }
    if (c.change == Change::kScreenSwitched) {
      EXPECT_EQ(UserValue(user, "fullscreen"), "1") << user;
    }
    EXPECT_EQ(UserValue(Global(), "playerhighscore0"), "absent") << Global();
  }
};

// The hint pack of the shop just opened bought; the look comes after the
// frame that took the tap on Buy.
void HintPackBought(ScriptHand& hand) {
  Picture screen;
  hand.Pause(1200);
  hand.Tap(kShopFirstItem);
  hand.Pause(800);
  hand.Tap(kShopBuy);
  ASSERT_TRUE(hand.Look(&screen));
}

// The saved game continued at the scene; in the attic, past its opening
// lines, the owl's and the feather's places tapped, and the coins of what
// they find let fly to the purse, where they are paid.
void OwlAndFeatherTapped(ScriptHand& hand, PlayersPath& path, const std::string& scene) {
  ASSERT_TRUE(path.MenuContinue(scene));
  if (scene == "attic") {
    path.AtticLines();
    hand.Tap(path.Where(scene, "BSL-owl.png"));
    hand.Tap(path.Where(scene, "BNS-feather.png"));
  }
  hand.Pause(3000);
}

TEST_P(StoppedAfterAChange, TheFileHoldsItWithTheLevelAsItStood) {
  const ChangeCase& c = GetParam();
  const std::string scene = c.scene;
  SavedGameAt(scene);
  // A player who plays in a window.
  UserEntrySet("fullscreen", "0");
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_NO_FATAL_FAILURE(OwlAndFeatherTapped(hand, path, scene));
    Picture screen;
    switch (c.change) {
      case Change::kLeftForTheMenu:
        hand.Tap(kHudMenu);
        hand.Pause(800);
        hand.Tap(kPauseQuit);
        ASSERT_TRUE(path.MenuShows(30));
        break;
      case Change::kBoughtOnTheMap:
        hand.Tap(kMapShop);
        ASSERT_NO_FATAL_FAILURE(HintPackBought(hand));
        break;
      case Change::kBoughtInTheLevel:
        hand.Tap(kHudMenu);
        hand.Pause(800);
        hand.Tap(kPauseShop);
        ASSERT_NO_FATAL_FAILURE(HintPackBought(hand));
        break;
      case Change::kOptionsClosed:
        hand.Tap(kHudMenu);
        hand.Pause(800);
        hand.Tap(kPauseOptions);
        hand.Pause(1000);
        hand.Tap(kOptionsClose);
        hand.Pause(800);
        hand.Tap(kPauseBack);
        hand.Pause(1000);
        ASSERT_TRUE(path.Shows("attic", 5));
        break;
      case Change::kScreenSwitched:
        hand.KeyWith("alt", "return");
        ASSERT_TRUE(hand.Look(&screen));
        break;
    }
    Stop();
  }
  Holds(c, User());

  // Started again at the scene it was left at: the owl's and the feather's
  // places find nothing; the game quit by Escape.
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_NO_FATAL_FAILURE(OwlAndFeatherTapped(hand, path, scene));
    hand.Key("esc");
  }
  EndsByItself();
  Holds(c, User());
}

const ChangeCase kChangeCases[] = {
    {"AtticLeftForTheMenu", "attic", Change::kLeftForTheMenu},
    {"HintsBoughtOnTheMap", "map", Change::kBoughtOnTheMap},
    {"HintsBoughtInTheAttic", "attic", Change::kBoughtInTheLevel},
    {"OptionsClosedInTheAttic", "attic", Change::kOptionsClosed},
    {"ScreenSwitchedInTheAttic", "attic", Change::kScreenSwitched},
};

INSTANTIATE_TEST_SUITE_P(Changes, StoppedAfterAChange, ::testing::ValuesIn(kChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// --- Every change of scene, stopped a moment after it -----------------------

// A change of scene made by a person's taps, the game stopped a moment after
// the tap that made it (on the clock: a scene that loads presents no frames)
// and started again. The player's file leads the main menu's Continue back
// to the scene the game was in, or to the one before it with its way on
// still offered: the map with its Continue into the level it points at, the
// end screen with its own, the menu's New Game for a game not begun. The
// coins are as they were, the levels visited stay visited, and nothing is
// paid. A level's round score on to the map or the next level, and its
// Replay, are rows of StoppedAtALevelsEnd; a level left for the main menu,
// of StoppedAfterAChange.
enum class SceneChange {
  kNewGame,              // the main menu's New Game
  kContinued,            // the main menu's Continue
  kMapIntoItsNextLevel,  // the map's Continue, then its pop-up's
  kMapPlayAgain,         // the attic's button on the map, then Play again
  kMapLeftForTheMenu,    // the map's options, then the pause menu's Main menu
  kEndScreenLeft,        // the end screen's Continue
  kPlayerChosen,         // Choose Player, the other player's slot, OK
};

struct SceneCase {
  const char* name;
  const char* level;  // where the saved game stands: "map" points at the stars
  SceneChange change;
  int stopMs;  // from the tap that made the change
  // Where the file may lead Continue (LeadsTo): the change left, or made.
  const char* leadsTo[2];
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

constexpr char kFinishedGame[] = "map->noMoreLevels";

// Where a player's file leads Continue: a level, "" for a game not begun
// (New Game), or "map->" and the level the map points at ("noMoreLevels"
// past the end, as the end screen's marker says).
std::string LeadsTo(const std::string& user) {
  const std::string level = UserValue(user, "currlev");
  if (level != "map") return level == "absent" ? std::string() : level;
  const std::string pointed = UserValue(user, "maplev");
  return "map->" + (pointed == "absent" ? std::string() : pointed);
}

struct StoppedAtASceneChange : StoppedGame, ::testing::WithParamInterface<SceneCase> {
  std::string CurrentUser() const { return User(std::stoi(UserValue(Global(), "currprofile"))); }
  // What the players had is all there: their coins, the levels visited,
  // the other player's game as she left it, and no round score paid.
  void NothingLostOrPaid(const std::vector<std::string>& visited) const {
    const std::string user = User();
    EXPECT_EQ(UserValue(user, "currency"), "250") << user;
    for (const std::string& level : visited) EXPECT_NE(UserValue(user, "levdat:" + level), "absent") << user;
    if (GetParam().change == SceneChange::kPlayerChosen) {
      EXPECT_EQ(LeadsTo(user), "map->jtd_stars") << user;
      EXPECT_EQ(UserValue(User(1), "currency"), "250") << User(1);
    }
    EXPECT_EQ(UserValue(Global(), "playerhighscore0"), "absent") << Global();
  }
};

// Looks until the map shows a pop-up over its middle (true).
bool PopUpShows(ScriptHand& hand, PlayersPath& path) {
  const Picture map = path.LevelPicture("map", "background.png");
  Picture screen;
  for (int look = 0; look < 20; ++look) {
    if (look > 0) hand.Pause(500);
    if (hand.Look(&screen) && ShowingIn(screen, map, 232, 124, 792, 644) < 0.5) return true;
  }
  return false;
}

// The change made by its taps from the main menu of the saved game; the
// last tap, the one that makes the change, is taken when this returns.
void SceneChanged(ScriptHand& hand, PlayersPath& path, const SceneCase& c) {
  const std::string level = c.level;
  const bool fromTheMenu =
      c.change == SceneChange::kNewGame || c.change == SceneChange::kContinued || c.change == SceneChange::kPlayerChosen;
  if (fromTheMenu) {
    ASSERT_TRUE(path.MenuShows());
    hand.Pause(1000);
  } else {
    ASSERT_TRUE(path.MenuContinue(level == kFinishedGame ? "map" : level));
    hand.Pause(1500);
  }
  switch (c.change) {
    case SceneChange::kNewGame:
    case SceneChange::kContinued:
      // New Game stands where Continue does.
      hand.Tap(kMenuContinue);
      break;
    case SceneChange::kMapIntoItsNextLevel:
      hand.Tap(kMapContinue);
      ASSERT_TRUE(PopUpShows(hand, path)) << "the map's Continue opened no pop-up";
      hand.Tap(kFirstVisitContinue);
      break;
    case SceneChange::kMapPlayAgain:
      hand.Tap(path.Where("map", "NAV-attic.png"));
      ASSERT_TRUE(PopUpShows(hand, path)) << "the attic's button on the map opened no pop-up";
      hand.Tap(kPopUpPlayAgain);
      break;
    case SceneChange::kMapLeftForTheMenu:
      hand.Tap(kHudMenu);
      hand.Pause(800);
      hand.Tap(kPauseQuit);
      break;
    case SceneChange::kEndScreenLeft:
      hand.Tap(kEndContinue);
      break;
    case SceneChange::kPlayerChosen:
      hand.Tap(kMenuChoosePlayer);
      hand.Pause(800);
      hand.Tap(kSlot1);
      hand.Pause(300);
      hand.Tap(kChoosePlayerOk);
      break;
  }
  Picture screen;
  ASSERT_TRUE(hand.Look(&screen));
}

TEST_P(StoppedAtASceneChange, ContinueLeadsBackWithTheWayOn) {
  const SceneCase& c = GetParam();
  std::vector<std::string> visited;
  if (c.change == SceneChange::kMapPlayAgain) {
    // The attic visited, left by Escape at its opening lines.
    SavedGameAt("attic");
    game->Start(kRunLimitSeconds, kHost);
    {
      ScriptHand hand(*game);
      PlayersPath path(hand, data.path);
      ASSERT_TRUE(path.MenuContinue("attic"));
      hand.Key("esc");
    }
    EndsByItself();
    visited.push_back("attic");
    UserEntrySet("currlev", c.level);
  } else if (c.change == SceneChange::kPlayerChosen) {
    // Ann, whose game this is, and Bea, in the attic for the first time.
    SavedGame({{"Ann", c.level}, {"Bea", "attic"}});
  } else {
    SavedGameAt(c.level);
  }
  if (std::string(c.level) == "map") UserEntrySet("maplev", "jtd_stars");

  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_NO_FATAL_FAILURE(SceneChanged(hand, path, c));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.stopMs));
    Stop();
  }
  const std::string leadsTo = LeadsTo(CurrentUser());
  EXPECT_TRUE(leadsTo == c.leadsTo[0] || leadsTo == c.leadsTo[1])
      << "Continue leads to \"" << leadsTo << "\"\n" << CurrentUser() << Global();
  NothingLostOrPaid(visited);

  // Started again, Continue (New Game for a game not begun) shows where the
  // file leads, and the way on from there is offered.
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    const bool map = leadsTo.rfind("map->", 0) == 0;
    const std::string scene = map ? "map" : leadsTo.empty() ? "attic" : leadsTo;
    ASSERT_TRUE(path.MenuContinue(scene));
    if (leadsTo == kFinishedGame) {
      EXPECT_TRUE(path.MapOffersNothingMore());
    } else if (map) {
      EXPECT_TRUE(path.Map()) << "the map's Continue did not lead into the stars";
    } else if (scene == "end") {
      EXPECT_TRUE(path.AfterTheEnd());
    }
    hand.Close();
  }
  EndsByItself();
  NothingLostOrPaid(visited);
}

// Each change at a moment it is loading the next scene (the fade-out ends
// half a second after the tap), or has built it; the map into its next
// level, where the way on was lost, also a while into it.
const SceneCase kSceneCases[] = {
    {"NewGame2s", "", SceneChange::kNewGame, 2000, {"", "attic"}},
    {"ContinuedToTheMap2s", "map", SceneChange::kContinued, 2000, {"map->jtd_stars", "map->jtd_stars"}},
    {"MapIntoItsNextLevel500ms", "map", SceneChange::kMapIntoItsNextLevel, 500, {"map->jtd_stars", "jtd_stars"}},
    {"MapIntoItsNextLevel2s", "map", SceneChange::kMapIntoItsNextLevel, 2000, {"map->jtd_stars", "jtd_stars"}},
    {"MapIntoItsNextLevel6s", "map", SceneChange::kMapIntoItsNextLevel, 6000, {"map->jtd_stars", "jtd_stars"}},
    {"MapPlayAgain2s", "map", SceneChange::kMapPlayAgain, 2000, {"map->jtd_stars", "attic"}},
    {"MapLeftForTheMenu2s", "map", SceneChange::kMapLeftForTheMenu, 2000, {"map->jtd_stars", "map->jtd_stars"}},
    {"EndScreenLeft500ms", "end", SceneChange::kEndScreenLeft, 500, {"end", kFinishedGame}},
    {"EndScreenLeft2s", "end", SceneChange::kEndScreenLeft, 2000, {"end", kFinishedGame}},
    {"ContinuedAfterTheEnd2s", kFinishedGame, SceneChange::kContinued, 2000, {kFinishedGame, kFinishedGame}},
    {"PlayerChosen2s", "map", SceneChange::kPlayerChosen, 2000, {"map->jtd_stars", "attic"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, StoppedAtASceneChange, ::testing::ValuesIn(kSceneCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

// --- A puzzle's end, stopped before its round score shows -------------------

// The stars' round score pays its 500 coins as it is built, hidden, once
// the well-done has gone; it shows a second later, or once the pop-up of an
// award it brought has gone. The game stopped in between has the level
// finished and paid on disk: Continue shows that round score, paying
// nothing again, and its Continue goes on to the library.
TEST_F(StoppedGame, AStarsRoundScorePaidButNotYetShownShowsAfterTheRestartUnpaid) {
  SavedGameAt("jtd_stars");
  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuContinue("jtd_stars"));
    StarsJoined(hand, path, 1, 7);
    // The stars are first written when their round score pays: stopped the
    // moment they are, as the game is between the two.
    while (game->Running() && UserValue(User(), "levdat:jtd_stars") == "absent")
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Stop();
  }
  ASSERT_EQ(UserValue(User(), "currency"), "750") << User();

  game->Start(kRunLimitSeconds, kHost);
  {
    ScriptHand hand(*game);
    PlayersPath path(hand, data.path);
    ASSERT_TRUE(path.MenuContinue("jtd_stars"));
    ASSERT_TRUE(path.RoundScoreShows(30)) << "the stars came back without their round score";
    ASSERT_TRUE(path.OnTo("library", kPuzzleContinue));
    hand.Close();
  }
  EndsByItself();
  const std::string user = User();
  EXPECT_EQ(UserValue(user, "currency"), "750") << user;
  EXPECT_EQ(UserValue(user, "currlev"), "library") << user;
  EXPECT_EQ(UserValue(user, "minigamecount"), "1") << user;
  EXPECT_EQ(UserValue(Global(), "playerhighscore0"), "750") << Global();
}

}  // namespace

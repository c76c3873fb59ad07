// The two level robots in the real host. The chain runs use the game module
// itself on the generated game folder: the robot presses the main menu's New
// Game, crosses every level of the chain and the map's first-visit pop-up,
// presses the end screen's Continue once it has faded in, and the main menu's
// Quit, which then is the only way on, ends the run; the profile the run made
// is gone afterwards. The short runs use the probe module in the game's place
// to look at the robots' timer, markers and first steps.
#include <algorithm>

#include "tests/hog_e2e/game_folder_run.h"

namespace hog_game {
namespace {

// The play robot's chain takes about three minutes of game time. A step of
// a loaded machine longer than 200 ms counts as 16 ms of game time, so a
// busy machine needs several times that.
constexpr int kRunLimitSeconds = 1500;

// The quoted value of a "key = "value"," line of a settings file; empty when absent.
std::string SettingGet(const fs::path& file, const std::string& key) {
  for (const std::string& line : LinesOf(ReadWholeFile(file))) {
    if (line.rfind(key + " ", 0) != 0 && line.rfind(key + "=", 0) != 0) continue;
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open != std::string::npos && close > open) return line.substr(open + 1, close - open - 1);
  }
  return std::string();
}

struct RobotRun : GameFolderRun {
  // Appends settings after the folder's own; a later line wins.
  void Settings(const std::string& lines) {
    std::ofstream(data.path / "appsettings.txt", std::ios::app) << "\n" << lines << "\n";
  }
  std::string Global() const { return ReadWholeFile(work.path / "global.txt"); }
  // The levels a new game goes through: the first scene, then each level's
  // "ACT1NextLev" up to "end"; "map->name" passes the map on the way.
  std::vector<std::string> Chain() const {
    std::vector<std::string> chain;
    std::string scene = SettingGet(data.path / "appsettings.txt", "firstScene");
    while (!scene.empty() && chain.size() < 32) {
      chain.push_back(scene);
      if (scene == "end") break;
      std::string next = SettingGet(data.path / "scenes" / scene / (scene + ".txt"), "ACT1NextLev");
      if (next.rfind("map->", 0) == 0) {
        chain.push_back("map");
        next = next.substr(5);
      }
      scene = next;
    }
    return chain;
  }
  // The game module itself, started with the folder's settings: no script,
  // no probe. The run may take minutes: its own limit instead of the usual one.
  ProgramResult GameRun() {
    fs::copy_file(kGameFolder / "yulmarra5Deploy.q86", data.path / "yulmarra5Deploy.q86",
                  fs::copy_options::overwrite_existing);
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                 {"DISPLAY=", "SDL_AUDIODRIVER=dummy"}, kRunLimitSeconds);
    log = ReadWholeFile(work.path / "log.txt");
    return r;
  }
  // The log's lines from one method, without its "LOG(method) " prefix.
  std::vector<std::string> Logged(const std::string& method) const {
    std::vector<std::string> found;
    const std::string prefix = "LOG(" + method + ") ";
    for (const std::string& line : LinesOf(log))
      if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
  }
  // The levels a robot plays: the chain without the map, which it crosses
  // by the first-visit pop-up, and without the end, which its end screen leaves.
  std::vector<std::string> Played() const {
    std::vector<std::string> played;
    for (const std::string& level : Chain())
      if (level != "map" && level != "end") played.push_back(level);
    return played;
  }
  // The level names of the log lines from one method that end in `ending`,
  // a repeat of the line before counted once.
  std::vector<std::string> LevelsLogged(const std::string& method, const std::string& ending) const {
    std::vector<std::string> levels;
    for (const std::string& line : Logged(method)) {
      EXPECT_GT(line.size(), ending.size()) << line;
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), ending.size())), ending) << line;
      const std::string level = line.substr(0, line.size() - std::min(line.size(), ending.size()));
      if (levels.empty() || levels.back() != level) levels.push_back(level);
    }
    return levels;
  }
};

// The reports a robot's run may leave; none waits on a screen. The puzzles
// and the cellar share the hidden-object levels' HUD, whose pick list, a
// completion requirement, finds nothing to list there.
const std::vector<std::string> kKnownReports = {"ERROR(krCPickListGui::entityAddToList) "};
// The play robot forces every lock open as a level fades in, before the pick
// list has listed the library's task: its collection reports that, and its
// trail finds no entry to fly to.
const std::vector<std::string> kForcedLockReports = {
    "ERROR(krICollectableComponent::collectionProcessTrigger) ",
    "ERROR(krCPickListTrailCollectionEffectComponent::pickListEntryLocate) "};

void ExpectOnlyKnownReports(const std::string& log, std::vector<std::string> known = kKnownReports) {
  for (const std::string& line : LinesOf(log)) {
    if (line.rfind("ERROR(", 0) != 0) continue;
    EXPECT_TRUE(std::any_of(known.begin(), known.end(), [&](const std::string& report) { return line.rfind(report, 0) == 0; }))
        << line;
  }
}

// The three lines an automatic-test robot writes to the log as a banner (a
// rule, the text, the rule again), each led by the robot's method.
std::string Banner(const std::string& method, const std::string& rule, const std::string& text) {
  const std::string prefix = "LOG(" + method + ") ";
  return prefix + rule + "\r\n" + prefix + text + "\r\n" + prefix + rule + "\r\n";
}

TEST_F(RobotRun, LevelLoadRobotSkipsTheAtticAndCrossesTheMapIntoTheStars) {
  Settings("autoTest = \"levelLoad\",");
  // The robot itself presses the main menu's New Game, as in the chain runs:
  // a new game started beside it would let the menu, caught up with the game
  // before its level replaces it, offer the robot only Continue and Quit.
  ProgramResult r = Run("waitgone splashScreen\nawaitbuilt library\nquit\n");
  ASSERT_FALSE(r.timedOut) << dump;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(log.find(Banner("krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent",
                            "-------------------------------------", "Running krCAutoTestLevelLoadComponent")),
            std::string::npos)
      << log;
  // The map between them was crossed by its first-visit pop-up, not skipped.
  const std::vector<std::string> skipped =
      LevelsLogged("krIAutoTestLevelUserInputComponent::update", "  level skipped");
  EXPECT_EQ(skipped, (std::vector<std::string>{"attic", "jtd_stars"})) << log;
  EXPECT_NE(dump.find("built map "), std::string::npos) << dump;
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

TEST_F(RobotRun, LevelPlayRobotShowsItsTimerAndMarkersAndEndsTheFirstLevel) {
  Settings("autoTest = \"levelPlay\",");
  ProgramResult r = Run(
      "watch FadeInComplete timer\nwaitgone splashScreen\nawaitbuilt attic\nawait HogLevel\n"
      "wait ms 6000\ndump transform inventoryIcons/color1C_hit.png\nawaitbuilt map\nwait frames 2\ndump tree AppDisplay\nquit\n");
  // Its log and dump go with any failure: only they tell what the robot met
  // on its way.
  SCOPED_TRACE("log:\n" + log + "\ndump:\n" + dump);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(log.find("LOG(krCAutoTestLevelPlayComponent::krCAutoTestLevelPlayComponent) Running krCAutoTestLevelPlayComponent"),
            std::string::npos)
      << log;
  // Its sweep may find every attic item within the 20 s or give up on them;
  // either way the attic ends and hands over to the map.
  EXPECT_NE(dump.find("built map "), std::string::npos) << dump;
  const std::vector<std::string> tree = Dumped(dump, "tree");
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "  inventoryIcons/color1C_hit.png"), 20) << dump;
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "  timer"), 1) << dump;
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "  timerFade"), 1) << dump;
  // The countdown starts at 20 s with every scene shown.
  const std::vector<std::string> watched = Dumped(dump, "watched");
  EXPECT_GE(watched.size(), 1u) << dump;
  for (const std::string& line : watched) EXPECT_EQ(line.substr(line.rfind(' ') + 1), "0:20") << line;
  // Six seconds into the attic the first marker sits where a tap went.
  const std::vector<std::string> marker = Dumped(dump, "transform");
  ASSERT_EQ(marker.size(), 1u) << dump;
  EXPECT_NE(marker[0], "inventoryIcons/color1C_hit.png 100 100 0 0") << dump;
  EXPECT_NE(log.find("Destroying krCAutoTestLevelPlayComponent"), std::string::npos) << log;
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

TEST_F(RobotRun, LoadRobotRunsTheGameFromItsMainMenuThroughTheWholeChain) {
  Settings("autoTest = \"levelLoad\",");
  ProgramResult r = GameRun();
  ASSERT_FALSE(r.timedOut) << log;
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> chain = Chain();
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain.back(), "end");
  EXPECT_NE(std::find(chain.begin(), chain.end(), "map"), chain.end());

  // Each level skipped in chain order once it has faded in; the map is
  // crossed by its pop-up and the end by its end screen, whose Continue leads
  // to the main menu, whose Quit ended the run.
  EXPECT_EQ(LevelsLogged("krIAutoTestLevelUserInputComponent::update", "  level skipped"), Played()) << log;

  const std::string running = Banner("krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent",
                                     "-------------------------------------", "Running krCAutoTestLevelLoadComponent");
  const std::string destroying = Banner("krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent",
                                        "---------------------------------------", "Destroyin krCAutoTestLevelLoadComponent");
  EXPECT_NE(log.find(running), std::string::npos) << log;
  EXPECT_NE(log.find(destroying), std::string::npos) << log;
  EXPECT_LT(log.find(running), log.find(destroying)) << log;
  ExpectOnlyKnownReports(log);
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

TEST_F(RobotRun, PlayRobotRunsTheGameFromItsMainMenuAndEndsEveryLevel) {
  Settings("autoTest = \"levelPlay\",");
  ProgramResult r = GameRun();
  ASSERT_FALSE(r.timedOut) << log;
  ASSERT_EQ(r.status, 0) << r.err;

  // The run reached the end screen and the main menu's Quit, so every level
  // ended: by completion, or the robot gave up and said so. Those it gave up
  // on come in chain order; the stars, the portraits and the cellar were
  // laid out for its taps and end by completion.
  const std::vector<std::string> played = Played();
  const std::vector<std::string> timedOut = LevelsLogged("krCAutoTestLevelPlayComponent::update", " level timed out");
  size_t at = 0;
  for (const std::string& level : timedOut) {
    while (at < played.size() && played[at] != level) ++at;
    EXPECT_LT(at, played.size()) << level << " timed out out of turn\n" << log;
  }
  for (const char* level : {"ins_cellar", "jtd_stars", "dif_portraits"})
    EXPECT_EQ(std::find(timedOut.begin(), timedOut.end(), level), timedOut.end()) << level << "\n" << log;

  EXPECT_NE(log.find(Banner("krCAutoTestLevelPlayComponent::krCAutoTestLevelPlayComponent",
                            "-------------------------------------", "Running krCAutoTestLevelPlayComponent")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(Banner("krCAutoTestLevelPlayComponent::~krCAutoTestLevelPlayComponent",
                            "----------------------------------------", "Destroying krCAutoTestLevelPlayComponent")),
            std::string::npos)
      << log;
  std::vector<std::string> known = kKnownReports;
  known.insert(known.end(), kForcedLockReports.begin(), kForcedLockReports.end());
  ExpectOnlyKnownReports(log, known);
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

}  // namespace
}  // namespace hog_game

// The two level robots over the whole level chain of the game folder in the
// real host: the load robot builds, fades in and skips every level in chain
// order; the play robot ends every level, by completion or by its time limit,
// with its timer restarted and its markers following the taps. The probe
// stands in for the main menu's New Game once the splash is gone and ends the
// run once the end screen is up.
#include <algorithm>
#include <set>

#include "tests/hog_e2e/game_folder_run.h"

namespace hog_game {
namespace {

// The whole chain at 20 s a level stays far below this.
constexpr int kRunLimitSeconds = 600;
constexpr int kPlayTimeLimitMs = 20000;

// The quoted value of a "key = "value"," line of a settings file; empty when absent.
std::string SettingGet(const fs::path& file, const std::string& key) {
  for (const std::string& line : LinesOf(ReadWholeFile(file))) {
    if (line.rfind(key + " ", 0) != 0 && line.rfind(key + "=", 0) != 0) continue;
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open != std::string::npos && close > open) return line.substr(open + 1, close - open - 1);
  }
  return std::string();
}

// "<name> <number>" -> number.
int MsOf(const std::string& heard) { return std::stoi(heard.substr(heard.rfind(' ') + 1)); }
std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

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
  // The run may take minutes: its own limit instead of the usual one.
  ProgramResult LongRun(const std::string& script) {
    data.Write("script.txt", script);
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                 {"DISPLAY=", "SDL_AUDIODRIVER=dummy"}, kRunLimitSeconds);
    dump = ReadWholeFile(work.path / "probe.txt");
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
  // Each level built up to "end", in order, with the time its fade-in
  // completed (-1: none before the next level was built).
  std::vector<std::pair<std::string, int>> BuiltAndFadedIn() const {
    std::vector<std::pair<std::string, int>> levels;
    for (const std::string& line : LinesOf(dump)) {
      if (!levels.empty() && levels.back().first == "end") break;
      if (line.rfind("built ", 0) == 0) levels.emplace_back(NameOf(line.substr(6)), -1);
      else if (line.rfind("heard FadeInComplete ", 0) == 0 && !levels.empty() && levels.back().second < 0)
        levels.back().second = MsOf(line);
    }
    return levels;
  }
  std::vector<std::string> Names(const std::vector<std::pair<std::string, int>>& levels) const {
    std::vector<std::string> names;
    for (const auto& level : levels) names.push_back(level.first);
    return names;
  }
};

// Reports that wait on the game's own screens: a level without listable
// items (the cellar's pick list stays empty), and the end level, which only
// its end screen leaves, skipped by the robot before that screen is pressed.
const std::vector<std::string> kKnownReports = {"ERROR(krCPickListGui::entityAddToList) ",
                                                "ERROR(krCHogLevel::nextLevelGo) "};

TEST_F(RobotRun, LevelLoadRobotSkipsTheChainAndRemovesItsProfile) {
  Settings("autoTest = \"levelLoad\",");
  // The probe stands in for the main menu's New Game once the splash is gone.
  ProgramResult r = Run("waitgone splashScreen\nnewgame\nwait ms 9000\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string banner = "LOG(krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent) -------------------------------------\r\n"
                             "LOG(krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent) Running krCAutoTestLevelLoadComponent\r\n"
                             "LOG(krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent) -------------------------------------\r\n";
  EXPECT_NE(log.find(banner), std::string::npos) << log;
  const size_t attic = log.find("LOG(krIAutoTestLevelUserInputComponent::update) attic  level skipped");
  const size_t library = log.find("LOG(krIAutoTestLevelUserInputComponent::update) library  level skipped");
  EXPECT_NE(attic, std::string::npos) << log;
  EXPECT_NE(library, std::string::npos) << log;
  EXPECT_LT(attic, library);
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

TEST_F(RobotRun, LevelPlayRobotShowsItsTimerAndMarkersAndGivesUpOnTheFirstLevel) {
  Settings("autoTest = \"levelPlay\",");
  ProgramResult r = Run("waitgone splashScreen\nnewgame\nwait ms 23500\ndump tree AppDisplay\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(log.find("LOG(krCAutoTestLevelPlayComponent::krCAutoTestLevelPlayComponent) Running krCAutoTestLevelPlayComponent"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("LOG(krCAutoTestLevelPlayComponent::update) attic level timed out"), std::string::npos) << log;
  const std::vector<std::string> tree = Dumped(dump, "tree");
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "  inventoryIcons/color1C_hit.png"), 20) << dump;
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "  timer"), 1) << dump;
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "  timerFade"), 1) << dump;
  EXPECT_NE(log.find("Destroying krCAutoTestLevelPlayComponent"), std::string::npos) << log;
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

TEST_F(RobotRun, LoadRobotBuildsFadesInAndSkipsEveryLevelOfTheChainInOrder) {
  Settings("autoTest = \"levelLoad\",");
  ProgramResult r = LongRun("listen FadeInComplete\nwaitgone splashScreen\nnewgame\nawaitbuilt end\nwait ms 1500\nquit\n");
  ASSERT_FALSE(r.timedOut) << dump;
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> chain = Chain();
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain.back(), "end");

  // The last level is its end screen, which the robot presses on like any
  // screen in the way, shown or not.
  const auto levels = BuiltAndFadedIn();
  EXPECT_EQ(Names(levels), chain) << dump;
  for (size_t i = 0; i + 1 < levels.size(); ++i)
    EXPECT_GE(levels[i].second, 0) << levels[i].first << " never faded in\n" << dump;

  // Each level skipped in chain order; the robot keeps skipping every 800 ms
  // while nothing stands in the way, so a level fading out may be skipped
  // again, but no level is skipped out of turn.
  std::vector<std::string> skipped;
  for (const std::string& line : Logged("krIAutoTestLevelUserInputComponent::update")) {
    const size_t at = line.find("  level skipped");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_EQ(at + 15, line.size()) << line;
    if (skipped.empty() || skipped.back() != line.substr(0, at)) skipped.push_back(line.substr(0, at));
  }
  // The end level may be pressed through by its end screen before a skip.
  std::vector<std::string> skippable(chain.begin(), chain.end() - 1);
  if (skipped.size() == chain.size()) skippable.push_back("end");
  EXPECT_EQ(skipped, skippable) << log;

  const std::string running = "LOG(krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent) -------------------------------------\r\n"
                              "LOG(krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent) Running krCAutoTestLevelLoadComponent\r\n"
                              "LOG(krCAutoTestLevelLoadComponent::krCAutoTestLevelLoadComponent) -------------------------------------\r\n";
  const std::string destroying = "LOG(krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent) ---------------------------------------\r\n"
                                 "LOG(krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent) Destroyin krCAutoTestLevelLoadComponent\r\n"
                                 "LOG(krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent) ---------------------------------------\r\n";
  EXPECT_NE(log.find(running), std::string::npos) << log;
  EXPECT_NE(log.find(destroying), std::string::npos) << log;
  EXPECT_LT(log.find(running), log.find(destroying)) << log;

  for (const std::string& line : LinesOf(log)) {
    if (line.rfind("ERROR(", 0) != 0) continue;
    const bool known = std::any_of(kKnownReports.begin(), kKnownReports.end(),
                                   [&](const std::string& report) { return line.rfind(report, 0) == 0; });
    EXPECT_TRUE(known) << line;
  }
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

TEST_F(RobotRun, PlayRobotEndsEveryLevelWithItsTimerRestartedAndItsMarkersFollowingTheTaps) {
  Settings("autoTest = \"levelPlay\",");
  ProgramResult r = LongRun(
      "watch FadeInComplete timer\nlisten LevelComplete\nwaitgone splashScreen\nnewgame\n"
      "await HogLevel\nwait ms 6000\ndump transform inventoryIcons/color1C_hit.png\n"
      "awaitbuilt end\nwait ms 1500\nquit\n");
  ASSERT_FALSE(r.timedOut) << dump;
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> chain = Chain();
  const auto levels = BuiltAndFadedIn();
  ASSERT_EQ(Names(levels), chain) << dump;

  // A level ends by completion when its LevelComplete comes before the robot
  // gives up; otherwise the robot logged that it timed out.
  std::vector<int> completions;
  for (const std::string& line : Dumped(dump, "heard"))
    if (line.rfind("LevelComplete ", 0) == 0) completions.push_back(MsOf(line));
  const std::vector<std::string> timedOut = Logged("krCAutoTestLevelPlayComponent::update");
  const std::set<std::string> mustComplete = {"ins_cellar", "jtd_stars", "dif_portraits"};
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    const auto& [level, fadedIn] = levels[i];
    SCOPED_TRACE(level);
    ASSERT_GE(fadedIn, 0) << dump;
    const auto first = std::find_if(completions.begin(), completions.end(), [&](int ms) { return ms > fadedIn; });
    ASSERT_NE(first, completions.end()) << dump;
    const bool completed = *first - fadedIn < kPlayTimeLimitMs;
    const bool gaveUp = std::find(timedOut.begin(), timedOut.end(), level + " level timed out") != timedOut.end();
    EXPECT_TRUE(completed || gaveUp) << dump << log;
    if (mustComplete.count(level)) {
      EXPECT_TRUE(completed) << *first - fadedIn << " ms\n" << dump;
    }
  }
  for (const std::string& line : timedOut) EXPECT_NE(line.find(" level timed out"), std::string::npos) << line;

  // The countdown starts again at 20 s with every level shown.
  const std::vector<std::string> watched = Dumped(dump, "watched");
  EXPECT_GE(watched.size(), levels.size() - 1) << dump;
  for (const std::string& line : watched) EXPECT_EQ(line.substr(line.rfind(' ') + 1), "0:20") << line;

  // Six seconds into the first level the first marker sits where a tap went.
  const std::vector<std::string> marker = Dumped(dump, "transform");
  ASSERT_EQ(marker.size(), 1u) << dump;
  EXPECT_NE(marker[0], "inventoryIcons/color1C_hit.png 100 100 0 0") << dump;

  EXPECT_NE(log.find("LOG(krCAutoTestLevelPlayComponent::krCAutoTestLevelPlayComponent) Running krCAutoTestLevelPlayComponent"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("LOG(krCAutoTestLevelPlayComponent::~krCAutoTestLevelPlayComponent) Destroying krCAutoTestLevelPlayComponent"),
            std::string::npos)
      << log;
  EXPECT_EQ(Global().find("mirbak"), std::string::npos) << Global();
}

}  // namespace
}  // namespace hog_game

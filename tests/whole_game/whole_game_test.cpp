// The whole game as a person plays it: a fresh copy of the game folder started
// through the launcher, headless, driven by the host's input script alone.
// The splash screen gives way to the main menu, a new player "Ann" plays the
// attic to its end without a hint (hawkEye, the round score), continues to
// the map and its first-visit pop-up into the stars, buys a hint pack in the
// shop from the pause menu, sees it on the HUD's bought-hint button and
// hawkEye in colour on the achievements screen, and leaves through the main
// menu's Quit. The user file keeps it all; a second start greets Ann and
// continues where she stopped.
//
// The script is followed as it grows: the test looks at the screen before
// each step as a person would, and presses on once what it needs shows, so a
// busy machine only makes the run longer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "players_path.h"
#include "script_hand.h"
#include "tests/platform/png_reader.h"
#include "tests/support/run_program.h"
#include "whole_game_path.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace whole_game;

namespace {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kOutput = fs::path(VKT_BINARY_DIR) / "test-output" / "whole_game_headless";

// An input script built step by step: every line a frame later than the one
// before, clock waits followed by a few frames so that a scene still loading
// holds what comes next.
struct Script {
  std::string text;
  int frame = 10;
  Script& Line(const std::string& event) {
    text += std::to_string(frame) + " " + event + "\n";
    frame += 2;
    return *this;
  }
  Script& Frames(int n) { return Line("wait-frames " + std::to_string(n)); }
  Script& Wait(int ms) { return Line("wait " + std::to_string(ms)).Frames(3); }
  Script& Snapshot(const std::string& name) { return Line("snapshot ram://" + name + ".png"); }
};

struct WholeGame : ::testing::Test {
  vkt_test::TempFolder data{"whole-game"};
  vkt_test::TempFolder work{"whole-game-work"};

  void SetUp() override {
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    if (HasFailure()) KeepLooks(work.path, kOutput);
  }
  // The launcher, as a person starts it, from its own folder, playing a whole script.
  vkt_test::ProgramResult Launch(const std::string& script) {
    data.Write("input.txt", script);
    return vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path,
                                {"DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                 "EGL_PLATFORM=surfaceless"},
                                600);
  }
  std::string Work(const char* file) const { return vkt_test::ReadWholeFile(work.path / file); }
  std::string UserValue(const std::string& key) const { return whole_game::UserValue(Work("user0.txt"), key); }
};

// The last look's pixel as 0xRRGGBB, or 0xffffffff when there was none.
uint32_t Seen(const Picture& screen, At at) {
  return screen.width == 1024 && screen.height == 768 ? Rgb(screen, at.x, at.y) : 0xffffffffu;
}

// Looks until the screen shows `colour` at `at`, for at most `looks` looks
// half a second apart; the last look stays in `screen`.
bool ShowsColour(Hand& hand, Picture* screen, At at, uint32_t colour, int looks = 60) {
  for (int look = 0; look < looks; ++look) {
    if (look > 0) hand.Pause(500);
    if (!hand.Look(screen)) *screen = {};
    if (Near(Seen(*screen, at), colour)) return true;
  }
  return false;
}

TEST_F(WholeGame, AnnPlaysTheAtticBuysHintsSeesHawkEyeQuitsAndIsGreetedNextTime) {
  HeadlessGame game(data.path, work.path);
  game.Start(600);
  {
    ScriptHand hand(game);
    PlayersPath path(hand, data.path);
    // The new player, a player of the Challenge (no tutorial), into the attic.
    ASSERT_TRUE(path.NewPlayer());
    // The attic to its end without a hint; the round score after
    // congratulations and hawkEye's pop-up; the map; its pop-up into the stars.
    path.AtticLines();
    ASSERT_TRUE(path.AtticFound({})) << "the attic did not end";
    ASSERT_TRUE(path.OnTo("map", kRoundScoreContinue));
    ASSERT_TRUE(path.Map());
    // The shop from the pause menu: the hint pack bought, and its button on the HUD.
    Picture screen;
    hand.Pause(2000);
    hand.Tap(kHudMenu);
    hand.Pause(800);
    hand.Tap(kPauseShop);
    EXPECT_TRUE(ShowsColour(hand, &screen, kShopIcon, kHintPackIcon)) << std::hex << Seen(screen, kShopIcon);
    hand.Tap(kShopFirstItem);
    hand.Pause(800);
    hand.Tap(kShopBuy);
    hand.Pause(800);
    hand.Tap(kShopBack);
    hand.Pause(600);
    hand.Tap(kPauseBack);
    EXPECT_TRUE(ShowsColour(hand, &screen, kBoughtHint, kBoughtHintShown))
        << std::hex << Seen(screen, kBoughtHint);
    // The achievements from the pause menu, hawkEye in colour.
    hand.Tap(kHudMenu);
    hand.Pause(800);
    hand.Tap(kPauseAwards);
    EXPECT_TRUE(ShowsColour(hand, &screen, kHawkEyeIcon, kHawkEye)) << std::hex << Seen(screen, kHawkEyeIcon);
    hand.Tap(kAwardsOk);
    hand.Pause(600);
    // The pause menu's Quit to the main menu, whose Quit ends the game.
    hand.Tap(kPauseQuit);
    ASSERT_TRUE(ShowsColour(hand, &screen, kMenuButtonSample, kMenuButton))
        << std::hex << Seen(screen, kMenuButtonSample);
    hand.Pause(1500);
    hand.Tap(kMenuQuit);
    EXPECT_TRUE(game.EndsWithin(60s)) << "the main menu's Quit did not end the game";
  }
  const vkt_test::ProgramResult& first = game.End();
  ASSERT_FALSE(first.timedOut) << Work("log.txt");
  EXPECT_EQ(first.status, 0);

  const std::string global = Work("global.txt");
  EXPECT_NE(global.find("profilename0 = \"Ann\""), std::string::npos) << global;
  // The attic pays a coin trail of 10 for each of its six items and 100 for
  // a level without a hint; the hint pack costs 30.
  EXPECT_EQ(UserValue("currency"), "130") << Work("user0.txt");
  EXPECT_EQ(UserValue("hintcount"), "3");
  EXPECT_EQ(UserValue("achievement"), "hawkEye;");
  EXPECT_NE(UserValue("levdat:attic"), "absent");
  const std::string level = UserValue("currlev");
  EXPECT_EQ(level, "jtd_stars");
  const std::string log = Work("log.txt");
  for (const char* screen : {"ERROR(krCInGameShop", "ERROR(krCAchievement", "ERROR(krCMainMenu", "ERROR(krCNewPlayer"})
    EXPECT_EQ(log.find(screen), std::string::npos) << log;

  // The second start, with the probe beside the game to read the menu: Ann
  // is greeted, Continue is offered without New Game, and a tap on it goes
  // back into her level with her purse, hints and achievement as they were.
  const std::string before = Work("user0.txt");
  fs::copy_file(kBin / "hog_probe.q86", data.path / "yulmarra5Deploy.q86", fs::copy_options::overwrite_existing);
  std::ofstream(data.path / "app.kcf", std::ios::app) << "\n[hogprobe]\nscript = probe.txt\n";
  data.Write("probe.txt", "await MainMenuGui shown\nwait frames 2\ndump gui MainMenuWelcomeMessage\n"
                          "dump gui MainMenuContinueButton\ndump gui MainMenuNewGameButton\nawaitbuilt " +
                              level + "\nwait frames 5\ndump scene\nquit\n");
  game.Start(600);
  {
    ScriptHand hand(game);
    Picture screen;
    ASSERT_TRUE(ShowsColour(hand, &screen, kMenuButtonSample, kMenuButton))
        << std::hex << Seen(screen, kMenuButtonSample);
    hand.Pause(1000);
    hand.Tap(kMenuContinue);
    // The probe ends the run once the level is built.
    EXPECT_TRUE(game.EndsWithin(120s)) << "Continue did not lead into " << level;
  }
  const vkt_test::ProgramResult& second = game.End();
  ASSERT_FALSE(second.timedOut) << Work("log.txt");
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("gui MainMenuWelcomeMessage 1 0,-190 Welcome, Ann!\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("gui MainMenuContinueButton 1 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("gui MainMenuNewGameButton 0 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("built " + level + " "), std::string::npos) << dump;
  for (const char* key : {"currency", "hintcount", "achievement", "currlev"})
    EXPECT_NE(before.find(std::string(key) + " = \"" + UserValue(key) + "\""), std::string::npos) << key;
  EXPECT_EQ(UserValue("currency"), "130");
}

// The game's main font missing or damaged: a person is told once, by the
// file's name (headless, on stderr), the texts show nothing, and the game
// runs on through the splash screen and the main menu until it is closed.
TEST_F(WholeGame, AMissingOrDamagedMainFontIsToldOnceAndTheGameRunsOnUntilClosed) {
  const std::string font = vkt_test::ReadWholeFile(kGameFolder / "fonts" / "dejavusans.ttf");
  ASSERT_GT(font.size(), 100000u);
  std::ofstream(data.path / "vkt.kcf", std::ios::app) << "\n[vkt]\nWinHeadless = 1\nInputScript = \"rom://input.txt\"\n";
  const struct {
    const char* what;
    const char* told;
  } cases[] = {{"missing", "Cannot open the TrueType font fonts/dejavusans.ttf"},
               {"damaged", "The TrueType font fonts/dejavusans.ttf cannot be read"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "missing")
      fs::remove(data.path / "fonts" / "dejavusans.ttf");
    else
      data.Write("fonts/dejavusans.ttf", font.substr(0, 5000));
    fs::remove(work.path / "menu.png");
    const auto start = std::chrono::steady_clock::now();
    const vkt_test::ProgramResult r = Launch(Script().Wait(6000).Snapshot("menu").Wait(1000).Line("close").text);
    const auto ran = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(ran, std::chrono::seconds(7));
    EXPECT_TRUE(fs::exists(work.path / "menu.png"));
    EXPECT_EQ(vkt_test::Occurrences(r.err, "An Error Has Occurred"), 1) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_NE(Work("log.txt").find("its texts show nothing"), std::string::npos);
  }
}

}  // namespace

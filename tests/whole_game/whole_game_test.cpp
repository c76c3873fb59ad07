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
// Taps are frame waits and clock waits around each press, so that a machine
// busy loading a scene (which presents no frames) holds the script with it;
// snapshots show what the taps before them did.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/png_reader.h"
#include "tests/support/run_program.h"
#include "whole_game_path.h"

namespace fs = std::filesystem;

using namespace whole_game;

namespace {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";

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
  Script& Tap(At at) {
    const std::string xy = std::to_string(at.x) + " " + std::to_string(at.y);
    return Line("pointer-move " + xy).Frames(2).Line("pointer-down 1 " + xy).Line("wait 60").Frames(3)
        .Line("pointer-up 1 " + xy).Frames(2);
  }
  Script& Snapshot(const std::string& name) { return Line("snapshot ram://" + name + ".png"); }
};

std::string FirstRun() {
  Script s;
  // The splash screen, then the main menu with the new-player window over it.
  s.Wait(6000).Line("char Ann").Wait(100).Tap(kChallenge).Tap(kNewPlayerOk);
  // The attic fades in and opens with three lines of conversation.
  s.Wait(4000);
  for (int i = 0; i < 3; ++i) s.Tap(kConversation).Wait(600);
  for (int round = 0; round < 5; ++round) {
    for (At item : kAtticItems) s.Tap(item);
    s.Wait(300).Tap(kChest).Wait(1500);
    for (At item : kCloseUpItems) s.Tap(item);
    s.Wait(2500).Tap(kOutsideCloseUp).Wait(1000);
  }
  // Congratulations, hawkEye's pop-up (3.5 s), the round score.
  s.Wait(4000).Snapshot("score").Tap(kRoundScoreContinue);
  // The pop-up's Continue is pressed twice: on a busy machine the first may
  // come before the pop-up; the second then falls on the stars' empty sky.
  s.Wait(3000).Snapshot("map").Tap(kMapContinue).Wait(3000).Snapshot("firstvisit").Tap(kFirstVisitContinue);
  s.Wait(2000).Tap(kFirstVisitContinue);
  s.Wait(3000).Snapshot("stars").Tap(kHudMenu).Wait(800).Tap(kPauseShop).Wait(1200).Snapshot("shop");
  s.Tap(kShopFirstItem).Wait(800).Tap(kShopBuy).Wait(800).Tap(kShopBack).Wait(600).Tap(kPauseBack).Wait(800);
  s.Snapshot("hud");
  s.Tap(kHudMenu).Wait(800).Tap(kPauseAwards).Wait(1200).Snapshot("awards").Tap(kAwardsOk).Wait(600);
  s.Tap(kPauseQuit).Wait(3000).Snapshot("menu").Wait(1500).Tap(kMenuQuit);
  // Only if Quit was missed, a minute later: the window's close button.
  s.Wait(60000).Line("close");
  return s.text;
}

struct WholeGame : ::testing::Test {
  vkt_test::TempFolder data{"whole-game"};
  vkt_test::TempFolder work{"whole-game-work"};

  void SetUp() override {
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(data.path / "vkt.kcf", std::ios::app) << "\n[vkt]\nWinHeadless = 1\nInputScript = \"rom://input.txt\"\n";
  }
  // The launcher, as a person starts it, from its own folder.
  vkt_test::ProgramResult Launch(const std::string& script) {
    data.Write("input.txt", script);
    return vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path,
                                {"DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                 "EGL_PLATFORM=surfaceless"},
                                600);
  }
  std::string Work(const char* file) const { return vkt_test::ReadWholeFile(work.path / file); }
  std::string UserValue(const std::string& key) const { return whole_game::UserValue(Work("user0.txt"), key); }
  // The snapshot's pixel as 0xRRGGBB, or 0xffffffff when it cannot be read.
  uint32_t Pixel(const std::string& name, At at) const {
    vkt::test::PngImage image;
    if (!vkt::test::PngReadFile((work.path / (name + ".png")).string(), &image).empty()) return 0xffffffffu;
    const uint8_t* p = image.Pixel(at.x, at.y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

TEST_F(WholeGame, AnnPlaysTheAtticBuysHintsSeesHawkEyeQuitsAndIsGreetedNextTime) {
  vkt_test::ProgramResult first = Launch(FirstRun());
  const auto ended = fs::file_time_type::clock::now();
  ASSERT_FALSE(first.timedOut) << Work("log.txt");
  EXPECT_EQ(first.status, 0);
  // The main menu's Quit ended the run, not the close a minute later.
  ASSERT_TRUE(fs::exists(work.path / "menu.png"));
  EXPECT_LT(ended - fs::last_write_time(work.path / "menu.png"), std::chrono::seconds(40));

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

  EXPECT_TRUE(Near(Pixel("shop", kShopIcon), kHintPackIcon)) << std::hex << Pixel("shop", kShopIcon);
  EXPECT_TRUE(Near(Pixel("hud", kBoughtHint), kBoughtHintShown)) << std::hex << Pixel("hud", kBoughtHint);
  EXPECT_TRUE(Near(Pixel("awards", kHawkEyeIcon), kHawkEye)) << std::hex << Pixel("awards", kHawkEyeIcon);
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
  vkt_test::ProgramResult second = Launch(Script().Wait(6000).Tap(kMenuContinue).Wait(60000).Line("close").text);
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

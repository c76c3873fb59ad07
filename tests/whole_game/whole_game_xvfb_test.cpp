// The whole game on a real X11 window: the launcher started under an Xvfb of
// the canvas's size, xdotool clicking and typing the path a person takes
// (the same as the headless run's), the main menu and the shop read from the
// X screen and kept as PNG files in the build's test output, and the run ended
// through the main menu's Quit with the user file as the headless run leaves it.
// Skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/png_writer.h"
#include "tests/support/frame_trace.h"
#include "tests/support/run_program.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"
#include "players_path.h"
#include "whole_game_path.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace whole_game;

namespace {

const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kOutput = fs::path(VKT_BINARY_DIR) / "test-output" / "whole_game";
// The attic's round window, clear of every item, once the attic shows.
constexpr At kAtticGlass{540, 120};
constexpr uint32_t kGlass = 0x8ab0d0;
// The pause menu's panel left of its title.
constexpr At kPauseTitleSample{300, 184};
constexpr uint32_t kPausePanel = 0x28344f;

struct WholeGameXvfb : ::testing::Test {
  vkt_test::TempFolder data{"whole-game-x11"};
  vkt_test::TempFolder work{"whole-game-x11-work"};
  std::unique_ptr<vkt_test::XvfbServer> server;
  std::unique_ptr<vkt_test::X11Screen> x11;
  std::thread runner;
  std::atomic<bool> hostEnded{false};
  vkt_test::ProgramResult host;
  // The game's frames, which its time goes by.
  vkt_test::FrameTrace frames{work.path / "frames.trace"};

  // The X screen's size, as Xvfb takes it: the canvas's own unless a case says.
  virtual const char* ScreenMode() const { return "1024x768x24"; }
  void SetUp() override {
    if (!vkt_test::OnPath("Xvfb") || !vkt_test::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    server = std::make_unique<vkt_test::XvfbServer>(ScreenMode());
    ASSERT_TRUE(server->Ready()) << "Xvfb did not report its display";
    x11 = std::make_unique<vkt_test::X11Screen>(server->Display());
    ASSERT_TRUE(x11->Open());
  }
  // The launcher started on its own thread, as a person starts it; the
  // game's window once it is viewable and focused, or 0.
  unsigned long Launch(int timeoutSeconds) {
    runner = std::thread([this, timeoutSeconds] {
      host = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path,
                                  {"DISPLAY=" + server->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                   "EGL_PLATFORM", frames.Environment()},
                                  timeoutSeconds);
      hostEnded = true;
    });
    unsigned long window = 0;
    vkt_test::X11Geometry seen;
    if (!vkt_test::X11Screen::Eventually(
            [&] {
              window = x11->FindTopLevel("Yulmarra");
              return window != 0 && x11->Geometry(window, &seen) && seen.viewable;
            },
            60s))
      return 0;
    Xdotool({"windowfocus", "--sync", std::to_string(window)});
    return window;
  }
  // Launch with Ann's saved game at `level`, 130 coins and 3 hints, and any
  // `options` of her own (lines of her user file).
  unsigned long LaunchSavedAt(const std::string& level, int timeoutSeconds, const std::string& options = "") {
    data.Write("global.txt", "numprofiles = \"1\",\r\ncurrprofile = \"0\",\r\nprofilename0 = \"Ann\",\r\n"
                             "profilefilename0 = \"user0.txt\",\r\n");
    data.Write("user0.txt", "currlev = \"" + level + "\",\r\ncurrency = \"130\",\r\nhintcount = \"3\",\r\n" +
                              options);
    for (const char* file : {"global.txt", "user0.txt"}) fs::copy_file(data.path / file, work.path / file);
    return Launch(timeoutSeconds);
  }
  // Ann's saved game at `level` continued as a person continues it: the
  // launcher started, its main menu awaited, and Continue clicked until the
  // level's picture shows (a click that came while the menu was still busy
  // is made again). The game's window, or 0 with the failure told.
  unsigned long ContinueAt(const std::string& level, int timeoutSeconds);
  // Escape, the back key, ends the game; a window that stays is closed.
  void EndWithTheBackKey(unsigned long window) {
    Xdotool({"key", "Escape"});
    if (!vkt_test::X11Screen::Eventually([&] { return x11->FindTopLevel("Yulmarra") == 0; }, 30s))
      Xdotool({"windowclose", std::to_string(window)});
    runner.join();
  }
  void TearDown() override {
    if (runner.joinable()) runner.join();
    x11.reset();
    server.reset();
  }
  void Xdotool(const std::vector<std::string>& arguments) { server->Xdotool(arguments, work.path); }
  // Lets the game run for `time` of its own, which on a busy machine falls
  // behind the clock. A game that has ended, or drawn nothing for half a
  // minute, is not waited for.
  void Settle(std::chrono::milliseconds time) {
    frames.WaitGameMs(uint64_t(time.count()), 30s, [this] { return !hostEnded; });
  }
  // A click as a person makes it, the pointer moved there first.
  void Click(At at, std::chrono::milliseconds after = 400ms) {
    Xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)});
    Settle(100ms);
    Xdotool({"click", "1"});
    Settle(after);
  }
  uint32_t Pixel(At at) {
    uint8_t rgb[3] = {0, 0, 0};
    if (!x11->ScreenPixel(at.x, at.y, rgb)) return 0xffffffffu;
    return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  bool Shows(At at, uint32_t colour, std::chrono::milliseconds limit) {
    return vkt_test::X11Screen::Eventually([&] { return Near(Pixel(at), colour); }, limit);
  }
  // The whole screen as a PNG in the test output; false when it cannot be had.
  bool KeepScreen(const std::string& name) {
    std::vector<uint8_t> rgba;
    if (!x11->ScreenRgba(0, 0, 1024, 768, &rgba)) return false;
    std::error_code ignored;
    fs::create_directories(kOutput, ignored);
    std::string error;
    return vkt::platform::PngWriteRgba((kOutput / (name + ".png")).string(), 1024, 768, rgba.data(), &error);
  }
  std::string User() const { return vkt_test::ReadWholeFile(work.path / "user0.txt"); }
};

TEST_F(WholeGameXvfb, XdotoolPlaysThePathOnARealWindowAndQuitsThroughTheMenu) {
  const unsigned long window = Launch(600);
  ASSERT_NE(window, 0u);
  // The splash screen gives way to the main menu and its new-player window,
  // whose name field has a gold edge; on a busy machine that takes a while.
  ASSERT_TRUE(Shows(kNameFieldEdge, kFieldGold, 90s)) << std::hex << Pixel(kNameFieldEdge);
  Settle(1s);
  Xdotool({"type", "--delay", "150", "Ann"});
  Settle(500ms);
  Click(kChallenge);
  EXPECT_TRUE(KeepScreen("newplayer"));
  Click(kNewPlayerOk);
  ASSERT_TRUE(Shows(kAtticGlass, kGlass, 90s)) << std::hex << Pixel(kAtticGlass);
  Settle(1500ms);
  for (int i = 0; i < 3; ++i) Click(kConversation, 800ms);
  for (int round = 0; round < 5; ++round) {
    for (At item : kAtticItems) Click(item, 150ms);
    Click(kChest, 1800ms);
    for (At item : kCloseUpItems) Click(item, 150ms);
    Settle(2500ms);
    Click(kOutsideCloseUp, 1000ms);
  }
  // Congratulations, hawkEye's pop-up, the round score; the map; its pop-up.
  Settle(6s);
  EXPECT_TRUE(KeepScreen("roundscore"));
  Click(kRoundScoreContinue, 6s);
  Click(kMapContinue, 3s);
  // Pressed twice, as in the headless run: the second falls on empty sky.
  Click(kFirstVisitContinue, 2s);
  Click(kFirstVisitContinue, 6s);
  Click(kHudMenu, 1s);
  EXPECT_TRUE(KeepScreen("pause"));
  Click(kPauseShop);
  const bool shop = Shows(kShopIcon, kHintPackIcon, 20s);
  EXPECT_TRUE(shop) << std::hex << Pixel(kShopIcon);
  EXPECT_TRUE(KeepScreen("shop"));
  Click(kShopFirstItem, 1s);
  Click(kShopBuy, 1s);
  Click(kShopBack, 800ms);
  Click(kPauseBack, 1s);
  EXPECT_TRUE(Shows(kBoughtHint, kBoughtHintShown, 10s)) << std::hex << Pixel(kBoughtHint);
  // The achievements screen from the pause menu, hawkEye in colour. A click
  // that came while the window was still busy is made again: over an open
  // pause menu the HUD's button is not reached, over the screen nothing is.
  bool awards = false;
  for (int attempt = 0; attempt < 3 && !awards; ++attempt) {
    Click(kHudMenu, 1500ms);
    Click(kPauseAwards);
    awards = Shows(kHawkEyeIcon, kHawkEye, 15s);
  }
  EXPECT_TRUE(awards) << std::hex << Pixel(kHawkEyeIcon);
  EXPECT_TRUE(KeepScreen("achievements"));
  Click(kAwardsOk, 1500ms);
  bool menu = false;
  for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
    Click(kPauseQuit);
    menu = Shows(kMenuButtonSample, kMenuButton, 25s);
  }
  EXPECT_TRUE(menu) << std::hex << Pixel(kMenuButtonSample);
  EXPECT_TRUE(KeepScreen("mainmenu"));
  Settle(1s);
  bool gone = false;
  for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
    Click(kMenuQuit, 0ms);
    gone = vkt_test::X11Screen::Eventually([&] { return x11->FindTopLevel("Yulmarra") == 0; }, 20s);
  }

  runner.join();
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  // The main menu's Quit ended the game: the window is gone.
  EXPECT_TRUE(gone);
  const std::string user = User();
  EXPECT_EQ(UserValue(user, "currency"), "130") << user;
  EXPECT_EQ(UserValue(user, "hintcount"), "3");
  EXPECT_EQ(UserValue(user, "achievement"), "hawkEye;");
  EXPECT_NE(UserValue(user, "levdat:attic"), "absent");
  EXPECT_EQ(UserValue(user, "currlev"), "jtd_stars");
}

// A player who has reached the library continues there from the main menu:
// the library's HUD is kept as a picture, and its menu button opens the
// pause menu; Escape, the back key, ends the game.
TEST_F(WholeGameXvfb, APlayerContinuesInTheLibraryWhoseHudOpensThePauseMenu) {
  const unsigned long window = ContinueAt("library", 300);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Shows(kBoughtHint, kBoughtHintShown, 60s)) << std::hex << Pixel(kBoughtHint);
  Settle(1s);
  EXPECT_TRUE(KeepScreen("library"));
  bool paused = false;
  for (int attempt = 0; attempt < 3 && !paused; ++attempt) {
    Click(kHudMenu, 0ms);
    paused = Shows(kPauseTitleSample, kPausePanel, 10s);
  }
  EXPECT_TRUE(paused) << std::hex << Pixel(kPauseTitleSample);
  Click(kPauseBack, 1s);
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(vkt_test::X11Screen::Eventually([&] { return x11->FindTopLevel("Yulmarra") == 0; }, 30s));
  runner.join();
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_NE(UserValue(User(), "levdat:library"), "absent");
}

// The player's path of the headless run on the real window, from the new
// player through the attic (its hint drawn), the map and the stars to the
// library's end, its keys dragged onto their locks: xdotool's clicks, drags
// and typing, the X screen looked at.
class XdotoolHand : public Hand {
 public:
  explicit XdotoolHand(WholeGameXvfb& run) : run_(run) {}
  void Tap(At at) override { run_.Click(at, 150ms); }
  void Drag(At from, At to) override {
    run_.Xdotool({"mousemove", "--sync", std::to_string(from.x), std::to_string(from.y)});
    run_.Settle(100ms);
    run_.Xdotool({"mousedown", "1"});
    run_.Settle(150ms);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
      run_.Xdotool({"mousemove", "--sync", std::to_string(from.x + (to.x - from.x) * step / kSteps),
                    std::to_string(from.y + (to.y - from.y) * step / kSteps)});
      run_.Settle(50ms);
    }
    run_.Settle(100ms);
    run_.Xdotool({"mouseup", "1"});
    run_.Settle(200ms);
  }
  void Type(const std::string& text) override { run_.Xdotool({"type", "--delay", "150", text}); }
  void Pause(int ms) override { run_.Settle(std::chrono::milliseconds(ms)); }
  bool Look(Picture* screen) override {
    screen->width = 1024;
    screen->height = 768;
    return run_.x11->ScreenRgba(0, 0, 1024, 768, &screen->rgba);
  }

 private:
  WholeGameXvfb& run_;
};

unsigned long WholeGameXvfb::ContinueAt(const std::string& level, int timeoutSeconds) {
  const unsigned long window = LaunchSavedAt(level, timeoutSeconds);
  if (window == 0) {
    ADD_FAILURE() << "the game's window did not show";
    return 0;
  }
  if (!Shows(kMenuButtonSample, kMenuButton, 90s)) {
    ADD_FAILURE() << "the main menu did not show: " << std::hex << Pixel(kMenuButtonSample);
    return 0;
  }
  Settle(1s);
  XdotoolHand hand(*this);
  PlayersPath path(hand, data.path);
  for (int attempt = 0; attempt < 3; ++attempt) {
    Click(kMenuContinue, 2s);
    if (path.Shows(level, 30)) return window;
  }
  ADD_FAILURE() << "the main menu's Continue did not lead to " << level;
  return 0;
}

// The game's log as the run left it.
std::string RunLog(const WholeGameXvfb& run) { return vkt_test::ReadWholeFile(run.work.path / "log.txt"); }

// Where the pointer was told last before a click the window hears with no
// motion to its place.
struct Resting {
  const char* name;
  At at;
};

void PrintTo(const Resting& resting, std::ostream* out) { *out << resting.name; }

class WholeGameClickWithoutAMotion : public WholeGameXvfb, public ::testing::WithParamInterface<Resting> {};

// A click the window hears with no motion to its place before it lands
// where the X server says it was made, not where the last motion was: with
// the pointer told last at the window's corner, or on the menu's Options,
// which it lit, the main menu's Continue pressed and released so leads into
// the attic at the first click, and the button it left gives up its hover
// with no second priority listener.
TEST_P(WholeGameClickWithoutAMotion, AClickWithoutAMotionToItsPlaceLandsWhereItWasMade) {
  const unsigned long window = LaunchSavedAt("attic", 300);
  ASSERT_NE(window, 0u) << "the game's window did not show";
  ASSERT_TRUE(Shows(kMenuButtonSample, kMenuButton, 90s)) << std::hex << Pixel(kMenuButtonSample);
  Settle(1s);
  Xdotool({"mousemove", "--sync", std::to_string(GetParam().at.x), std::to_string(GetParam().at.y)});
  Settle(300ms);
  XdotoolHand hand(*this);
  PlayersPath path(hand, data.path);
  // One click: the menu shows whole and has had a second of its own, so a
  // click lost is a fault, not a click made too early.
  ASSERT_TRUE(x11->ButtonSend(window, 1, true, kMenuContinue.x, kMenuContinue.y));
  Settle(150ms);
  ASSERT_TRUE(x11->ButtonSend(window, 1, false, kMenuContinue.x, kMenuContinue.y));
  Settle(2s);
  EXPECT_TRUE(path.Shows("attic", 30)) << "the main menu's Continue did not lead into the attic";
  EndWithTheBackKey(window);
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_EQ(RunLog(*this).find("ASSERT failure"), std::string::npos) << RunLog(*this);
}

INSTANTIATE_TEST_SUITE_P(Pointer, WholeGameClickWithoutAMotion,
                         ::testing::Values(Resting{"AtTheCorner", {8, 8}}, Resting{"OnALitButton", {512, 404}}),
                         [](const ::testing::TestParamInfo<Resting>& info) { return std::string(info.param.name); });

TEST_F(WholeGameXvfb, XdotoolPlaysThePlayersPathThroughTheLibrary) {
  const unsigned long window = Launch(1500);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(Shows(kNameFieldEdge, kFieldGold, 90s)) << std::hex << Pixel(kNameFieldEdge);
  XdotoolHand hand(*this);
  PlayersPath path(hand, data.path);
  const bool played = path.NewPlayer() && path.Play(0, 3) && path.Shows("library");
  std::string reached;
  for (const std::string& level : path.reached) reached += level + " ";
  EXPECT_TRUE(played) << "reached " << reached;
  EXPECT_TRUE(KeepScreen(played ? "library-reached" : "stopped"));
  EXPECT_GT(path.freeHintSparkles, 150);
  // The library played on: its keys dragged onto their locks open them, and
  // the level ends with its round score.
  const bool library = played && path.Library();
  EXPECT_TRUE(library);
  EXPECT_TRUE(KeepScreen(library ? "library-ended" : "library-stopped"));
  EndWithTheBackKey(window);
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  // The finished library hands the player on to the next level.
  EXPECT_EQ(UserValue(User(), "currlev"), "rot_gears") << User();
  EXPECT_NE(UserValue(User(), "levdat:jtd_stars"), "absent");
  EXPECT_NE(UserValue(User(), "levdat:library"), "absent");
}

// A player who has reached the harbour continues there from the main menu
// and plays on to the end screen: the jigsaw's pieces found on the X screen,
// dragged home by xdotool from where they lie and turned upright by taps,
// then the cards and the cellar's locks; past the end screen, the main
// menu's Continue and the map after the end.
TEST_F(WholeGameXvfb, XdotoolPlaysFromTheHarbourToTheEndScreen) {
  const unsigned long window = ContinueAt("jig_harbour", 1200);
  ASSERT_NE(window, 0u);
  XdotoolHand hand(*this);
  PlayersPath path(hand, data.path);
  const bool played = path.Play(8, 11);
  std::string reached;
  for (const std::string& level : path.reached) reached += level + " ";
  EXPECT_TRUE(played) << "reached " << reached;
  EXPECT_TRUE(KeepScreen(played ? "end-screen" : "end-stopped"));
  // Past the end screen, the main menu's Continue leads to the map with
  // nothing left to continue into.
  const bool after = played && path.AfterTheEnd();
  EXPECT_TRUE(after);
  EXPECT_TRUE(KeepScreen(after ? "map-after-the-end" : "after-the-end-stopped"));
  EndWithTheBackKey(window);
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  const std::string user = User();
  EXPECT_EQ(UserValue(user, "currlev"), "map") << user;
  EXPECT_EQ(UserValue(user, "maplev"), "noMoreLevels") << user;
  for (const char* level : {"jig_harbour", "prs_cards", "ins_cellar"})
    EXPECT_NE(UserValue(user, std::string("levdat:") + level), "absent") << level << "\n" << user;
}

// A player at the cards, continued there from the main menu, the level given
// a moment of its own: the game's window, the hand and the path.
struct WholeGameAtTheCards : WholeGameXvfb {
  void SetUp() override {
    WholeGameXvfb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    window = ContinueAt("prs_cards", 300);
    ASSERT_NE(window, 0u);
    Settle(2s);
  }
  unsigned long window = 0;
  XdotoolHand hand{*this};
  PlayersPath path{hand, data.path};
};

// The colour at the middle of a picture of the cards' level: a card's face
// or back, which its middle tells apart.
uint32_t CardCentre(const PlayersPath& path, const std::string& picture) {
  const Picture p = path.LevelPicture("prs_cards", picture);
  return p.rgba.empty() ? 0u : Rgb(p, p.width / 2, p.height / 2);
}

// A player at the cards turns two that do not match on the real window:
// xdotool's clicks, the X screen read as the game draws it. Both faces show
// together after the second click (read in one request, so that no frame
// falls between the two cards), and then both cards turn face down.
TEST_F(WholeGameAtTheCards, XdotoolTurnsAWrongPairWhoseFacesShowBeforeTheyTurnDown) {
  // Cards 1 and 2 side by side in the top row; their centres tell the face
  // from the back.
  const At one = path.Where("prs_cards", "PRS-card1a.png"), two = path.Where("prs_cards", "PRS-card2a.png");
  ASSERT_EQ(one.y, two.y);
  const uint32_t faces[2] = {CardCentre(path, "face-1a.png"), CardCentre(path, "face-2a.png")};
  const uint32_t backs[2] = {CardCentre(path, "prs-card1a.png"), CardCentre(path, "prs-card2a.png")};
  std::string seen;
  auto both = [&](const uint32_t (&colours)[2]) {
    std::vector<uint8_t> row;
    if (!x11->ScreenRgba(one.x, one.y, two.x - one.x + 1, 1, &row)) return false;
    const uint8_t* right = row.data() + row.size() - 4;
    const uint32_t left = uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
    const uint32_t other = uint32_t(right[0]) << 16 | uint32_t(right[1]) << 8 | right[2];
    std::ostringstream text;
    text << std::hex << left << " " << other;
    seen = text.str();
    return Near(left, colours[0]) && Near(other, colours[1]);
  };
  EXPECT_TRUE(both(backs)) << seen;
  Click(one, 600ms);
  Click(two, 0ms);
  EXPECT_TRUE(vkt_test::X11Screen::Eventually([&] { return both(faces); }, 20s)) << seen;
  EXPECT_TRUE(KeepScreen("wrong-pair"));
  // The pair shows for two seconds of the game's time, blinking; then both
  // are face down for good.
  Settle(4s);
  EXPECT_TRUE(vkt_test::X11Screen::Eventually([&] { return both(backs); }, 30s)) << seen;
  EndWithTheBackKey(window);
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
}

// A player at the cards turns every pair by quick clicks, each made by one
// xdotool command that moves the pointer and clicks, so that the game may
// hear the press with no motion to its place: the first card's from the
// free hint button, which the pointer lit resting on it, the second's from
// a place where nothing is. Every card turns, and the log holds no assert.
TEST_F(WholeGameAtTheCards, QuickClicksFromTheLitHintButtonTurnEveryCard) {
  std::string unturned;
  for (const char* pair : {"1", "2", "3"})
    for (const At from : {kFreeHint, At{980, 120}}) {
      const std::string card = std::string(pair) + (from.x == kFreeHint.x ? "a" : "b");
      const At at = path.Where("prs_cards", "PRS-card" + card + ".png");
      Xdotool({"mousemove", "--sync", std::to_string(from.x), std::to_string(from.y)});
      Settle(300ms);
      Xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
      // Turned, the card shows its face or the glow of a pair found, and the
      // level may end with the last pair: its back is gone.
      const uint32_t back = CardCentre(path, "prs-card" + card + ".png");
      if (!vkt_test::X11Screen::Eventually([&] { return !Near(Pixel(at), back); }, 10s)) unturned += card + " ";
      Settle(300ms);
    }
  EXPECT_EQ(unturned, "");
  EXPECT_TRUE(KeepScreen("quick-clicks"));
  EndWithTheBackKey(window);
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_EQ(RunLog(*this).find("ASSERT failure"), std::string::npos) << RunLog(*this);
}

// A screen that is not the canvas's size: the game goes full screen on it by
// itself, and what it draws covers the whole screen, scaled from the canvas
// (evenly on a 4:3 screen, stretched on a wider one, which has no 4:3 mode);
// a click lands on what is drawn where it is made.
struct LargerScreen {
  const char* name;
  const char* mode;
  int width, height;
};

void PrintTo(const LargerScreen& screen, std::ostream* out) { *out << screen.mode; }

class WholeGameOnALargerScreen : public WholeGameXvfb, public ::testing::WithParamInterface<LargerScreen> {
 protected:
  const char* ScreenMode() const override { return GetParam().mode; }
  // A place on the canvas where the screen shows it.
  At OnScreen(At at) const { return {at.x * GetParam().width / 1024, at.y * GetParam().height / 768}; }
};

TEST_P(WholeGameOnALargerScreen, TheGameCoversTheScreenAndAClickLandsOnWhatItShows) {
  const int width = GetParam().width, height = GetParam().height;
  const unsigned long window = LaunchSavedAt("attic", 300, "fullscreen = \"1\",\r\n");
  ASSERT_NE(window, 0u) << "the game's window did not show";
  vkt_test::X11Geometry seen;
  EXPECT_TRUE(vkt_test::X11Screen::Eventually(
      [&] { return x11->Geometry(window, &seen) && seen.width == width && seen.height == height; }, 30s))
      << seen.width << "x" << seen.height;
  ASSERT_TRUE(Shows(OnScreen(kMenuButtonSample), kMenuButton, 90s)) << std::hex << Pixel(OnScreen(kMenuButtonSample));
  Settle(1s);
  bool entered = false;
  // A click that came while the menu was still fading in is made again.
  for (int attempt = 0; attempt < 3 && !entered; ++attempt) {
    Click(OnScreen(kMenuContinue), 2s);
    entered = Shows(OnScreen(kAtticGlass), kGlass, 30s);
  }
  EXPECT_TRUE(entered) << std::hex << Pixel(OnScreen(kAtticGlass));
  // The HUD's list panel reaches the screen's far corner: nothing of the
  // screen is left black beside the picture.
  const At farCorner{width - 6, height - 6};
  EXPECT_FALSE(Near(Pixel(farCorner), 0x000000)) << std::hex << Pixel(farCorner);
  EndWithTheBackKey(window);
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
}

INSTANTIATE_TEST_SUITE_P(Screens, WholeGameOnALargerScreen,
                         ::testing::Values(LargerScreen{"FourByThree", "1280x960x24", 1280, 960},
                                           LargerScreen{"Wide", "1280x800x24", 1280, 800}),
                         [](const ::testing::TestParamInfo<LargerScreen>& info) { return std::string(info.param.name); });

}  // namespace

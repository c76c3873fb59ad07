// A new player plays the whole game to its end screen, headless, from the
// launcher on a fresh copy of the game folder: every level of the chain, its
// items found, its locks opened by their keys, its puzzle solved by the
// puzzle's own moves, a free and a bought hint seen on the screen; then past
// the end screen to the main menu's Continue and the map after the end. The hand
// is the host's input script, followed while the game runs: the test appends
// a few events and a snapshot, looks at the snapshot, and decides what to
// press next, as a person looking at the screen would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "players_path.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using namespace whole_game;
using namespace std::chrono_literals;

namespace {

const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kOutput = fs::path(VKT_BINARY_DIR) / "test-output" / "players_path";

// The input script, appended event by event. All events stand at frame 1
// (due at once); clock waits followed by frame waits pace them, so a scene
// still loading (which presents no frames) holds what comes next.
class ScriptHand : public Hand {
 public:
  ScriptHand(fs::path script, fs::path work) : script_(std::move(script)), work_(std::move(work)) {}

  void Tap(At at) override {
    Line("pointer-move " + Xy(at)).Frames(2).Line("pointer-down 1 " + Xy(at)).Line("wait 60").Frames(3);
    Line("pointer-up 1 " + Xy(at)).Frames(2);
  }
  void Drag(At from, At to) override {
    Line("pointer-move " + Xy(from)).Frames(2).Line("pointer-down 1 " + Xy(from)).Line("wait 60").Frames(3);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
      Line("pointer-move " + Xy({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps}))
          .Frames(1);
    Frames(2).Line("pointer-up 1 " + Xy(to)).Frames(3);
  }
  void Type(const std::string& text) override { Line("char " + text).Frames(2); }
  // The clock's wait, then a frame for each 16 ms: a frame that took too
  // long counts as 16 ms of the game's time.
  void Pause(int ms) override { Line("wait " + std::to_string(ms)).Frames(std::max(1, ms / 16)); }
  bool Look(Picture* screen) override {
    const std::string name = "look" + std::to_string(++looks_) + ".png";
    Line("snapshot ram://" + name);
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(work_ / name) && vkt::test::PngReadFile((work_ / name).string(), screen).empty()) {
        // Looks are kept for a failure's report, the last few only.
        if (looks_ > 8) fs::remove(work_ / ("look" + std::to_string(looks_ - 8) + ".png"));
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void Close() { Line("close"); }

 private:
  static std::string Xy(At at) { return std::to_string(at.x) + " " + std::to_string(at.y); }
  ScriptHand& Line(const std::string& event) {
    std::ofstream(script_, std::ios::app) << "1 " << event << "\n";
    return *this;
  }
  ScriptHand& Frames(int n) { return Line("wait-frames " + std::to_string(n)); }

  fs::path script_, work_;
  int looks_ = 0;
};

struct PlayersPathRun : ::testing::Test {
  vkt_test::TempFolder data{"players-path"};
  vkt_test::TempFolder work{"players-path-work"};
  vkt_test::ProgramResult result;
  std::thread game;

  void SetUp() override {
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(data.path / "vkt.kcf", std::ios::app)
        << "\n[vkt]\nWinHeadless = 1\nInputScript = \"rom://input.txt\"\nInputScriptFollow = 1\n";
    data.Write("input.txt", "");
    game = std::thread([this] {
      result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path,
                                    {"DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "EGL_PLATFORM=surfaceless"},
                                    1500);
    });
  }
  void TearDown() override {
    if (game.joinable()) game.join();
    // The last looks of a run that failed, and its log, kept for a person to see.
    if (!HasFailure()) return;
    std::error_code ignored;
    fs::remove_all(kOutput, ignored);
    fs::create_directories(kOutput, ignored);
    for (const auto& entry : fs::directory_iterator(work.path, ignored))
      if (entry.path().extension() == ".png" || entry.path().filename() == "log.txt")
        fs::copy_file(entry.path(), kOutput / entry.path().filename(), fs::copy_options::overwrite_existing, ignored);
  }
  std::string Work(const char* file) const { return vkt_test::ReadWholeFile(work.path / file); }
};

TEST_F(PlayersPathRun, ANewPlayerPlaysEveryLevelToTheEndScreen) {
  ScriptHand hand(data.path / "input.txt", work.path);
  PlayersPath path(hand, data.path);
  const bool played = path.NewPlayer() && path.Play();
  std::string reached;
  for (const std::string& level : path.reached) reached += level + " ";
  EXPECT_TRUE(played) << "reached " << reached;
  // The end screen shows over the last level; past it, the main menu's
  // Continue leads to the map, which has nothing left to continue into.
  hand.Pause(3000);
  EXPECT_TRUE(played && path.AfterTheEnd());
  hand.Close();
  game.join();
  ASSERT_FALSE(result.timedOut) << Work("log.txt");
  EXPECT_EQ(result.status, 0) << result.err;

  // Both hints were drawn: hundreds of gold sparkles where none were.
  EXPECT_GT(path.freeHintSparkles, 150);
  EXPECT_GT(path.boughtHintSparkles, 150);
  // The profile keeps the game played to its end, and the map after it
  // points at no further scene.
  const std::string user = Work("user0.txt");
  EXPECT_EQ(UserValue(user, "currlev"), "map") << user;
  EXPECT_EQ(UserValue(user, "maplev"), "noMoreLevels") << user;
  for (const std::string& level : kChain) {
    if (level == "map" || level == "end") continue;
    EXPECT_NE(UserValue(user, "levdat:" + level), "absent") << level << "\n" << user;
  }
  const std::string log = Work("log.txt");
  EXPECT_EQ(log.find("has not been activated for collection"), std::string::npos) << log;
}

}  // namespace

// A new player plays the whole game to its end screen, headless, from the
// launcher on a fresh copy of the game folder: every level of the chain, its
// items found, its locks opened by their keys, its puzzle solved by the
// puzzle's own moves, a free and a bought hint seen on the screen; then past
// the end screen to the main menu's Continue and the map after the end. The hand
// is the host's input script, followed while the game runs: the test appends
// a few events and a snapshot, looks at the snapshot, and decides what to
// press next, as a person looking at the screen would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "players_path.h"
#include "script_hand.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using namespace whole_game;

namespace {

const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kOutput = fs::path(VKT_BINARY_DIR) / "test-output" / "players_path";

struct PlayersPathRun : ::testing::Test {
  vkt_test::TempFolder data{"players-path"};
  vkt_test::TempFolder work{"players-path-work"};
  std::unique_ptr<HeadlessGame> game;

  void SetUp() override {
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game = std::make_unique<HeadlessGame>(data.path, work.path);
    game->Start(1500);
  }
  void TearDown() override {
    game->End();
    if (HasFailure()) KeepLooks(work.path, kOutput);
  }
  std::string Work(const char* file) const { return vkt_test::ReadWholeFile(work.path / file); }
};

TEST_F(PlayersPathRun, ANewPlayerPlaysEveryLevelToTheEndScreen) {
  ScriptHand hand(*game);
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
  const vkt_test::ProgramResult& result = game->Join();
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

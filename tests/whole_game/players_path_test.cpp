// A new player plays the whole game to its end screen, headless, from the
// launcher on a fresh copy of the game folder: every level of the chain, its
// items found, its locks opened by their keys, its puzzle solved by the
// puzzle's own moves, a free and a bought hint seen on the screen; then past
// the end screen to the main menu's Continue and the map after the end. The hand
// is the host's input script, followed while the game runs: the test appends
// a few events and a snapshot, looks at the snapshot, and decides what to
// press next, as a person looking at the screen would.
#include <gtest/gtest.h>

#include <string>

#include "headless_game_test.h"
#include "players_path.h"
#include "script_hand.h"

using namespace whole_game;

namespace {

struct PlayersPathRun : HeadlessGameTest {
  PlayersPathRun() : HeadlessGameTest("players_path") {}
  void SetUp() override {
    HeadlessGameTest::SetUp();
    game->Start(1500);
  }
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

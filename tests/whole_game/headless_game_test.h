// The fixture of a whole-game test played headless: a fresh copy of the game
// folder and a working folder of its own (where the saves and the log go), a
// HeadlessGame on them, saved games written as the game writes them, the
// players' files read back, and a failed case's last looks, log and players'
// files kept under build/test-output/<suite>/<case>/ for a person to see.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "script_hand.h"
#include "tests/support/run_program.h"

namespace whole_game {

// A player of a saved game: of the Challenge (no tutorial, no cheat), with
// `coins`, at `level`, where she has not been yet.
struct SavedPlayer {
  std::string name;
  std::string level;
  int coins = 250;
};

class HeadlessGameTest : public ::testing::Test {
 protected:
  // The host of the game folder, started without the launcher, and a limit
  // that only tells a run that hangs.
  static constexpr const char* kHost = "yulmarraGlenmorrow5";
  static constexpr int kRunLimitSeconds = 900;

  // `suite` names the temporary folders and the folder of failed cases' looks.
  explicit HeadlessGameTest(const std::string& suite)
      : data(suite), work(suite + "-work"), output_(std::filesystem::path(VKT_BINARY_DIR) / "test-output" / suite) {}

  void SetUp() override {
    std::filesystem::copy(std::filesystem::path(VKT_BINARY_DIR) / "yulmarra", data.path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    game = std::make_unique<HeadlessGame>(data.path, work.path);
  }
  void TearDown() override {
    if (!game) return;
    game->End();
    if (!HasFailure()) return;
    // A parameterised case's name holds its row after a slash: a folder of its own.
    const std::filesystem::path kept = output_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    KeepLooks(work.path, kept);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(work.path, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name == "global.txt" || (name.rfind("user", 0) == 0 && entry.path().extension() == ".txt"))
        std::filesystem::copy_file(entry.path(), kept / name, std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    }
  }

  // The players' files of a saved game, `current` the one the game starts with.
  void SavedGame(const std::vector<SavedPlayer>& players, size_t current = 0) {
    std::string global = "currprofile = \"" + std::to_string(current) + "\",\r\nnumprofiles = \"" +
                         std::to_string(players.size()) + "\",\r\n";
    for (size_t n = 0; n < players.size(); ++n) {
      const std::string number = std::to_string(n);
      global += "profilefilename" + number + " = \"user" + number + ".txt\",\r\nprofilename" + number + " = \"" +
                players[n].name + "\",\r\n";
      work.Write("user" + number + ".txt", "casual = \"0\",\r\ncheat = \"0\",\r\ncurrency = \"" +
                                               std::to_string(players[n].coins) + "\",\r\ncurrlev = \"" +
                                               players[n].level + "\",\r\n");
    }
    work.Write("global.txt", global);
  }
  // Ann's saved game at the level, with 250 coins.
  void SavedGameAt(const std::string& level) { SavedGame({{"Ann", level}}); }

  // One entry of the n-th player's file set, or added when it has none: the
  // saved game as the game would have written it.
  void UserEntrySet(const std::string& key, const std::string& value, int n = 0) {
    std::string user = User(n);
    const std::string start = key + " = \"";
    const size_t at = user.find(start);
    if (at == std::string::npos) {
      user += start + value + "\",\r\n";
    } else {
      const size_t from = at + start.size();
      user.replace(from, user.find('"', from) - from, value);
    }
    work.Write("user" + std::to_string(n) + ".txt", user);
  }

  // The player's file of the n-th player, and the file of all players (the
  // current one, the high scores).
  std::string User(int n = 0) const { return Work("user" + std::to_string(n) + ".txt"); }
  std::string Global() const { return Work("global.txt"); }
  std::string Work(const std::string& file) const { return vkt_test::ReadWholeFile(work.path / file); }

  // A run that the player ends (a quit, the window closed) ends by itself.
  void EndsByItself() {
    const vkt_test::ProgramResult& result = game->Join();
    ASSERT_FALSE(result.timedOut) << Work("log.txt");
    ASSERT_EQ(result.status, 0) << result.err;
  }
  // The game stopped outright, as a crash or a power cut stops it.
  void Stop() { EXPECT_EQ(game->Kill().status, 128 + SIGKILL); }

  vkt_test::TempFolder data;
  vkt_test::TempFolder work;
  std::unique_ptr<HeadlessGame> game;

 private:
  std::filesystem::path output_;
};

}  // namespace whole_game

// Bounded random damage to the saved games of the demo game, played in the
// real host: a level's stored state (every level's, the puzzles' included)
// cut, its bytes flipped, its numbers swapped for the ends of 32 bits and
// past, another level's state or a header alone in its place; the player's
// counters and the list of players damaged alike. Each damaged game is shown
// at its level, whose listed items are tapped (a task's keys dragged onto its
// lock), and left; then the level is shown once more from what it stored. No
// sanitizer report and exit 0; the level shows, with every item its list
// shows taken by a tap (a task by its keys, which with its lock must show),
// or it is built afresh with its one line; what it stored loads without a
// line (no value past its bound) and holds the player's counts (coins, play
// time, ...) as whole numbers within their bounds; the other player's file
// is untouched. Each round plays from a seed of its own, and every failing
// round is told with its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "puzzle_run.h"
#include "tests/framework_sprites/text_mutator.h"
#include "tests/support/settings_entry.h"

using namespace hog_game;

namespace {

// Each round runs the host twice; a sanitizer build runs it several times
// slower, and the suites of all three builds run this test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kSuiteRounds = 2;
#else
constexpr long kSuiteRounds = 4;
#endif

// The damage of a stored state: its block marks, values and digits.
const textfuzz::Mutator kStoredState("{},-0123456789abcdef",
                                     {"{", "}", ",", "1,", "0,", "-1,", "2147483647,", "-2147483648,", "4294967296,",
                                      "00000000{", "00000000{}", "}}", "c8e03bb6{1,}"});
// The damage of the list of players.
const textfuzz::Mutator kPlayerList("=\",\r\n -0123456789",
                                    {"currprofile = \"", "numprofiles = \"", "profilefilename0 = \"",
                                     "profilefilename1 = \"", "profilename0 = \"", "user1.txt", "\",\r\n"});

const char* const kCounters[] = {"currency",  "time",          "succesiveHintFreeLevel", "trashCount",
                                 "hintcount", "miniGameCount", "lostAndFoundCount"};
const char* const kCounterValues[] = {"-2147483648", "2147483647",           "2147483648", "-1", "0",
                                      "abc",         "99999999999999999999", "",           "1e9"};

const std::string kGlobal =
    "currprofile = \"0\",\r\nnumprofiles = \"2\",\r\nprofilefilename0 = \"user0.txt\",\r\nprofilename0 = \"Ann\",\r\n"
    "profilefilename1 = \"user1.txt\",\r\nprofilename1 = \"Bea\",\r\n";
const std::string kBeasFile = "casual = \"1\",\r\ncurrency = \"7\",\r\ncurrlev = \"attic\",\r\ntime = \"12\",\r\n";

// The counts the player's file keeps, as the game stores them: the lowest
// value of each (the run of hint-free levels is -1 while a hint has been
// used in the level being played); the top of each is the 32-bit one.
const std::pair<const char*, long long> kStoredCounts[] = {
    {"currency", 0},      {"time", 0},          {"succesivehintfreelevel", -1},
    {"trashcount", 0},    {"minigamecount", 0}, {"lostandfoundcount", 0}};

// Lines that tell a stored value the game could not use as it stood.
const char* const kToldLines[] = {"saved game:", " is outside ", " is above ", " is below "};

struct SavedGameFuzz : PuzzleRun {
  std::string Work(const std::string& file) const { return ReadWholeFile(work.path / file); }
  void WorkWrite(const std::string& file, const std::string& text) const {
    std::ofstream(work.path / file, std::ios::binary) << text;
  }
  static std::string Value(const std::string& table, const std::string& key) {
    return vkt_test::SettingsEntry(table, key).value_or(std::string());
  }

  // Every level of the game played a little and stored: the seeds. Each is
  // shown once more from what it stored, which it takes without a line.
  std::map<std::string, std::string> SeedsGet() {
    std::vector<std::string> levels;
    for (const fs::directory_entry& folder : fs::directory_iterator(kGameFolder / "scenes")) {
      const std::string level = folder.path().filename().string();
      // The map forgets its own state; the bench level is not one a player meets.
      if (level != "map" && level != "benchhog") levels.push_back(level);
    }
    std::sort(levels.begin(), levels.end());
    std::string script = "profile create-casual Ann\ndestroy splashScreen\nseed 3\n";
    for (size_t i = 0; i < levels.size(); ++i) {
      script += "scene " + levels[i] + "\n" + (i ? "fadeout 1\n" : "") + "awaitbuilt " + levels[i] +
                "\nwait ms 900\ntap listed\nwait ms 1500\n";
    }
    for (const std::string& level : levels)
      script += "scene " + level + "\nfadeout 1\nawaitbuilt " + level + "\nwait ms 300\n";
    Play(script + "quit\n");
    for (const char* told : kToldLines) EXPECT_EQ(Occurrences(log, told), 0) << told << "\n" << log;
    std::map<std::string, std::string> seeds;
    const std::string user = Work("user0.txt");
    for (const std::string& level : levels) {
      const std::string state = Value(user, "levdat:" + level);
      if (!state.empty()) seeds[level] = state;
    }
    return seeds;
  }
};

// The oracle the damaged saves are played by: "tap listed", rounds of it,
// ends each level whose list holds tasks (the cellar's two, the library's
// box), every item it did taken; a task by its keys dragged onto its lock.
TEST_F(SavedGameFuzz, TheListedTapsEndTheLevelsOfTasks) {
  for (const char* level : {"ins_cellar", "library"}) {
    SCOPED_TRACE(level);
    std::string rounds;
    for (int round = 0; round < 6; ++round) rounds += "tap listed\nwait ms 3500\n";
    Play(Start(level) + "listen CollectableEntityCollected\nlisten LevelComplete\n" + rounds + "quit\n");
    ExpectTappedTaken(dump);
    EXPECT_NE(dump.find("tapped TSK-"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump << log;
  }
}

// The game folder's own levels store a state each, which loads without a line.
TEST_F(SavedGameFuzz, DamagedSavesPlayAndStoreWithinTheirBounds) {
  const std::map<std::string, std::string> seeds = SeedsGet();
  ASSERT_GE(seeds.size(), 10u) << Work("user0.txt");
  std::vector<std::string> levels;
  for (const auto& [level, state] : seeds) levels.push_back(level);

  const textfuzz::Settings settings = textfuzz::SettingsGet(kSuiteRounds, 20261217);
  textfuzz::RoundsPlay(settings, [&](long round, std::mt19937& random) {
    const std::string level = levels[random() % levels.size()];
    std::string state = seeds.at(level);
    switch (random() % 6) {
      case 0:  // another level's state in its place
        state = seeds.at(levels[random() % levels.size()]);
        break;
      case 1:  // the header alone
        state = state.substr(0, 9) + "1,}";
        break;
      case 2:  // cut short
        state.resize(random() % (state.size() + 1));
        break;
      default:
        for (unsigned steps = 1 + random() % 4; steps > 0; --steps) kStoredState(state, random);
    }
    std::string user = "casual = \"0\",\r\ncheat = \"0\",\r\ncurrlev = \"" + level + "\",\r\n";
    if (random() % 2)
      for (unsigned counters = 1 + random() % 2; counters > 0; --counters)
        user += std::string(kCounters[random() % std::size(kCounters)]) + " = \"" +
                kCounterValues[random() % std::size(kCounterValues)] + "\",\r\n";
    user += "levdat:" + level + " = \"" + state + "\",\r\n";
    std::string global = kGlobal;
    if (random() % 4 == 0) kPlayerList(global, random);
    const std::string input = "global.txt:\n" + global + "\nuser0.txt:\n" + user;
    textfuzz::KeepInput(settings, input);
    for (const char* file : {"global.txt", "user0.txt", "user1.txt", "global-unreadable.txt", "log.txt"})
      fs::remove(work.path / file);
    WorkWrite("global.txt", global);
    WorkWrite("user0.txt", user);
    WorkWrite("user1.txt", kBeasFile);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + level + "\n" + input);

    // Shown, its listed items tapped (a task: its keys dragged onto its
    // lock, whose opening then completes the task's), and left.
    Play("destroy splashScreen\nseed 5\nscene " + level + "\nawaitbuilt " + level +
         "\nwait ms 900\ndump shown HogLevel\ndump shown SubScene0\nlisten CollectableEntityCollected\ntap listed\n"
         "wait ms 6000\nquit\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Dumped(dump, "shown HogLevel"), std::vector<std::string>{"1"}) << dump << log;
    EXPECT_EQ(Dumped(dump, "shown SubScene0"), std::vector<std::string>{"1"}) << dump << log;
    const int afresh = Occurrences(log, "the level is built afresh.");
    EXPECT_LE(afresh, 1) << log;
    // The player the game went on with, once the list was read.
    const std::string list = Work("global.txt");
    const std::string current = Value(list, "profilefilename" + Value(list, "currprofile"));
    // A level restored from Ann's state takes every tap on a listed item. One
    // built afresh, or anew because the damaged list leaves Ann not playing
    // (no player, or another's file), may open with its conversation, which
    // holds the taps.
    if (!afresh && current == "user0.txt") ExpectTappedTaken(dump);

    // What it stored: the player's counts within their bounds, written as
    // whole numbers, the other player's file as it was, and a state that
    // loads without a line.
    if (current != "user1.txt") {
      EXPECT_EQ(Work("user1.txt"), kBeasFile) << list;
    }
    if (current == "user0.txt") {
      const std::string stored = Work("user0.txt");
      for (const auto& [key, low] : kStoredCounts) {
        const std::optional<std::string> count = vkt_test::SettingsEntry(stored, key);
        if (!count) continue;
        const long long value = std::strtoll(count->c_str(), nullptr, 10);
        EXPECT_TRUE(*count == std::to_string(value) && value >= low && value <= 2147483647LL)
            << key << " = \"" << *count << "\"\n" << stored;
      }
    }
    Play("destroy splashScreen\nseed 5\nscene " + level + "\nawaitbuilt " + level + "\nwait ms 300\nquit\n");
    for (const char* told : kToldLines) EXPECT_EQ(Occurrences(log, told), 0) << told << "\n" << log;
  });
}

}  // namespace

// The screens over the attic of the generated game folder, in the real host
// with the probe module: the opening conversation clicked through, the
// purse on the HUD, the round score window that waits before it shows and
// whose Continue goes on to the next level; and the portraits' help and
// count lines, which say two things, not one twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The conversation's button (300, 300 from the centre), the round score's
// Continue (110, 150) and a point of the round score panel clear of its texts.
constexpr int kConversationNextX = 812, kConversationNextY = 684;
constexpr int kContinueX = 622, kContinueY = 534;
constexpr int kPanelX = 262, kPanelY = 484;
constexpr uint32_t kPanel = 0x1c2541ff;

std::string Click(int x, int y) {
  return "pointer down " + std::to_string(x) + " " + std::to_string(y) + "\npointer up " + std::to_string(x) + " " +
         std::to_string(y) + "\nwait frames 3\n";
}

struct HudScreensFlow : GameFolderRun {};

TEST_F(HudScreensFlow, TheAtticsConversationPurseRoundScoreAndContinue) {
  const std::string next = Click(kConversationNextX, kConversationNextY);
  ProgramResult r = Run(
      "profile create 4mvhzdk4\nset user succesiveHintFreeLevel 2\nset user Male 1\n"
      "listen conversationComplete\nlisten LevelComplete\n"
      // Heard before the level, which takes it, once the level is there.
      "destroy splashScreen\nscene attic\nwait ms 1200\nlisten continueGame\ndump tree AppDisplay\nread conversation.rgba\n" +
      next + next + "dump tree AppDisplay\n" + next + "wait frames 2\n" +
      // The score trail's amounts reach the purse on the HUD.
      "score 10\nscore 20\nscore 50\ndump key user currency\n"
      // The third hint-free level unlocks eagleEye: its pop-up (3.5 s) holds
      // the round score back before its 1.1 s start.
      "char s\nwait ms 500\nread hidden.rgba\ndump key user currency\nwait ms 4500\nread shown.rgba\n"
      "wait ms 1500\n" +
      Click(kContinueX, kContinueY) + "wait ms 1200\ndump key user currency\ndump key user CurrLev\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;

  // The opening conversation: three lines, a click each, then its end with
  // its prefix; it is gone after the third click.
  const std::vector<std::string> trees = Dumped(dump, "tree");
  int conversations = 0;
  for (const std::string& line : trees)
    if (line.find("conversationGui") != std::string::npos) ++conversations;
  EXPECT_EQ(conversations, 2) << dump;
  EXPECT_EQ(Dumped(dump, "heard conversationComplete").size(), 1u) << dump;
  // The player's portrait (a man) is on the panel.
  const Frame talk = Read("conversation.rgba");
  EXPECT_TRUE(Near(talk.At(150, 560), 0x3a5aa0ff)) << std::hex << talk.At(150, 560);

  // The purse: 80 from the trail, then 100 for the hint-free attic.
  std::vector<std::string> currencies;
  for (const std::string& line : LinesOf(dump))
    if (line.rfind("currency=", 0) == 0) currencies.push_back(line.substr(9));
  ASSERT_EQ(currencies.size(), 3u) << dump;
  EXPECT_EQ(currencies[0], "80");
  EXPECT_EQ(currencies[1], "180");
  EXPECT_EQ(currencies[2], "180");

  // Hidden half a second after the completion, shown 1.1 s after the
  // achievement's pop-up has gone.
  const Frame hidden = Read("hidden.rgba");
  const Frame shown = Read("shown.rgba");
  EXPECT_FALSE(Near(hidden.At(kPanelX, kPanelY), kPanel)) << std::hex << hidden.At(kPanelX, kPanelY);
  EXPECT_TRUE(Near(shown.At(kPanelX, kPanelY), kPanel)) << std::hex << shown.At(kPanelX, kPanelY);

  // Continue goes on to the attic's next level, the map.
  EXPECT_EQ(Dumped(dump, "heard continueGame").size(), 1u) << dump;
  const std::vector<std::string> built = Dumped(dump, "built");
  ASSERT_FALSE(built.empty()) << dump;
  EXPECT_EQ(built.back().rfind("map ", 0), 0u) << dump;
  EXPECT_NE(dump.find("CurrLev=map\n"), std::string::npos) << dump;
  EXPECT_NE(ReadWholeFile(work.path / "user0.txt").find("currency = \"180\""), std::string::npos);
  for (const char* screen : {"ERROR(krCConversationGui", "ERROR(krCRoundScoreGui", "ERROR(krCGameGui",
                             "ERROR(krCRoundCongratulationsGui", "ERROR(krCHogLevel", "ERROR(krCLocalisedStrings"})
    EXPECT_EQ(log.find(screen), std::string::npos) << log;
}

// A finished puzzle celebrates before its completion goes on: a second and
// the sparkles over its pieces, the well-done picture for three more, then
// "LevelComplete" and the round score of a puzzle (the completion bonus, no
// replay), whose Continue goes on. The puzzle-ace pop-up of a puzzle solved
// within a minute (3.5 s) holds the window's 1.1 s start back.
TEST_F(HudScreensFlow, AFinishedPuzzleShowsWellDoneThenItsRoundScore) {
  ProgramResult r = Run(
      "profile create bob\nset user succesiveHintFreeLevel 0\nlisten LevelCompleteCongrats\nlisten LevelComplete\n"
      "destroy splashScreen\nscene jtd_stars\nwait ms 1200\nread before.rgba\nmessage hog LevelCompleteCongrats\n"
      "await wellDoneGui\nwait frames 2\ndump tree AppDisplay\nread welldone.rgba\n"
      "await roundScoreGui\nwait frames 2\ndump tree AppDisplay\nwait ms 5500\n"
      "dump key user currency\n" +
      Click(512, kContinueY) + "wait ms 1200\ndump key user CurrLev\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> trees = Dumped(dump, "tree");
  int wellDone = 0, window = 0;
  for (const std::string& line : trees) {
    if (line.find("wellDoneGui") != std::string::npos) ++wellDone;
    if (line.find("roundScoreGui") != std::string::npos) ++window;
  }
  EXPECT_EQ(wellDone, 1) << dump;  // in the first dump only
  EXPECT_EQ(window, 1) << dump;    // in the second
  // Each star and the dummy (the join-the-dots game's pieces, not the masks)
  // had its sparkle, an entity of its name beside it, by the well-done picture.
  const std::vector<std::string> first = Dumped(dump.substr(0, dump.find("read welldone")), "tree");
  for (const char* piece : {"JTD-1.png", "JTD-4.png", "JTD-7.png", "JTD-dummy.png", "MASK1.png"})
    EXPECT_EQ(std::count(first.begin(), first.end(), std::string("      ") + piece), piece[0] == 'M' ? 1 : 2)
        << piece << "\n" << dump;
  const Frame before = Read("before.rgba");
  const Frame shown = Read("welldone.rgba");
  EXPECT_FALSE(Near(before.At(362, 384), shown.At(362, 384))) << std::hex << shown.At(362, 384);

  const std::vector<std::string> congrats = Dumped(dump, "heard LevelCompleteCongrats");
  const std::vector<std::string> complete = Dumped(dump, "heard LevelComplete");
  ASSERT_EQ(congrats.size(), 1u) << dump;
  ASSERT_EQ(complete.size(), 1u) << dump;
  // 4.3 s of updates (a second, five sparkle steps of 75 ms for the eight
  // stars, three seconds of the picture), less the steps of the frame that
  // carried the message and of the one that ended the first second (each at
  // most 200 ms); each of the seven timers may run out up to a step late.
  const int celebrated = std::stoi(complete[0]) - std::stoi(congrats[0]);
  EXPECT_GE(celebrated, 3900) << dump;
  EXPECT_LE(celebrated, 5700) << dump;
  EXPECT_NE(dump.find("currency=500"), std::string::npos) << dump;
  EXPECT_NE(dump.find("CurrLev=library"), std::string::npos) << dump;
}

// The round score's lines by the level's kind, the lines shown standing on
// the window's rows from the top with no blank row among them: the scene
// levels count their trash and their lost-and-found animal (a level without
// them would leave those rows blank), and the cellar of keys and locks,
// played as a mini-game like the stars, shows its completion bonus, which
// names no puzzle.
TEST_F(HudScreensFlow, EachLevelsRoundScoreShowsItsLinesFromTheTopRowNamedByItsKind) {
  // The layout's rows, from the top, in the window's coordinates.
  constexpr int kRows[] = {-100, -50, 0};
  struct Case {
    const char* level;
    std::vector<std::string> shown;  // the texts of the lines shown, top down
  };
  const Case cases[] = {
      {"attic", {"Trash found", "Lost and found", "Hint-free streak"}},
      {"library", {"Trash found", "Lost and found", "Hint-free streak"}},
      {"ins_cellar", {"Completion bonus", "Hint-free streak"}},
      {"jtd_stars", {"Completion bonus", "Hint-free streak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::string lines;
    for (int line = 0; line < 3; ++line)
      for (const char* part : {"Text", "Val"})
        lines += "dump gui roundScoreWindowItem" + std::to_string(line) + part + "\n";
    ProgramResult r = Run("profile create bob\nset user succesiveHintFreeLevel 0\ndestroy splashScreen\nscene " +
                          std::string(c.level) + "\nwait ms 1200\ndestroy conversationGui\nwait frames 2\n"
                          "message hog LevelComplete\nawait roundScoreGui shown\nwait ms 4000\n" + lines + "quit\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
    // "<visible> <x>,<y> <text>" of each line's text and value.
    const std::vector<std::string> dumped = Dumped(dump, "gui");
    ASSERT_EQ(dumped.size(), 6u) << dump;
    size_t row = 0;
    for (int line = 0; line < 3; ++line) {
      const std::string& text = dumped[size_t(line) * 2];
      const std::string& value = dumped[size_t(line) * 2 + 1];
      const std::string name = "roundScoreWindowItem" + std::to_string(line);
      if (text.rfind(name + "Text 0 ", 0) == 0) {
        EXPECT_EQ(value.rfind(name + "Val 0 ", 0), 0u) << value;
        continue;
      }
      ASSERT_LT(row, c.shown.size()) << text;
      const std::string at = "," + std::to_string(kRows[row]) + " ";
      EXPECT_NE(text.find(at + c.shown[row]), std::string::npos) << text;
      EXPECT_EQ(value.rfind(name + "Val 1 ", 0), 0u) << value;
      EXPECT_NE(value.find(at), std::string::npos) << value;
      ++row;
    }
    EXPECT_EQ(row, c.shown.size()) << dump;
    EXPECT_EQ(dump.find("Puzzle"), std::string::npos) << dump;
  }
}

// The hint-free bonus rewards a streak of scene levels finished without a
// hint, and its row says so: a scene finished without one pays it, and so
// does the puzzle after it, which neither adds to the streak nor ends it; a
// hint used in the scene ends the streak, and the puzzle after it pays
// nothing though no hint was used there.
TEST_F(HudScreensFlow, TheHintFreeBonusRowNamesTheStreakItPaysFor) {
  const struct {
    const char* name;
    bool hint;       // a hint used in the attic
    const char* paid;  // the bonus of the attic and of the stars after it
  } cases[] = {{"no hint", false, "100"}, {"a hint in the attic", true, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = "dump gui roundScoreWindowItem2Text\ndump gui roundScoreWindowItem2Val\n";
    const std::string puzzleRow = "dump gui roundScoreWindowItem1Text\ndump gui roundScoreWindowItem1Val\n";
    ProgramResult r = Run(
        "profile create bob\nset user Casual 0\ndestroy splashScreen\nscene attic\nawaitbuilt attic\n"
        "wait ms 1200\ndestroy conversationGui\nwait frames 2\n" +
        std::string(c.hint ? "message hog HintButtonPressed\nwait ms 500\n" : "") +
        "message hog LevelComplete\nawait roundScoreGui shown\nwait ms 4000\n" + row +
        "scene jtd_stars\nfadeout 500\nawaitbuilt jtd_stars\nwait ms 1200\nmessage hog LevelComplete\n"
        "await roundScoreGui shown\nwait ms 4000\n" + puzzleRow + "dump key user succesiveHintFreeLevel\nquit\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
    // "<name> <visible> <x>,<y> <text>" of each row's text and value.
    const std::vector<std::string> rows = Dumped(dump, "gui");
    ASSERT_EQ(rows.size(), 4u) << dump;
    for (size_t level = 0; level < 2; ++level) {
      SCOPED_TRACE(level == 0 ? "attic" : "stars");
      const std::string& text = rows[level * 2];
      const std::string& value = rows[level * 2 + 1];
      EXPECT_NE(text.find(" Hint-free streak"), std::string::npos) << text;
      EXPECT_EQ(value.substr(value.rfind(' ') + 1), c.paid) << value;
    }
    EXPECT_NE(dump.find(std::string("succesiveHintFreeLevel=") + (c.hint ? "0" : "1") + "\n"), std::string::npos)
        << dump;
  }
}

// The portraits' HUD under the pictures: the count line says what to find
// ("Find 4 differences in the scene."), and the help line above it says
// something else, how a difference is marked, rather than the same order
// again with the same number.
TEST_F(HudScreensFlow, ThePortraitsSayWhatToFindOnceAndTheHelpLineHowToMarkIt) {
  ProgramResult r = Run("profile create bob\ndestroy splashScreen\nscene dif_portraits\nawaitbuilt dif_portraits\n"
                        "wait ms 1500\ndump gui GUIMinigameHelpText\ndump gui GameGuiDifferencesText\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> help = Dumped(dump, "gui GUIMinigameHelpText"),
                                  count = Dumped(dump, "gui GameGuiDifferencesText");
  ASSERT_EQ(help.size(), 1u) << dump;
  ASSERT_EQ(count.size(), 1u) << dump;
  // "<visible> <x>,<y> <text>": both lines shown, each with its text.
  auto text = [](const std::string& line) {
    const size_t at = line.find(' ', 2);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
  };
  EXPECT_EQ(help[0].substr(0, 2), "1 ") << help[0];
  EXPECT_EQ(count[0].substr(0, 2), "1 ") << count[0];
  EXPECT_EQ(text(count[0]), "Find 4 differences in the scene.");
  std::string said = text(help[0]);
  ASSERT_FALSE(said.empty());
  for (char& c : said) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(said.rfind("find ", 0), 0u) << said;
  for (const char* number : {"4", "four"}) EXPECT_EQ(said.find(number), std::string::npos) << said;
}

// A finished level puts the player in the high-score table with the coins
// the round score leaves: 4000 and the puzzle's 500 beat every default. The
// table outlives the run (global.txt), and a second finished level raises
// the player's one entry.
TEST_F(HudScreensFlow, AFinishedLevelPutsThePlayerInTheHighScores) {
  const std::string finish = "scene jtd_stars\nfadeout 500\nawaitbuilt jtd_stars\nwait ms 1200\nmessage hog LevelCompleteCongrats\n"
                             "await roundScoreGui\nwait ms 5500\n" + Click(512, kContinueY) + "wait ms 1200\n";
  const std::string scores = "scene gui/mainMenu/mainMenu.txt\nfadeout 500\nawait MainMenuGui shown\npress MainMenuHighScoresButton\n"
                             "await HighScoresWindow shown\nwait frames 2\ndump text HighScoresName0\n"
                             "dump text HighScoresScore0\ndump text HighScoresName1\ndump text HighScoresName4\n";
  ProgramResult r = Run("profile create Bob\nset user currency 4000\ndestroy splashScreen\n" + finish + scores + "quit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_EQ(Dumped(dump, "text"), (std::vector<std::string>{"HighScoresName0 Bob", "HighScoresScore0 4500",
                                                            "HighScoresName1 Ada", "HighScoresName4 "}))
      << dump;
  EXPECT_NE(ReadWholeFile(work.path / "global.txt").find("playerhighscore0 = \"4500\""), std::string::npos)
      << ReadWholeFile(work.path / "global.txt");

  // The next run: Bob's entry is read back, and a second puzzle raises it.
  r = Run("profile select 0\ndestroy splashScreen\n" + scores + finish + scores + "quit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_EQ(Dumped(dump, "text"),
            (std::vector<std::string>{"HighScoresName0 Bob", "HighScoresScore0 4500", "HighScoresName1 Ada",
                                      "HighScoresName4 ", "HighScoresName0 Bob", "HighScoresScore0 5000",
                                      "HighScoresName1 Ada", "HighScoresName4 "}))
      << dump;
}

}  // namespace

// Each puzzle level of the chain played to its end as a person plays it: the
// host's input script presses, drags and taps at what the screen shows
// (where a first run of the same seed put the pieces), with no cheat key and
// no robot, and Continue on the round score leads to the next level. The
// probe only seeds the random generator, starts the level and records what
// happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "puzzle_run.h"
#include "tests/support/input_gestures.h"
#include "tests/support/tiles_solution.h"

using namespace hog_game;

namespace {

// Canvas pixels of the buttons pressed (the canvas centre is 512, 384).
constexpr int kRoundScoreContinueX = 512, kRoundScoreContinueY = 534;  // moved to the middle on a puzzle
constexpr int kHudMenuX = 976, kHudMenuY = 48;                        // gameGuiMenuButton at (464, -336)
constexpr int kPauseQuitX = 512, kPauseQuitY = 464;                   // PauseQuitButton at (0, 80)
constexpr int kMenuContinueX = 512, kMenuContinueY = 264;             // MainMenuContinueButton at (0, -120)

// An input script built event by event, each line a frame after the one
// before, with the gestures of tests/support/input_gestures.h. The probe
// asks for the level in its first frames; from frame 30 on the level has
// been built.
struct Hand : vkt_test::ScriptText<Hand> {
  Hand() : ScriptText(30, 1) {}
  struct Pixel {
    int x, y;
  };
  Hand& Tap(int x, int y) { return ScriptText::Tap(Pixel{x, y}); }
  // Pressed at one point, moved in a few even steps (the first within the
  // drag distance, as a hand starts slowly) and released at the other.
  Hand& Drag(int x, int y, int toX, int toY) {
    Press(Pixel{x, y});
    Line("pointer-move " + Xy(Pixel{x + (toX > x ? 6 : -6), y})).Frames(1);
    for (int step = 1; step <= 4; ++step)
      Line("pointer-move " + Xy(Pixel{x + (toX - x) * step / 4, y + (toY - y) * step / 4})).Frames(1);
    return Line("pointer-up 1 " + Xy(Pixel{toX, toY})).Frames(2);
  }
  // A scene built and faded in. A busy machine stretches the game's time
  // (a frame of more than 200 ms counts as 16), so frames are waited too.
  Hand& SceneShown() { return Wait(2000).Frames(10).Wait(1500).Frames(40); }
  // The last piece's effect, the congratulations and the round score's
  // typing (eight seconds of the game's own time, which 500 frames give
  // however slowly they come), then Continue; the next level is built after the fade. On a busy
  // machine the window may not be up yet: Continue is pressed again a few
  // seconds later, as a person would, until the next level ends the run.
  Hand& RoundScoreContinue() {
    Wait(8000).Frames(500);
    for (int press = 0; press < 6; ++press) Tap(kRoundScoreContinueX, kRoundScoreContinueY).Wait(5000).Frames(30);
    return Line("close");
  }
};

struct PuzzlesByHand : PuzzleRun {
  void SetUp() override {
    PuzzleRun::SetUp();
    std::ofstream(data.path / "vkt.kcf", std::ios::app) << "InputScript = \"rom://input.txt\"\n";
  }
  // Where the seeded level lays its pieces, with no input.
  std::map<std::string, PieceDump> Laid(const std::string& level, int seed) {
    data.Write("input.txt", "1 wait 1\n");
    Play(Begin(level, seed) + "awaitbuilt " + level + "\nwait ms 900\ndump pieces\nquit\n");
    return Pieces(dump);
  }
  // A player who is not casual and has no cheat keys.
  static std::string Begin(const std::string& level, int seed) {
    return "profile create ann\ndestroy splashScreen\nseed " + std::to_string(seed) + "\nscene " + level + "\n";
  }
  // The level played by the script's hand; the probe records the level's
  // end with the HUD's purse the frame after it (the round score has paid
  // by then), the round score's purse row as Continue is pressed, and the
  // next level's build.
  void PlayedByHand(const std::string& level, int seed, const Hand& hand, const std::string& next) {
    data.Write("input.txt", hand.text);
    Play(Begin(level, seed) + "watch LevelComplete currency\nwatch continueGame score\nlisten CompletionRequirementMet\n"
         "awaitbuilt " + level + "\nawaitbuilt " + next + "\nwait ms 300\nquit\n");
  }
  // The level ended once, the round score's purse row and the HUD's purse
  // showed the purse with the reward (a puzzle's 500; -1: at least that, as
  // items found on the way pay their coins too), and the next level was
  // built.
  void EndedAndWentOn(const std::string& next, int purse = 500) {
    EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump << log;
    std::vector<int> shown;
    for (const char* row : {"watched score", "watched currency"}) {
      const std::vector<std::string> lines = Dumped(dump, row);
      ASSERT_FALSE(lines.empty()) << row << "\n" << dump;
      const std::string text = lines[0].substr(lines[0].rfind(' ') + 1);
      ASSERT_FALSE(text.empty()) << row;
      ASSERT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << row << " " << lines[0];
      shown.push_back(std::stoi(text));
    }
    EXPECT_EQ(shown[0], shown[1]);
    if (purse >= 0) EXPECT_EQ(shown[0], purse);
    else EXPECT_GE(shown[0], 500);
    EXPECT_NE(dump.find("built " + next + " "), std::string::npos) << dump;
    // A puzzle waits for its pieces, not for a pick list.
    EXPECT_EQ(log.find("Not enough entities"), std::string::npos) << log;
    EXPECT_GT(Occurrences(dump, "heard CompletionRequirementMet"), 0) << dump;
    EXPECT_EQ(dump.find("hogPickList"), std::string::npos) << dump;
  }
};

TEST_F(PuzzlesByHand, TheStarsTappedInOrder) {
  const std::map<std::string, PieceDump> stars = Laid("jtd_stars", 5);
  ASSERT_EQ(stars.size(), 8u) << dump;
  Hand hand;
  hand.SceneShown();
  for (int n = 1; n <= 7; ++n) {
    const PieceDump& star = stars.at("JTD-" + std::to_string(n) + ".png");
    hand.Tap(star.x, star.y);
  }
  PlayedByHand("jtd_stars", 5, hand.RoundScoreContinue(), "library");
  EndedAndWentOn("library");
}

TEST_F(PuzzlesByHand, TheGearsTurnedRoundTheRing) {
  const std::map<std::string, PieceDump> gears = Laid("rot_gears", 5);
  ASSERT_EQ(gears.size(), 3u) << dump;
  // A tap turns its gear a quarter forward and the next of the ring a
  // quarter back: taps t with step[g] + t[g] - t[g - 1] a whole turn.
  std::array<int, 3> step{}, taps{};
  for (int g = 0; g < 3; ++g) step[size_t(g)] = Quarter(gears.at("ROT-gear" + std::to_string(g + 1) + ".png").angle);
  bool found = false;
  for (int n = 0; n < 64 && !found; ++n) {
    taps = {n % 4, n / 4 % 4, n / 16};
    found = true;
    for (int g = 0; g < 3; ++g)
      if ((step[size_t(g)] + taps[size_t(g)] - taps[size_t((g + 2) % 3)] + 8) % 4 != 0) found = false;
  }
  ASSERT_TRUE(found);
  Hand hand;
  hand.SceneShown();
  for (int g = 0; g < 3; ++g) {
    const PieceDump& gear = gears.at("ROT-gear" + std::to_string(g + 1) + ".png");
    for (int t = 0; t < taps[size_t(g)]; ++t) hand.Tap(gear.x, gear.y).Wait(300);
  }
  PlayedByHand("rot_gears", 5, hand.RoundScoreContinue(), "flp_window");
  EndedAndWentOn("flp_window");
}

TEST_F(PuzzlesByHand, TheWindowPanesSwappedHome) {
  const std::map<std::string, PieceDump> panes = Laid("flp_window", 4);
  ASSERT_EQ(panes.size(), 6u) << dump;
  // Pane n's home: 388 + 124 col, 280 + 208 row.
  std::map<std::string, std::pair<int, int>> at;
  for (const auto& [name, p] : panes) at[name] = {p.x, p.y};
  Hand hand;
  hand.SceneShown();
  for (const auto& [name, unused] : panes) {
    const int n = name[8] - '0';
    const std::pair<int, int> home{388 + 124 * ((n - 1) % 3), 280 + 208 * ((n - 1) / 3)};
    if (at[name] == home) continue;
    std::string onHome;
    for (const auto& [other, place] : at)
      if (place == home) onHome = other;
    ASSERT_FALSE(onHome.empty()) << name;
    hand.Tap(at[name].first, at[name].second).Tap(home.first, home.second);
    std::swap(at[name], at[onHome]);
  }
  PlayedByHand("flp_window", 4, hand.RoundScoreContinue(), "sld_tiles");
  EndedAndWentOn("sld_tiles");
}

using Layout = vkt_test::TilesBoard;


TEST_F(PuzzlesByHand, TheTilesSlidBackIntoOrder) {
  // Squares at 392 + 120 col, 264 + 120 row.
  Layout layout{};
  for (const auto& [name, p] : Laid("sld_tiles", 1)) layout[size_t((p.y - 264) / 120 * 3 + (p.x - 392) / 120)] = name[8] - '0';
  const std::vector<int> taps = vkt_test::TilesSolution(layout);
  ASSERT_FALSE(taps.empty());
  Hand hand;
  hand.SceneShown();
  Layout at = layout;
  for (const int tile : taps) {
    int square = 0, gap = 0;
    while (at[size_t(square)] != tile) ++square;
    while (at[size_t(gap)] != 0) ++gap;
    hand.Tap(392 + 120 * (square % 3), 264 + 120 * (square / 3)).Frames(2);
    std::swap(at[size_t(square)], at[size_t(gap)]);
  }
  PlayedByHand("sld_tiles", 1, hand.RoundScoreContinue(), "dif_portraits");
  EndedAndWentOn("dif_portraits");
}

TEST_F(PuzzlesByHand, TheDifferencesFoundOnEitherPortrait) {
  const std::map<std::string, PieceDump> differences = Laid("dif_portraits", 5);
  ASSERT_EQ(differences.size(), 8u) << dump;
  Hand hand;
  hand.SceneShown();
  // Two on the left portrait, two on the right.
  for (const char* name : {"DIF-diff1a.png", "DIF-diff2b.png", "DIF-diff3b.png", "DIF-diff4a.png"})
    hand.Tap(differences.at(name).x, differences.at(name).y).Wait(200);
  PlayedByHand("dif_portraits", 5, hand.RoundScoreContinue(), "jig_harbour");
  EndedAndWentOn("jig_harbour");
}

TEST_F(PuzzlesByHand, TheCardsTurnedInPairs) {
  const std::map<std::string, PieceDump> cards = Laid("prs_cards", 5);
  ASSERT_EQ(cards.size(), 6u) << dump;
  Hand hand;
  hand.SceneShown();
  for (const char* pair : {"1", "2", "3"}) {
    const PieceDump& a = cards.at(std::string("PRS-card") + pair + "a.png");
    const PieceDump& b = cards.at(std::string("PRS-card") + pair + "b.png");
    hand.Tap(a.x, a.y).Tap(b.x, b.y).Wait(300);
  }
  PlayedByHand("prs_cards", 5, hand.RoundScoreContinue(), "ins_cellar");
  EndedAndWentOn("ins_cellar");
}

TEST_F(PuzzlesByHand, TheCellarsKeysDraggedOntoTheirLocks) {
  // The crowbar (-300, -150) onto the barrel (-250, 100), the old key
  // (300, -150) onto the chest (250, 120).
  Hand hand;
  hand.SceneShown();
  hand.Drag(212, 234, 262, 484).Wait(2500).Drag(812, 234, 762, 504);
  // The cellar is a scene level: its list names the tasks of the barrel and
  // the chest, which their locks complete.
  PlayedByHand("ins_cellar", 5, hand.RoundScoreContinue(), "end");
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump << log;
  EXPECT_NE(dump.find("built end "), std::string::npos) << dump;
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// The harbour's pieces: 160 x 140, homes at 352 + 160 col, 176 + 140 row.
struct HarbourPiece {
  std::string name;
  int x, y, quarters, index;
  int homeX() const { return 352 + 160 * ((index - 1) % 3); }
  int homeY() const { return 176 + 140 * ((index - 1) / 3); }
};

std::vector<HarbourPiece> HarbourPieces(const std::map<std::string, PieceDump>& dumped) {
  std::vector<HarbourPiece> pieces;
  for (const auto& [name, p] : dumped) pieces.push_back({name, p.x, p.y, Quarter(p.angle), name[8] - '0'});
  std::sort(pieces.begin(), pieces.end(), [](const HarbourPiece& a, const HarbourPiece& b) { return a.index < b.index; });
  return pieces;
}

// A point a person sees of the piece: on it, drawn over by none of the
// pieces still on the stack built after it (they are drawn in front), and
// above the HUD's bottom panel. x -1 when there is none.
std::pair<int, int> VisiblePoint(const std::vector<HarbourPiece>& stack, const HarbourPiece& piece) {
  for (int dy = -50; dy <= 50; dy += 10)
    for (int dx = 50; dx >= -50; dx -= 10) {
      const int x = piece.x + dx, y = piece.y + dy;
      if (y >= 640) continue;
      bool covered = false;
      for (const HarbourPiece& other : stack)
        if (other.index > piece.index && std::abs(other.x - x) <= 82 && std::abs(other.y - y) <= 82) covered = true;
      if (!covered) return {x, y};
    }
  return {-1, -1};
}

// Every piece of the stack (the first `count` that can be reached, each from
// a point of it a person sees) dragged home from where it is pressed, then
// tapped round until it is upright; the pieces dragged leave the stack.
void PiecesHome(Hand& hand, std::vector<HarbourPiece>& stack, size_t count) {
  for (size_t done = 0; done < count && !stack.empty(); ++done) {
    auto next = std::find_if(stack.begin(), stack.end(),
                             [&](const HarbourPiece& p) { return VisiblePoint(stack, p).first >= 0; });
    ASSERT_NE(next, stack.end());
    const auto [x, y] = VisiblePoint(stack, *next);
    hand.Drag(x, y, x + next->homeX() - next->x, y + next->homeY() - next->y);
    for (int tap = 0; tap < (4 - next->quarters) % 4; ++tap) hand.Tap(next->homeX(), next->homeY());
    hand.Wait(200);
    stack.erase(next);
  }
}

TEST_F(PuzzlesByHand, TheHarbourPiecesDraggedHomeFromWherePressedAndTurned) {
  std::vector<HarbourPiece> stack = HarbourPieces(Laid("jig_harbour", 5));
  ASSERT_EQ(stack.size(), 6u) << dump;
  Hand hand;
  hand.SceneShown();
  PiecesHome(hand, stack, 6);
  PlayedByHand("jig_harbour", 5, hand.RoundScoreContinue(), "prs_cards");
  EndedAndWentOn("prs_cards");
}

TEST_F(PuzzlesByHand, TheHarbourLeftForTheMenuHalfDoneAndFinishedOnContinue) {
  std::vector<HarbourPiece> stack = HarbourPieces(Laid("jig_harbour", 3));
  ASSERT_EQ(stack.size(), 6u) << dump;
  Hand hand;
  hand.SceneShown();
  PiecesHome(hand, stack, 3);
  // The pause menu's quit to the main menu stores the level; its Continue
  // builds it again from the store, the three pieces home.
  hand.Wait(2500).Tap(kHudMenuX, kHudMenuY).Wait(1000).Frames(20).Tap(kPauseQuitX, kPauseQuitY).SceneShown();
  hand.Tap(kMenuContinueX, kMenuContinueY).SceneShown();
  PiecesHome(hand, stack, 3);
  PlayedByHand("jig_harbour", 3, hand.RoundScoreContinue(), "prs_cards");
  EXPECT_EQ(Occurrences(dump, "built jig_harbour "), 2) << dump;
  // The pieces placed before the menu met their requirements again when
  // the level was built from its store.
  EXPECT_EQ(Occurrences(dump, "heard CompletionRequirementMet"), 9) << dump;
  EndedAndWentOn("prs_cards");
}

}  // namespace

// The puzzles whose pieces move, in the real host: a first run dumps where the
// seeded (or fixed) scramble put the pieces, a second run with the same seed
// plays moves worked out from that dump.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle_run.h"
#include "tests/support/tiles_solution.h"

using namespace hog_game;

namespace {

// A solved piece meets its requirement when its collection effect ends; the
// level completes after the congratulations screen, and its round score then
// shows.
const std::string kEffectsEnd = "wait ms 2500\n";
const std::string kCongratulationsEnd = "await roundScoreContinueButton\n";

struct MovingPieces : PuzzleRun {};

// Harbour pieces: 160 x 140, homes 352 + 160 col, 176 + 140 row.
struct HarbourPiece {
  std::string name;
  PieceDump at;
  int homeX, homeY, index;
};

// A point of the piece that no piece built after it covers (the newest
// listener gets a press first), or x -1.
std::pair<int, int> FreePoint(const std::vector<HarbourPiece>& pieces, const HarbourPiece& piece) {
  for (int dy = -50; dy <= 50; dy += 10)
    for (int dx = -50; dx <= 50; dx += 10) {
      const int x = piece.at.x + dx, y = piece.at.y + dy;
      bool covered = false;
      for (const HarbourPiece& other : pieces)
        if (other.index > piece.index && std::abs(other.at.x - x) <= 82 && std::abs(other.at.y - y) <= 82) covered = true;
      if (!covered) return {x, y};
    }
  return {-1, -1};
}

TEST_F(MovingPieces, HarbourPiecesSnapUnder16UnitsAndTurnedOnesNeedTaps) {
  // The first seed whose scatter leaves two unturned pieces and a piece one
  // step round, each with a point free to press.
  int seed = 0;
  HarbourPiece snap, miss, turned;
  std::pair<int, int> snapAt, missAt, turnedAt;
  for (int s = 1; s <= 12 && !seed; ++s) {
    Play(Start("jig_harbour", s) + "dump pieces\nquit\n");
    std::vector<HarbourPiece> pieces;
    for (const auto& [name, p] : Pieces(dump)) {
      const int n = name[8] - '0';
      pieces.push_back({name, p, 352 + 160 * ((n - 1) % 3), 176 + 140 * ((n - 1) / 3), n});
    }
    ASSERT_EQ(pieces.size(), 6u) << dump;
    std::vector<const HarbourPiece*> unturned, once;
    for (const HarbourPiece& p : pieces) {
      if (FreePoint(pieces, p).first < 0) continue;
      if (Quarter(p.at.angle) == 0) unturned.push_back(&p);
      if (Quarter(p.at.angle) == 1) once.push_back(&p);
    }
    if (unturned.size() < 2 || once.empty()) continue;
    seed = s;
    snap = *unturned[0];
    miss = *unturned[1];
    turned = *once[0];
    snapAt = FreePoint(pieces, snap);
    missAt = FreePoint(pieces, miss);
    turnedAt = FreePoint(pieces, turned);
  }
  ASSERT_NE(seed, 0) << "no seed gave the pieces the test needs";

  // A drag takes hold at the first move past 16 pixels (these pieces take
  // taps too); the piece follows the pointer from the press on.
  auto drag = [](std::pair<int, int> from, int dx, int dy) {
    const int x = from.first, y = from.second;
    return Pointer("down", x, y) + Pointer("move", x, y + 20) + Pointer("move", x + dx, y + dy) +
           Pointer("up", x + dx, y + dy) + "wait frames 2\n";
  };
  std::string script = Start("jig_harbour", seed) + "listen LevelComplete\n";
  script += drag(snapAt, snap.homeX + 15 - snap.at.x, snap.homeY + 15 - snap.at.y);
  script += drag(missAt, miss.homeX + 16 - miss.at.x, miss.homeY - miss.at.y);
  script += drag(turnedAt, turned.homeX - turned.at.x, turned.homeY - turned.at.y) + kEffectsEnd + Mark(0) + "dump pieces\n";
  script += TapAt(turned.homeX, turned.homeY) + "wait frames 2\n" + TapAt(turned.homeX, turned.homeY) + "wait frames 2\n" +
            Mark(1) + "dump pieces\n" + TapAt(turned.homeX, turned.homeY) + "wait frames 2\n" + kEffectsEnd + Mark(2) +
            "dump pieces\nchar s\nwait frames 2\n" + Mark(3) + "dump pieces\n" + kCongratulationsEnd + "quit\n";
  Play(script);

  std::map<std::string, PieceDump> dropped = Pieces(Section(dump, 0));
  EXPECT_EQ(dropped[snap.name].x, snap.homeX) << dump;
  EXPECT_EQ(dropped[snap.name].y, snap.homeY);
  EXPECT_EQ(dropped[snap.name].state, 2);
  EXPECT_EQ(dropped[miss.name].x, miss.homeX + 16);
  EXPECT_EQ(dropped[miss.name].state, 0);
  EXPECT_EQ(dropped[turned.name].x, turned.homeX);
  EXPECT_EQ(dropped[turned.name].state, 0);
  EXPECT_EQ(Quarter(Pieces(Section(dump, 1))[turned.name].angle), 3);
  EXPECT_EQ(Pieces(Section(dump, 1))[turned.name].state, 0);
  EXPECT_EQ(Pieces(Section(dump, 2))[turned.name].state, 2);
  EXPECT_EQ(Pieces(Section(dump, 2))[turned.name].angle, 0);
  for (const auto& [name, piece] : Pieces(Section(dump, 3))) EXPECT_EQ(piece.state, 2) << name;
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump;
}

TEST_F(MovingPieces, ARotationStepThatIsNoFractionOfATurnIsReportedAndPlaysFiveSteps) {
  const std::string file = "scenes/jig_harbour/jig_harbour.txt";
  data.Write(file, ReadWholeFile(kGameFolder / file) + "rotationStep = \"70\",\n");
  Play(Start("jig_harbour", 3) + "dump pieces\nquit\n");
  std::map<std::string, PieceDump> pieces = Pieces(dump);
  ASSERT_EQ(pieces.size(), 6u) << dump;
  for (const auto& [name, piece] : pieces) {
    // Multiples of a fifth of a turn, 1256.6 milliradians.
    const double fifths = piece.angle / 1256.637;
    EXPECT_NEAR(fifths, static_cast<int>(fifths + 0.5), 0.01) << name << " " << piece.angle;
  }
  size_t reports = 0;
  for (size_t at = log.find("Jigsaw rotation angle must be a fraction of 360."); at != std::string::npos;
       at = log.find("Jigsaw rotation angle must be a fraction of 360.", at + 1))
    ++reports;
  EXPECT_EQ(reports, 6u) << log;
}

using Layout = vkt_test::TilesBoard;

Layout TilesOf(const std::map<std::string, PieceDump>& pieces) {
  Layout layout{};
  for (const auto& [name, p] : pieces) layout[size_t((p.y - 264) / 120 * 3 + (p.x - 392) / 120)] = name[8] - '0';
  return layout;
}


TEST_F(MovingPieces, TheTilesScrambleAlikeEveryRunAndTapsFromTheDumpSolveThem) {
  Play(Start("sld_tiles", 1) + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> first = Pieces(dump);
  ASSERT_EQ(first.size(), 9u) << dump;
  const Layout layout = TilesOf(first);
  EXPECT_NE(layout, (Layout{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_EQ(first.at("SLD-tile0.png").visible, 0);
  const std::vector<int> taps = vkt_test::TilesSolution(layout);
  ASSERT_FALSE(taps.empty());

  // Another seed, the same layout; the taps at each tile's place then.
  std::string script = Start("sld_tiles", 2) + "listen LevelComplete\n" + Mark(0) + "dump pieces\n";
  Layout at = layout;
  for (const int tile : taps) {
    int square = 0, gap = 0;
    while (at[size_t(square)] != tile) ++square;
    while (at[size_t(gap)] != 0) ++gap;
    script += TapAt(392 + 120 * (square % 3), 264 + 120 * (square / 3)) + "wait frames 3\n";
    std::swap(at[size_t(square)], at[size_t(gap)]);
  }
  script += kEffectsEnd + kCongratulationsEnd + Mark(1) + "dump pieces\nquit\n";
  Play(script);
  EXPECT_EQ(TilesOf(Pieces(Section(dump, 0))), layout);
  const std::map<std::string, PieceDump> solved = Pieces(Section(dump, 1));
  ASSERT_EQ(solved.size(), 9u) << dump;
  // Every tile landed exactly on its square, the gap shows, all are solved.
  EXPECT_EQ(TilesOf(solved), (Layout{1, 2, 3, 4, 5, 6, 7, 8, 0})) << dump;
  for (const auto& [name, tile] : solved) {
    EXPECT_EQ((tile.x - 392) % 120, 0) << name;
    EXPECT_EQ((tile.y - 264) % 120, 0) << name;
    EXPECT_EQ(tile.state, 2) << name;
    EXPECT_EQ(tile.visible, 1) << name;
  }
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump;
}

TEST_F(MovingPieces, WindowPanesSwapHomeAndTheLastSwapSolvesTwo) {
  Play(Start("flp_window", 4) + "dump pieces\nquit\n");
  std::map<std::string, PieceDump> shuffled = Pieces(dump);
  ASSERT_EQ(shuffled.size(), 6u) << dump;
  // Pane n's home: 388 + 124 col, 280 + 208 row.
  std::map<std::string, std::pair<int, int>> home, at;
  for (const auto& [name, p] : shuffled) {
    const int n = name[8] - '0';
    home[name] = {388 + 124 * ((n - 1) % 3), 280 + 208 * ((n - 1) / 3)};
    at[name] = {p.x, p.y};
    EXPECT_NE(at[name], home[name]) << name << " is home after the shuffle";
  }
  // A tap twice on one pane selects and deselects it; then each pane in turn
  // is swapped with the pane on its home.
  const std::string firstPane = shuffled.begin()->first;
  std::string script = Start("flp_window", 4) + "listen CompletionRequirementMet\nlisten LevelComplete\n" +
                       TapAt(at[firstPane].first, at[firstPane].second) + "wait frames 2\n" +
                       TapAt(at[firstPane].first, at[firstPane].second) + "wait frames 2\n";
  std::vector<std::string> swaps;
  for (const auto& [name, unused] : shuffled) {
    if (at[name] == home[name]) continue;
    std::string onHome;
    for (const auto& [other, place] : at)
      if (place == home[name]) onHome = other;
    std::string swap = TapAt(at[name].first, at[name].second) + "wait frames 2\n" +
                       TapAt(at[onHome].first, at[onHome].second) + "wait frames 2\n";
    std::swap(at[name], at[onHome]);
    swaps.push_back(swap);
  }
  ASSERT_GE(swaps.size(), 2u);
  for (size_t i = 0; i + 1 < swaps.size(); ++i) script += swaps[i];
  script += kEffectsEnd + Mark(0) + "dump pieces\n" + swaps.back() + kEffectsEnd + Mark(1) + "dump pieces\n" +
            kCongratulationsEnd + "quit\n";
  Play(script);
  int solvedBefore = 0;
  for (const auto& [name, pane] : Pieces(Section(dump, 0))) solvedBefore += pane.state == 2;
  EXPECT_EQ(solvedBefore, 4) << dump;
  for (const auto& [name, pane] : Pieces(Section(dump, 1))) {
    EXPECT_EQ(pane.state, 2) << name;
    EXPECT_EQ(std::make_pair(pane.x, pane.y), home[name]) << name;
  }
  EXPECT_EQ(Count(dump, "heard CompletionRequirementMet"), 6) << dump;
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump;
}

}  // namespace

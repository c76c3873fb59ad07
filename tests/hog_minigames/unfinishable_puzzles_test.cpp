// Puzzles that no moves can finish. Built from its files, such a level is
// refused with one line; loaded from a stored state, the state is dropped
// with one line and the puzzle built afresh. Each kind judges its own
// pieces: dots numbered from 1 without a gap, cards in pairs, jigsaw homes
// where a drop places a piece, flip-saw panes and slide tiles on their
// places, one a place.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <utility>

#include "krcore/src/krNCoreUtils.h"
#include "puzzle_fixture.h"

namespace {

struct Built {
  const char* name;
  std::vector<puzzletest::Piece> pieces;
  // The fault the level is refused for; empty: it is built.
  const char* fault;
};

void PrintTo(const Built& c, std::ostream* out) { *out << c.name; }

struct BuiltPuzzles : puzzletest::PuzzleWorld, ::testing::WithParamInterface<Built> {};

TEST_P(BuiltPuzzles, AreRefusedWithOneLineWhenNoMovesFinishThem) {
  const Built& c = GetParam();
  krCHogLevel* built = LevelLoad("tunf", c.pieces);
  if (!*c.fault) {
    EXPECT_NE(built, nullptr) << Output();
    EXPECT_EQ(OutputCount("the level cannot be played"), 0) << Output();
    return;
  }
  EXPECT_EQ(built, nullptr);
  EXPECT_EQ(OutputCount(std::string("scenes/tunf/: ") + c.fault +
                        "; the level cannot be played, going to the main menu."),
            1)
      << Output();
}

// Pieces of 20 x 20 on the fixture's canvas of 320 x 240: a dragged piece
// keeps within 150 of the centre across and 110 down.
INSTANTIATE_TEST_SUITE_P(
    Files, BuiltPuzzles,
    ::testing::Values(
        Built{"DotsWithoutThree",
              {{"JTD-1.png", -40, 0, 10, 10}, {"JTD-2.png", 0, 0, 10, 10}, {"JTD-4.png", 40, 0, 10, 10}},
              "the join-the-dots can never be finished: no dot is numbered 3"},
        Built{"TwoDotsNumberedTwo",
              {{"JTD-1.png", -40, 0, 10, 10}, {"JTD-2.png", 0, 0, 10, 10}, {"JTD-02.png", 40, 0, 10, 10}},
              "the join-the-dots can never be finished: JTD-2.png and JTD-02.png are both dot 2"},
        Built{"ADotNumberedNought",
              {{"JTD-0.png", -40, 0, 10, 10}, {"JTD-1.png", 0, 0, 10, 10}},
              "the join-the-dots can never be finished: JTD-0.png is numbered 0, before the first dot"},
        Built{"DotsFromOneAndADecoy",
              {{"JTD-1.png", -40, 0, 10, 10}, {"JTD-2.png", 0, 0, 10, 10}, {"JTD-dummy.png", 40, 0, 10, 10}},
              ""},
        Built{"ACardWithoutItsTwin",
              {{"PRS-card1a.png", -40, 0, 20, 20}, {"PRS-card1b.png", 0, 0, 20, 20}, {"PRS-card2a.png", 40, 0, 20, 20}},
              "the pairs can never be finished: PRS-card2a.png has no pair"},
        Built{"ThreeCardsOfANumber",
              {{"PRS-card1a.png", -40, 0, 20, 20}, {"PRS-card1b.png", 0, 0, 20, 20}, {"PRS-card1c.png", 40, 0, 20, 20}},
              "the pairs can never be finished: 3 cards are numbered 1, one of them without a pair"},
        Built{"FourCardsOfANumber",
              {{"PRS-card1a.png", -60, 0, 20, 20},
               {"PRS-card1b.png", -20, 0, 20, 20},
               {"PRS-card1c.png", 20, 0, 20, 20},
               {"PRS-card1d.png", 60, 0, 20, 20}},
              ""},
        Built{"AJigsawHomeOffTheScreen",
              {{"JIG-1.png", 0, 0, 20, 20}, {"JIG-2.png", 200, 0, 20, 20}},
              "the jigsaw can never be finished: JIG-2.png's home lies off the screen, where no drop places it"},
        Built{"AJigsawHomeBelowTheScreen",
              {{"JIG-1.png", 0, 126, 20, 20}},
              "the jigsaw can never be finished: JIG-1.png's home lies off the screen, where no drop places it"},
        // A drop at the edge, 15 short of the home, snaps the piece home.
        Built{"AJigsawHomeWithinTheSnapOfTheEdge", {{"JIG-1.png", -165, 125, 20, 20}}, ""},
        Built{"ASlideWithoutItsGap",
              {{"SLD-tile1.png", -20, 0, 20, 20}, {"SLD-tile2.png", 0, 0, 20, 20}, {"SLD-tile3.png", 20, 0, 20, 20}},
              "the slide puzzle can never be finished: no tile named SLD-tile0 is its gap"}),
    [](const ::testing::TestParamInfo<Built>& info) { return std::string(info.param.name); });

// A stored state whose panes or tiles stand off their places, or two on one,
// is dropped with one line and the puzzle is built afresh: on its places,
// one a place.
struct Stored {
  const char* name;
  const char* level;
  std::vector<puzzletest::Piece> pieces;
  // Moves the pieces of the level as a damaged state leaves them.
  std::function<void(krCHogLevel&)> damage;
  const char* fault;
};

void PrintTo(const Stored& c, std::ostream* out) { *out << c.name; }

struct StoredPuzzles : puzzletest::PuzzleWorld, ::testing::WithParamInterface<Stored> {};

std::vector<puzzletest::Piece> Panes() {
  std::vector<puzzletest::Piece> panes;
  for (int n = 1; n <= 6; ++n)
    panes.push_back({"FLP-pane" + std::to_string(n) + ".png", ((n - 1) % 3 - 1) * 40, n <= 3 ? -20 : 20, 20, 20});
  return panes;
}
// A board of two by two, the gap at its bottom right.
std::vector<puzzletest::Piece> Square() {
  return {{"SLD-tile1.png", -10, -10, 20, 20},
          {"SLD-tile2.png", 10, -10, 20, 20},
          {"SLD-tile3.png", -10, 10, 20, 20},
          {"SLD-tile0.png", 10, 10, 20, 20}};
}
krCEntity* Named(krCHogLevel& level, const char* name) { return level.entityFind(krStr(name)); }

TEST_P(StoredPuzzles, AreDroppedWithOneLineAndBuiltAfresh) {
  const Stored& c = GetParam();
  krNCoreUtils::randomSeed(5);
  ASSERT_NE(LevelLoad(c.level, c.pieces), nullptr) << Output();
  std::set<std::pair<s32, s32>> places;
  for (const puzzletest::Piece& piece : c.pieces) places.insert({piece.x, piece.y});
  c.damage(*level);
  OutputClear();
  App([&] { Reload(); });
  ASSERT_NE(level, nullptr) << Output();
  EXPECT_EQ(OutputCount(std::string("saved game: levdat:") + c.level + " leaves the level unplayable (" + c.fault +
                        "); the level is built afresh."),
            1)
      << Output();
  EXPECT_EQ(OutputCount("saved game:"), 1) << Output();
  std::set<std::pair<s32, s32>> standing;
  for (const puzzletest::Piece& piece : c.pieces) {
    const krPoint at = Find(piece.name)->posGet();
    standing.insert({at.x, at.y});
  }
  EXPECT_EQ(standing, places);
  // What it stores then loads as it stands.
  OutputClear();
  App([&] { Reload(); });
  EXPECT_EQ(OutputCount("saved game:"), 0) << Output();
}

INSTANTIATE_TEST_SUITE_P(
    States, StoredPuzzles,
    ::testing::Values(
        Stored{"PanesOnOnePlace", "tflp", Panes(),
               [](krCHogLevel& level) { Named(level, "FLP-pane1.png")->posSet(Named(level, "FLP-pane2.png")->posGet()); },
               "the flip-saw can never be finished: FLP-pane1.png and FLP-pane2.png lie on one place"},
        Stored{"PaneAUnitOff", "tflp", Panes(),
               [](krCHogLevel& level) {
                 krCEntity* pane = Named(level, "FLP-pane4.png");
                 pane->posSet(krPoint(pane->posGet().x, pane->posGet().y + 1));
               },
               "the flip-saw can never be finished: FLP-pane4.png lies on no place of the picture"},
        Stored{"TileAUnitOff", "tsld", Square(),
               [](krCHogLevel& level) {
                 krCEntity* tile = Named(level, "SLD-tile2.png");
                 tile->posSet(krPoint(tile->posGet().x - 1, tile->posGet().y));
               },
               "the slide puzzle can never be finished: SLD-tile2.png lies on no place of the board"},
        Stored{"TilesOnOnePlace", "tsld", Square(),
               [](krCHogLevel& level) { Named(level, "SLD-tile3.png")->posSet(Named(level, "SLD-tile1.png")->posGet()); },
               "the slide puzzle can never be finished: SLD-tile1.png and SLD-tile3.png lie on one place"}),
    [](const ::testing::TestParamInfo<Stored>& info) { return std::string(info.param.name); });

}  // namespace

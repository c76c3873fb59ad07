// Slide-a-square: the fixed scramble, taps next to the gap, the tile's slide
// and exact landing, the solved picture and the reload.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <ostream>
#include <queue>

#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Tile = krCSlidasquareMinigameComponent;
using Layout = std::array<int, 9>;  // the tile number at each square, 0 the gap

struct Slide : puzzletest::PuzzleWorld {
  // A 3x3 puzzle of 20-unit tiles centred on the origin, the gap bottom right.
  krCHogLevel* Load(const std::string& settings = "") {
    std::vector<puzzletest::Piece> tiles;
    for (int n = 1; n <= 9; ++n) {
      const int square = n - 1;
      tiles.push_back({"SLD-tile" + std::to_string(n % 9) + ".png", (square % 3 - 1) * 20, (square / 3 - 1) * 20, 20, 20});
    }
    return LevelLoad("tsld", tiles, settings);
  }
  krCEntity* T(int n) { return Find("SLD-tile" + std::to_string(n) + ".png"); }
  Tile* Of(int n) { return PieceOf<Tile>("SLD-tile" + std::to_string(n) + ".png"); }
  Layout Now() {
    Layout layout{};
    for (int n = 0; n <= 8; ++n) {
      const krPoint p = T(n)->posGet();
      layout[(p.y / 20 + 1) * 3 + (p.x / 20 + 1)] = n;
    }
    return layout;
  }
  // The shortest list of tiles to tap, breadth first over the layouts.
  static std::vector<int> Solution(const Layout& from) {
    const Layout goal{1, 2, 3, 4, 5, 6, 7, 8, 0};
    std::map<Layout, std::pair<Layout, int>> came;
    std::queue<Layout> open;
    open.push(from);
    came[from] = {from, -1};
    while (!open.empty()) {
      const Layout at = open.front();
      open.pop();
      if (at == goal) break;
      int gap = 0;
      while (at[gap] != 0) ++gap;
      for (const int d : {-3, 3, -1, 1}) {
        const int next = gap + d;
        if (next < 0 || next > 8 || ((d == 1 || d == -1) && next / 3 != gap / 3)) continue;
        Layout moved = at;
        std::swap(moved[gap], moved[next]);
        if (came.count(moved)) continue;
        came[moved] = {at, at[next]};
        open.push(moved);
      }
    }
    std::vector<int> taps;
    for (Layout at = goal; came.count(at) && came[at].second != -1; at = came[at].first) taps.insert(taps.begin(), came[at].second);
    return taps;
  }
};

TEST_F(Slide, TheSceneScramblesTheSameWayEveryTimeAndHidesTheGap) {
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(Tile::gapGet(), T(0));
  EXPECT_FALSE(T(0)->isVisible());
  EXPECT_EQ(Of(5)->homeGet().x, 0);
  EXPECT_EQ(Of(5)->homeGet().y, 0);
  const Layout first = Now();
  EXPECT_NE(first, (Layout{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  level->destroy();
  krINode::flaggedNodesDestroy();
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(Now(), first);
}

// A board of many tiles of three sizes, on repeated and crowded places and
// in no order, scrambles as one pass of every tile's set-up over all the
// tiles in list order makes it: each tile beside the gap (within its own
// size, on the gap's row or column) swaps places with it. Worked out here
// from the coordinates alone.
TEST_F(Slide, ABoardOfManyTilesScramblesAsEachTilesPassOverAllOfThemMakesIt) {
  struct Kind {
    const char* name;
    int w, h;
  };
  const Kind kinds[] = {{"SLD-tile1", 20, 20}, {"SLD-tile2", 40, 20}, {"SLD-tile3", 20, 60}};
  std::vector<puzzletest::Piece> tiles;
  std::vector<krPoint> sizes;
  u32 random = 12345;
  auto next = [&random](u32 n) {
    random = random * 1103515245u + 12345u;
    return (random >> 16) % n;
  };
  for (int i = 0; i < 400; ++i) {
    if (i == 150) {
      tiles.push_back({"SLD-tile0.png", 0, 0, 20, 20});
      sizes.emplace_back(20, 20);
    }
    const Kind& kind = kinds[next(3)];
    // A 7 x 7 grid of 20 units; every tenth tile where the one before is.
    int x = (static_cast<int>(next(7)) - 3) * 20, y = (static_cast<int>(next(7)) - 3) * 20;
    if (i % 10 == 9) x = tiles.back().x, y = tiles.back().y;
    // Each its own name, as a level names its pieces: play finds them so.
    tiles.push_back({std::string(kind.name) + "-" + std::to_string(i) + ".png", x, y, kind.w, kind.h});
    sizes.emplace_back(kind.w, kind.h);
  }
  std::vector<krPoint> expected;
  for (const puzzletest::Piece& tile : tiles) expected.emplace_back(tile.x, tile.y);
  const size_t gap = 150;
  for (size_t pass = 0; pass < tiles.size(); ++pass)
    for (size_t i = 0; i < tiles.size(); ++i) {
      const krPoint d = expected[i] - expected[gap];
      if ((std::abs(d.x) <= sizes[i].x && d.y == 0) || (std::abs(d.y) <= sizes[i].y && d.x == 0))
        std::swap(expected[i], expected[gap]);
    }

  ASSERT_NE(LevelLoad("tsldmany", tiles), nullptr);
  krCEntity* board = Find("SubScene0");
  ASSERT_NE(board, nullptr);
  std::vector<krCEntity*> built;
  for (krINode* child : board->childrenGet())
    if (auto* entity = dynamic_cast<krCEntity*>(child); entity && krIMinigameComponent::get(entity))
      built.push_back(entity);
  ASSERT_EQ(built.size(), tiles.size());
  EXPECT_EQ(Tile::gapGet(), built[gap]);
  int moved = 0;
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(built[i]->nameGet(), tiles[i].name) << i;
    EXPECT_EQ(built[i]->posGet().x, expected[i].x) << i;
    EXPECT_EQ(built[i]->posGet().y, expected[i].y) << i;
    moved += expected[i].x != tiles[i].x || expected[i].y != tiles[i].y;
  }
  EXPECT_GT(moved, 100);
}

TEST_F(Slide, TapsWorkedOutFromTheLayoutSolveItWithExactLandings) {
  ASSERT_NE(Load("speed = \"7\",\r\n"), nullptr);
  const std::vector<int> taps = Solution(Now());
  ASSERT_FALSE(taps.empty());
  // A tile away from the gap's row and column does not move.
  int far = 0;
  const krPoint gap = Tile::gapGet()->posGet();
  for (int n = 1; n <= 8 && !far; ++n)
    if (T(n)->posGet().x != gap.x && T(n)->posGet().y != gap.y) far = n;
  ASSERT_NE(far, 0);
  const krPoint farAt = T(far)->posGet();
  Tap(farAt.x, farAt.y);
  EXPECT_EQ(Tile::slidingGet(), nullptr);

  // The first slide, a step at a time: 7 units an update, then onto the target.
  const krPoint from = T(taps[0])->posGet();
  App([&] { Of(taps[0])->onTap(); });
  ASSERT_EQ(Tile::slidingGet(), Of(taps[0]));
  const krPoint target = Of(taps[0])->targetGet();
  EXPECT_EQ(std::abs(target.x - from.x) + std::abs(target.y - from.y), 20);
  // The gap has already taken the tile's place; a second tap meanwhile waits.
  EXPECT_EQ(Tile::gapGet()->posGet().x, from.x);
  EXPECT_EQ(Tile::gapGet()->posGet().y, from.y);
  Updates(1, 16);
  EXPECT_EQ(std::abs(T(taps[0])->posGet().x - from.x) + std::abs(T(taps[0])->posGet().y - from.y), 7);
  Updates(1, 16);
  EXPECT_EQ(std::abs(T(taps[0])->posGet().x - from.x) + std::abs(T(taps[0])->posGet().y - from.y), 14);
  Updates(1, 16);
  EXPECT_EQ(T(taps[0])->posGet().x, target.x);
  EXPECT_EQ(T(taps[0])->posGet().y, target.y);
  EXPECT_EQ(Tile::slidingGet(), nullptr);

  puzzletest::HogRecorder heard({"CompletionRequirementMet", "LevelComplete"});
  for (size_t i = 1; i < taps.size(); ++i) {
    const krPoint at = T(taps[i])->posGet();
    Tap(at.x, at.y);
    Updates(4, 16);
    ASSERT_EQ(Tile::slidingGet(), nullptr) << i;
  }
  EXPECT_EQ(Now(), (Layout{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_TRUE(T(0)->isVisible());
  EffectsFinish();
  CongratulationsFinish();
  for (int n = 0; n <= 8; ++n) {
    EXPECT_EQ(heard.Count("CompletionRequirementMet:SLD-tile" + std::to_string(n) + ".png"), 1) << n;
    EXPECT_EQ(Of(n)->stateGet(), krIMinigameComponent::kSolved) << n;
  }
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
}

TEST_F(Slide, ASpeedBelowOneIsReportedAndSlidesAtOne) {
  ASSERT_NE(Load("speed = \"0\",\r\n"), nullptr);
  EXPECT_EQ(Of(1)->speedGet(), 1);
  EXPECT_GE(OutputCount("never arrives; sliding at 1."), 1) << Output();
}

TEST_F(Slide, AReloadKeepsTheLayoutAndTheSkipPutsEveryTileHome) {
  ASSERT_NE(Load(), nullptr);
  const std::vector<int> taps = Solution(Now());
  const krPoint at = T(taps[0])->posGet();
  Tap(at.x, at.y);
  Updates(2, 16);
  const Layout before = Now();
  Reload();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Now(), before);
  EXPECT_FALSE(T(0)->isVisible());
  EXPECT_EQ(Tile::gapGet(), T(0));
  puzzletest::HogRecorder heard({"LevelComplete"});
  level->minigameSkip();
  EXPECT_EQ(Now(), (Layout{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_TRUE(T(0)->isVisible());
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
}

// A tile stored in the middle of its slide comes back landed, where the gap
// it slid into was: nothing slides once the level is loaded again.
TEST_F(Slide, ATileStoredWhileItSlidesComesBackLanded) {
  ASSERT_NE(Load("speed = \"3\",\r\n"), nullptr);
  const std::vector<int> taps = Solution(Now());
  ASSERT_FALSE(taps.empty());
  const krPoint from = T(taps[0])->posGet();
  Tap(from.x, from.y);
  ASSERT_EQ(Tile::slidingGet(), Of(taps[0]));
  const krPoint target = Of(taps[0])->targetGet(), midway = T(taps[0])->posGet();
  ASSERT_FALSE(midway.x == target.x && midway.y == target.y);
  ASSERT_FALSE(midway.x == from.x && midway.y == from.y);
  OutputClear();
  Reload();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(OutputCount("saved game:"), 0) << Output();
  EXPECT_EQ(Tile::slidingGet(), nullptr);
  EXPECT_EQ(T(taps[0])->posGet().x, target.x);
  EXPECT_EQ(T(taps[0])->posGet().y, target.y);
  EXPECT_EQ(T(0)->posGet().x, from.x);
  EXPECT_EQ(T(0)->posGet().y, from.y);
}

// A stored board is played on when the moves bring it back to the picture,
// and dropped, told once, when they cannot: each slide swaps the gap with a
// tile and steps the gap to a square of the other colour of a chequer, so a
// board is reached exactly when its order (the gap counted as a tile) is odd
// where the gap stands on the other colour than at home. The search of the
// moves tells which boards are reached.
struct StoredBoard {
  const char* name;
  Layout board;
};
void PrintTo(const StoredBoard& c, std::ostream* out) { *out << c.name; }
struct SlideStored : Slide, ::testing::WithParamInterface<StoredBoard> {};

TEST_P(SlideStored, IsPlayedOnExactlyWhenTheMovesReachThePicture) {
  const Layout& board = GetParam().board;
  const Layout picture{1, 2, 3, 4, 5, 6, 7, 8, 0};
  const bool reached = board == picture || !Solution(board).empty();
  ASSERT_NE(Load(), nullptr);
  for (int square = 0; square < 9; ++square)
    T(board[square])->posSet(krPoint((square % 3 - 1) * 20, (square / 3 - 1) * 20));
  OutputClear();
  Reload();
  ASSERT_NE(level, nullptr);
  const int dropped = OutputCount(
      "saved game: levdat:tsld leaves the level unplayable (the slide puzzle can never be finished: its tiles stand "
      "one swap away from every board its moves reach); the level is built afresh.");
  EXPECT_EQ(dropped, reached ? 0 : 1) << Output();
  if (reached) EXPECT_EQ(Now(), board);
  else EXPECT_NE(Now(), board);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SlideStored,
    ::testing::Values(StoredBoard{"ThePicture", {1, 2, 3, 4, 5, 6, 7, 8, 0}},
                      StoredBoard{"OneSlideAway", {1, 2, 3, 4, 5, 6, 7, 0, 8}},
                      StoredBoard{"TwoTilesSwapped", {2, 1, 3, 4, 5, 6, 7, 8, 0}},
                      StoredBoard{"SevenAndEightSwapped", {1, 2, 3, 4, 5, 6, 8, 7, 0}},
                      StoredBoard{"TheGapSwappedWithATileTwoAway", {1, 2, 3, 4, 5, 6, 0, 8, 7}},
                      StoredBoard{"TheGapAtTheTopLeftTheOrderKept", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                      StoredBoard{"TheTilesReversed", {8, 7, 6, 5, 4, 3, 2, 1, 0}},
                      StoredBoard{"TheGapInTheMiddleTheRestTurned", {3, 6, 8, 2, 0, 7, 1, 4, 5}}),
    [](const ::testing::TestParamInfo<StoredBoard>& info) { return std::string(info.param.name); });

// Squares of the 3x3 board side by side or one above the other.
bool Beside(int a, int b) { return (a / 3 == b / 3 && std::abs(a - b) == 1) || std::abs(a - b) == 3; }

TEST_F(Slide, TapsWhileATileSlidesArePlayedInTurnOnceItLands) {
  // 3 units an update: a slide lasts seven updates, longer than a tap.
  ASSERT_NE(Load("speed = \"3\",\r\n"), nullptr);
  const Layout start = Now();
  int gap = 0;
  while (start[gap] != 0) ++gap;
  // A beside the gap; B beside A's square (where the gap goes); C beside
  // neither A's square nor, once B has slid, B's.
  int a = -1, b = -1, c = -1;
  for (int sq = 0; sq < 9 && a < 0; ++sq)
    if (Beside(sq, gap)) a = sq;
  for (int sq = 0; sq < 9 && b < 0; ++sq)
    if (sq != gap && Beside(sq, a)) b = sq;
  for (int sq = 0; sq < 9 && c < 0; ++sq)
    if (sq != gap && sq != a && sq != b && !Beside(sq, a) && !Beside(sq, b)) c = sq;
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
  auto tapSquare = [&](int sq) { Tap((sq % 3 - 1) * 20, (sq / 3 - 1) * 20); };
  tapSquare(a);
  ASSERT_EQ(Tile::slidingGet(), Of(start[a]));
  tapSquare(b);
  tapSquare(c);
  Updates(30, 16);
  EXPECT_EQ(Tile::slidingGet(), nullptr);
  EXPECT_TRUE(Tile::tapsWaitingGet().empty());
  // A went into the gap, B after it into A's square; C, never beside the
  // gap, stayed.
  Layout expected = start;
  std::swap(expected[gap], expected[a]);
  std::swap(expected[a], expected[b]);
  EXPECT_EQ(Now(), expected);

  // A tap on the tile still sliding brings it back once it has landed.
  int next = -1;
  for (int sq = 0; sq < 9 && next < 0; ++sq)
    if (Beside(sq, b)) next = sq;
  const int moving = expected[next];
  tapSquare(next);
  ASSERT_EQ(Tile::slidingGet(), Of(moving));
  const krPoint now = T(moving)->posGet();
  Tap(now.x, now.y);
  Updates(30, 16);
  EXPECT_EQ(Now(), expected);
}

TEST_F(Slide, ASkipDuringASlideLeavesEveryTileHome) {
  ASSERT_NE(Load("speed = \"3\",\r\n"), nullptr);
  const std::vector<int> taps = Solution(Now());
  ASSERT_GE(taps.size(), 2u);
  const krPoint first = T(taps[0])->posGet(), second = T(taps[1])->posGet();
  Tap(first.x, first.y);
  Tap(second.x, second.y);
  ASSERT_NE(Tile::slidingGet(), nullptr);
  level->minigameSkip();
  Updates(30, 16);
  EXPECT_EQ(Now(), (Layout{1, 2, 3, 4, 5, 6, 7, 8, 0}));
}

}  // namespace

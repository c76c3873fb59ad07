// Jigsaw: the seeded scatter, drags that snap home under 16 units and go
// behind their siblings, turned pieces solved by taps, and the settings
// that would loop or divide by zero.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"
#include "puzzle_fixture.h"

namespace {

using Jig = krCJigsawMinigameComponent;

struct Jigsaw : puzzletest::PuzzleWorld {
  // Six pieces with homes in two rows at y -90 and 90, the stack between.
  krCHogLevel* Load(const std::string& settings = "", u32 seed = 11) {
    krNCoreUtils::randomSeed(seed);
    std::vector<puzzletest::Piece> pieces;
    for (int n = 1; n <= 6; ++n) pieces.push_back({"JIG-piece" + std::to_string(n) + ".png", ((n - 1) % 3 - 1) * 75, n <= 3 ? -90 : 90, 20, 20});
    return LevelLoad("tjig", pieces, "xRange = \"40\",\r\nyRange = \"30\",\r\n" + settings);
  }
  krCEntity* E(int n) { return Find("JIG-piece" + std::to_string(n) + ".png"); }
  Jig* J(int n) { return PieceOf<Jig>("JIG-piece" + std::to_string(n) + ".png"); }
  // Press on the piece, a move past the drag distance, then on by the offset
  // and release: the piece moves by the offset, whether it takes hold of
  // the drag at the press (drags only) or at the first move (rotation on,
  // so it also takes taps). The piece is first put where no other lies.
  void Drag(int n, int dx, int dy) {
    const krPoint from(-100, 60);
    dx += E(n)->posGet().x - from.x;
    dy += E(n)->posGet().y - from.y;
    E(n)->posSet(from);
    const krPoint at = E(n)->posGet();
    Path(160 + at.x, 120 + at.y, {{0, 20}, {dx, dy}});
  }
  // The pointer pressed at a window point, moved by each offset from there a
  // frame apart and released at the last; the level's point under the
  // pointer and the piece's place after each move are kept in `seen`.
  struct Seen {
    krPoint pointer, piece;
  };
  std::vector<Seen> Path(int x, int y, const std::vector<std::pair<int, int>>& offsets, int piece = 0) {
    std::vector<Seen> seen;
    platformhost::RunApp([&] {
      platformhost::PointerMove(x, y);
      Frame();
      platformhost::PointerButton(0, true, x, y);
      Frame();
      for (size_t i = 0; i < offsets.size(); ++i) {
        const int px = x + offsets[i].first, py = y + offsets[i].second;
        if (i + 1 < offsets.size()) platformhost::PointerMove(px, py);
        else platformhost::PointerButton(0, false, px, py);
        Frame();
        if (piece) seen.push_back({krPoint(px - 160, py - 120), E(piece)->posGet()});
      }
    });
    return seen;
  }
  size_t Index(krCEntity* entity) {
    const auto& siblings = entity->parentGet()->childrenGet();
    return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), entity) - siblings.begin());
  }
};

TEST_F(Jigsaw, PiecesScatterOverTheStackTheSameWayForTheSameSeed) {
  ASSERT_NE(Load(), nullptr);
  std::vector<std::pair<int, int>> first;
  for (int n = 1; n <= 6; ++n) {
    const krPoint at = E(n)->posGet();
    EXPECT_GE(at.x, -40);
    EXPECT_LT(at.x, 40);
    EXPECT_GE(at.y, -30);
    EXPECT_LT(at.y, 30);
    EXPECT_EQ(J(n)->homeGet().y, n <= 3 ? -90 : 90);
    EXPECT_EQ(J(n)->stepsGet(), 0);
    first.emplace_back(at.x, at.y);
  }
  level->destroy();
  krINode::flaggedNodesDestroy();
  ASSERT_NE(Load(), nullptr);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(std::make_pair(E(n)->posGet().x, E(n)->posGet().y), first[size_t(n - 1)]);
}

TEST_F(Jigsaw, APieceDroppedUnder16UnitsFromHomeSnapsAndGoesBehindItsSiblings) {
  ASSERT_NE(Load(), nullptr);
  puzzletest::HogRecorder heard({"CompletionRequirementMet"});
  // 16 units right of home: no snap.
  krPoint off = J(2)->homeGet() - E(2)->posGet();
  Drag(2, off.x + 16, off.y);
  EXPECT_EQ(E(2)->posGet().x, J(2)->homeGet().x + 16);
  EXPECT_FALSE(J(2)->atHomeGet());
  EXPECT_EQ(Played("sfxJigsawDropMiss"), 1);
  EXPECT_EQ(Index(E(2)), E(2)->parentGet()->childrenGet().size() - 1);  // in front while dragged
  // 15 right and 15 below: home exactly, behind its siblings, solved.
  off = J(2)->homeGet() - E(2)->posGet();
  Drag(2, off.x + 15, off.y + 15);
  EXPECT_TRUE(J(2)->atHomeGet());
  EXPECT_EQ(E(2)->posGet().x, J(2)->homeGet().x);
  EXPECT_EQ(E(2)->posGet().y, J(2)->homeGet().y);
  EXPECT_EQ(Index(E(2)), 0u);
  EXPECT_EQ(Played("sfxJigsawDropInPlace"), 1);
  EffectsFinish();
  EXPECT_EQ(J(2)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(heard.Count("CompletionRequirementMet:JIG-piece2.png"), 1);
  // A solved piece takes no more drags.
  EXPECT_FALSE(J(2)->inputEnabledGet());
  // 16 below: no snap either.
  off = J(5)->homeGet() - E(5)->posGet();
  Drag(5, off.x, off.y - 16);
  EXPECT_FALSE(J(5)->atHomeGet());
}

TEST_F(Jigsaw, ADraggedPieceKeepsThePressedPointUnderThePointer) {
  // Pieces that only drag take hold at the press; turning pieces (which
  // also take taps) once the pointer has gone past the drag distance. Either
  // way the piece follows from the press on, the first 18 pixels included.
  struct Case {
    const char* settings;
    std::vector<std::pair<int, int>> path;
  } cases[] = {
      {"", {{0, 18}, {40, 30}, {-25, 50}, {70, -40}}},
      {"rotationStep = \"90\",\r\n", {{0, 18}, {40, 30}, {-25, 50}, {70, -40}}},
      {"rotationStep = \"90\",\r\n", {{0, 10}, {18, 0}, {18, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings + std::to_string(c.path.size()));
    ASSERT_NE(Load(c.settings), nullptr);
    E(3)->posSet(krPoint(-100, 40));
    // Off the piece's centre, as a person presses.
    const krPoint press(-100 + 6, 40 - 5);
    const std::vector<Seen> seen = Path(160 + press.x, 120 + press.y, c.path, 3);
    ASSERT_EQ(seen.size(), c.path.size());
    // Once the pointer has left the drag distance behind, the piece sits at
    // the same offset from it as at the press, to the release.
    for (size_t i = 0; i < seen.size(); ++i) {
      if (std::abs(c.path[i].first) <= 16 && std::abs(c.path[i].second) <= 16 &&
          std::string(c.settings).find("rotation") != std::string::npos)
        continue;
      EXPECT_EQ(seen[i].piece.x - seen[i].pointer.x, -6) << i;
      EXPECT_EQ(seen[i].piece.y - seen[i].pointer.y, 5) << i;
    }
    level->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(Jigsaw, ThePieceNotThePointerStopsAtTheEdgeOfTheCanvas) {
  // The 320 x 240 canvas: a 20-unit piece's centre stays within 150 and 110
  // of the middle, whichever point of it was pressed.
  ASSERT_NE(Load(), nullptr);
  E(4)->posSet(krPoint(-100, 40));
  const int x = 160 - 100 + 8, y = 120 + 40 + 6;
  const std::vector<Seen> seen = Path(x, y, {{0, 20}, {318 - x, 0}, {318 - x, 237 - y}, {0, 0}}, 4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].piece.x, 150) << "the pointer is at " << seen[1].pointer.x;
  EXPECT_EQ(seen[1].piece.y, 40);
  EXPECT_EQ(seen[2].piece.x, 150);
  EXPECT_EQ(seen[2].piece.y, 110) << "the pointer is at " << seen[2].pointer.y;
  // Back at the press point, the piece is back where it was.
  EXPECT_EQ(seen[3].piece.x, -100);
  EXPECT_EQ(seen[3].piece.y, 40);
}

TEST_F(Jigsaw, OfTwoPiecesOnTopOfEachOtherThePieceDrawnInFrontTakesThePress) {
  // Piece 2 is built after piece 1, so it is drawn over it and is offered a
  // press first; dragged and dropped over piece 2, piece 1 is drawn in front.
  ASSERT_NE(Load(), nullptr);
  E(1)->posSet(krPoint(-100, 40));
  E(2)->posSet(krPoint(-40, 40));
  Path(160 - 100, 120 + 40, {{0, 20}, {52, 0}});
  ASSERT_EQ(E(1)->posGet().x, -48);
  ASSERT_GT(Index(E(1)), Index(E(2)));
  // Where both lie piece 1 shows, and it takes the drag.
  Path(160 - 44, 120 + 40, {{0, 20}, {0, -30}});
  EXPECT_EQ(E(1)->posGet().x, -48);
  EXPECT_EQ(E(1)->posGet().y, 10);
  EXPECT_EQ(E(2)->posGet().x, -40);
  EXPECT_EQ(E(2)->posGet().y, 40);
  // Where only piece 2 lies, piece 2 takes it.
  Path(160 - 34, 120 + 44, {{0, 20}, {0, 40}});
  EXPECT_EQ(E(2)->posGet().y, 80);
  EXPECT_EQ(E(1)->posGet().y, 10);
}

TEST_F(Jigsaw, ATurnedPieceAtHomeIsSolvedOnlyWhenTappedBackToStepZero) {
  // The first seed that turns some piece by one step.
  int turned = 0;
  for (u32 seed = 1; seed < 20 && !turned; ++seed) {
    if (level) {
      level->destroy();
      krINode::flaggedNodesDestroy();
    }
    ASSERT_NE(Load("rotationStep = \"90\",\r\n", seed), nullptr);
    for (int n = 1; n <= 6 && !turned; ++n)
      if (J(n)->stepGet() == 1) turned = n;
  }
  ASSERT_NE(turned, 0);
  EXPECT_EQ(J(turned)->stepsGet(), 4);
  EXPECT_FLOAT_EQ(E(turned)->angleGet(), 3.1415927f / 2.0f);
  const krPoint off = J(turned)->homeGet() - E(turned)->posGet();
  Drag(turned, off.x, off.y);
  EXPECT_FALSE(J(turned)->atHomeGet());
  const krPoint home = J(turned)->homeGet();
  Tap(home.x, home.y);
  Tap(home.x, home.y);
  EXPECT_EQ(J(turned)->stepGet(), 3);
  EXPECT_EQ(J(turned)->stateGet(), krIMinigameComponent::kUnsolved);
  Tap(home.x, home.y);
  EXPECT_EQ(J(turned)->stepGet(), 0);
  EXPECT_TRUE(J(turned)->atHomeGet());
  EffectsFinish();
  EXPECT_EQ(J(turned)->stateGet(), krIMinigameComponent::kSolved);
}

TEST_F(Jigsaw, SettingsThatWouldLoopOrDivideByZeroAreReportedAndBounded) {
  struct Case {
    const char* settings;
    const char* report;
    int steps;
  } cases[] = {
      {"rotationStep = \"70\",\r\n", "Jigsaw rotation angle must be a fraction of 360.", 5},
      {"rotationStep = \"400\",\r\n", "is more than a turn; using 360.", 1},
      {"xRange = \"0\",\r\n", "The jigsaw's xRange of 0 is too small; using 1.", 0},
      {"yRange = \"-5\",\r\n", "The jigsaw's yRange of -5 is too small; using 1.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    OutputClear();
    // The case's line comes last, so it wins over the fixture's ranges.
    ASSERT_NE(Load(c.settings), nullptr);
    EXPECT_EQ(OutputCount(c.report), 6) << Output();
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(J(n)->stepsGet(), c.steps);
      EXPECT_LT(J(n)->stepGet(), c.steps > 0 ? c.steps : 1);
    }
    if (std::string(c.settings).find("xRange") != std::string::npos) {
      for (int n = 1; n <= 6; ++n) EXPECT_TRUE(E(n)->posGet().x == -1 || E(n)->posGet().x == 0);
    }
    level->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(Jigsaw, AReloadRestoresPlacesTurnsAndSolvedPiecesAndTheSkipFinishes) {
  ASSERT_NE(Load("rotationStep = \"90\",\r\n"), nullptr);
  J(3)->minigameSolve();
  const krPoint four = E(4)->posGet();
  const int step4 = J(4)->stepGet();
  Reload();
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(J(3)->atHomeGet());
  EXPECT_EQ(J(3)->stateGet(), krIMinigameComponent::kSolved);
  EXPECT_EQ(E(4)->posGet().x, four.x);
  EXPECT_EQ(E(4)->posGet().y, four.y);
  EXPECT_EQ(J(4)->stepGet(), step4);
  EXPECT_FLOAT_EQ(E(4)->angleGet(), step4 * 3.1415927f / 2.0f);
  puzzletest::HogRecorder heard({"LevelComplete"});
  level->minigameSkip();
  CongratulationsFinish();
  EXPECT_EQ(heard.Count("LevelComplete"), 1);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_TRUE(J(n)->atHomeGet()) << n;
    EXPECT_FLOAT_EQ(E(n)->angleGet(), 0.0f) << n;
  }
}

}  // namespace

#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krNDataNumbers.h"
#include "krhogcore/src/krIHogLevel.h"

krCEntity* krCSlidasquareMinigameComponent::sGap = nullptr;
krCSlidasquareMinigameComponent* krCSlidasquareMinigameComponent::sSliding = nullptr;
std::vector<krCSlidasquareMinigameComponent*> krCSlidasquareMinigameComponent::sTapsWaiting;
krCSlidasquareMinigameComponent::Board krCSlidasquareMinigameComponent::sBoard;

namespace {
s32 magnitude(s32 value) { return value < 0 ? -value : value; }
}  // namespace

// The class-wide gap and slide must not outlive their tiles.
krCSlidasquareMinigameComponent::~krCSlidasquareMinigameComponent() {
  if (sSliding == this) sSliding = nullptr;
  if (sGap == mEntity) sGap = nullptr;
  sTapsWaiting.erase(std::remove(sTapsWaiting.begin(), sTapsWaiting.end(), this), sTapsWaiting.end());
  if (!sBoard.tiles.empty()) sBoard = Board();
}

void krCSlidasquareMinigameComponent::speedSet(s32 speed) {
  // A tile that moves less than one unit an update would never arrive, and
  // every later tap would be refused.
  if (speed < 1) {
    krError("krCSlidasquareMinigameComponent::speedSet", "%s: A slide speed of %d never arrives; sliding at 1.\n",
            krIHogLevel::levelFileGet(mEntity).c_str(), speed);
    speed = 1;
  }
  mSpeed = speed;
}

namespace {
krPoint spriteSizeGet(const krCEntity* entity) {
  auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
  return sprite ? krPoint(sprite->widthGet(), sprite->heightGet()) : krPoint(0, 0);
}
}  // namespace

bool krCSlidasquareMinigameComponent::adjacent(const krPoint& d, s32 width, s32 height) {
  return (magnitude(d.x) <= width && d.y == 0) || (magnitude(d.y) <= height && d.x == 0);
}

bool krCSlidasquareMinigameComponent::adjacentToGap() const {
  if (!sGap) return false;
  const krPoint size = spriteSizeGet(mEntity);
  return adjacent(mEntity->posGet() - sGap->posGet(), size.x, size.y);
}

krCSlidasquareMinigameComponent::Board& krCSlidasquareMinigameComponent::boardGet() const {
  const u32 run = setUpRunGet();
  const krCEntity* level = levelEntityGet();
  if (run != 0 && sBoard.run == run && sBoard.level == level) return sBoard;
  sBoard = Board();
  sBoard.run = run;
  sBoard.level = level;
  sBoard.tiles = levelPiecesGet<krCSlidasquareMinigameComponent>();
  sBoard.entities.reserve(sBoard.tiles.size());
  sBoard.sizes.reserve(sBoard.tiles.size());
  for (krCSlidasquareMinigameComponent* tile : sBoard.tiles) {
    sBoard.entities.push_back(tile->mEntity);
    sBoard.sizes.push_back(spriteSizeGet(tile->mEntity));
    const krStr& name = tile->mEntity->nameGet();
    if (name.size() >= 9 && name.find("SLD-tile0") != krStr::npos) sBoard.gap = tile->mEntity;
  }
  return sBoard;
}

void krCSlidasquareMinigameComponent::gapFind() { gapFind(boardGet()); }

void krCSlidasquareMinigameComponent::gapFind(const Board& board) {
  sGap = board.gap;
  sSliding = nullptr;
  sTapsWaiting.clear();
  if (!sGap) {
    krError("krCSlidasquareMinigameComponent::gapFind",
            "%s: No tile named SLD-tile0 is the gap. The tiles stay where they lie.\n",
            krIHogLevel::levelFileGet(mEntity, "coords.txt").c_str());
    return;
  }
  sGap->visibleSet(false);
}

// The tiles of a board by their place and size, and those by row and by
// column: a pass looks only at the tiles on the gap's row and column, each
// group of one place and size at once, for the first in list order after the
// last swap, so a scramble's pass costs the tiles of one row and one column,
// never the whole board.
struct krCSlidasquareMinigameComponent::Places {
  static constexpr size_t kNone = ~size_t{0};
  struct Key {
    s32 x, y, w, h;
    bool operator<(const Key& o) const { return std::tie(x, y, w, h) < std::tie(o.x, o.y, o.w, o.h); }
  };
  std::map<Key, std::set<size_t>> groups;  // list indices of the tiles there
  std::map<s32, std::set<Key>> rows, columns;

  void add(size_t i, const krPoint& at, const krPoint& size) {
    const Key key{at.x, at.y, size.x, size.y};
    std::set<size_t>& group = groups[key];
    if (group.empty()) {
      rows[at.y].insert(key);
      columns[at.x].insert(key);
    }
    group.insert(i);
  }
  void remove(size_t i, const krPoint& at, const krPoint& size) {
    const Key key{at.x, at.y, size.x, size.y};
    auto group = groups.find(key);
    if (group == groups.end()) return;
    group->second.erase(i);
    if (!group->second.empty()) return;
    groups.erase(group);
    for (auto* lines : {&rows, &columns}) {
      auto line = lines->find(lines == &rows ? at.y : at.x);
      if (line == lines->end()) continue;
      line->second.erase(key);
      if (line->second.empty()) lines->erase(line);
    }
  }
  // The first tile at `from` or after it in list order that stands beside
  // the gap (not on its place, where a swap changes nothing); kNone if none.
  size_t nextBeside(const krPoint& gap, size_t from) const {
    size_t first = kNone;
    for (const auto* lines : {&rows, &columns}) {
      auto line = lines->find(lines == &rows ? gap.y : gap.x);
      if (line == lines->end()) continue;
      for (const Key& key : line->second) {
        const krPoint place(key.x, key.y);
        if (krNPuzzlePoints::same(place, gap) || !adjacent(place - gap, key.w, key.h)) continue;
        const std::set<size_t>& group = groups.at(key);
        auto at = group.lower_bound(from);
        if (at != group.end() && *at < first) first = *at;
      }
    }
    return first;
  }
};

void krCSlidasquareMinigameComponent::scramblePass(Board& board) {
  if (!sGap) return;
  if (!board.places) {
    board.places = std::make_shared<Places>();
    for (size_t i = 0; i < board.entities.size(); ++i)
      if (board.entities[i] != sGap) board.places->add(i, board.entities[i]->posGet(), board.sizes[i]);
  }
  // Each tile in list order that stands beside the gap swaps places with it.
  krPoint gap = sGap->posGet();
  for (size_t i = board.places->nextBeside(gap, 0); i != Places::kNone; i = board.places->nextBeside(gap, i + 1)) {
    krCEntity* tile = board.entities[i];
    const krPoint at = tile->posGet();
    board.places->remove(i, at, board.sizes[i]);
    board.places->add(i, gap, board.sizes[i]);
    tile->posSet(gap);
    sGap->posSet(at);
    gap = at;
  }
}

void krCSlidasquareMinigameComponent::minigameInitialise(const krCVariableTable& levelSettings) {
  speedSet(levelSettings.s32GetOrDefault(krStr("speed"), kDefaultSpeed));
  Board& board = boardGet();
  if (mHome.x == kUnrecorded && mHome.y == kUnrecorded)
    for (krCSlidasquareMinigameComponent* tile : board.tiles) tile->mHome = tile->mEntity->posGet();
  gapFind(board);
  scramblePass(board);
}

// A tap while another tile slides is not lost: it waits for the landing.
void krCSlidasquareMinigameComponent::onTap() {
  if (!sGap) return;
  if (sSliding) {
    sTapsWaiting.push_back(this);
    return;
  }
  slideStart();
}

bool krCSlidasquareMinigameComponent::slideStart() {
  if (!sGap || !adjacentToGap()) return false;
  mTarget = sGap->posGet();
  sGap->posSet(mEntity->posGet());
  sSliding = this;
  return true;
}

void krCSlidasquareMinigameComponent::waitingTapsPlay() {
  while (!sTapsWaiting.empty() && !sSliding) {
    krCSlidasquareMinigameComponent* tile = sTapsWaiting.front();
    sTapsWaiting.erase(sTapsWaiting.begin());
    if (tile->inputEnabledGet()) tile->slideStart();
  }
}

void krCSlidasquareMinigameComponent::update(s32) {
  if (sSliding != this) return;
  krPoint d = mTarget - mEntity->posGet();
  if (magnitude(d.x) < mSpeed && magnitude(d.y) < mSpeed) {
    mEntity->posSet(mTarget);
    sSliding = nullptr;
    // A solved picture takes no more moves.
    if (completionCheck()) sTapsWaiting.clear();
    else waitingTapsPlay();
    return;
  }
  if (d.x != 0) d.x = d.x < 0 ? -mSpeed : mSpeed;
  else d.y = d.y < 0 ? -mSpeed : mSpeed;
  mEntity->posSet(krNPuzzlePoints::sum(mEntity->posGet(), d));
}

bool krCSlidasquareMinigameComponent::completionCheck() {
  const std::vector<krCSlidasquareMinigameComponent*> tiles = levelPiecesGet<krCSlidasquareMinigameComponent>();
  for (krCSlidasquareMinigameComponent* tile : tiles)
    if (!krNPuzzlePoints::same(tile->mEntity->posGet(), tile->mHome)) return false;
  if (sGap) sGap->visibleSet(true);
  for (krCSlidasquareMinigameComponent* tile : tiles) tile->completeSet(true, true);
  return true;
}

// A slide or a waiting tap would carry a tile away from home again.
void krCSlidasquareMinigameComponent::minigameSolve() {
  if (sSliding == this) sSliding = nullptr;
  sTapsWaiting.clear();
  if (!krNPuzzlePoints::same(mEntity->posGet(), mHome)) mEntity->posSet(mHome);
  completeSet(true, false);
  if (sGap) sGap->visibleSet(true);
}

// A tile stored while it slides is stored landed: the gap has already taken
// its place, and nothing slides once the level is loaded again.
void krCSlidasquareMinigameComponent::stateSave(krStr& text) {
  krINode::pointSave(text, sSliding == this ? mTarget : mEntity->posGet());
  krINode::pointSave(text, mHome);
  krINode::pointSave(text, mTarget);
  krINode::s32Save(text, mSpeed);
}

// Places on the canvas (or at the homes the level lays out), and a speed
// that arrives and crosses the canvas at most in one update, as the level's
// own setting is held.
void krCSlidasquareMinigameComponent::stateLoad(krStr& text) {
  const krPoint laidOut = mHome.x == kUnrecorded && mHome.y == kUnrecorded ? krPoint(0, 0) : mHome;
  mEntity->posSet(storedPlaceLoad(text, nullptr, laidOut));
  mHome = storedPlaceLoad(text, "home", laidOut);
  mTarget = storedPlaceLoad(text, "target", laidOut);
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 most = display ? std::max(display->appCanvasWidthGet(), display->appCanvasHeightGet())
                           : krNDataNumbers::kPixelLimit;
  speedSet(storedNumberLoad(text, "speed", 1, most));
  gapFind();
}

krStr krCSlidasquareMinigameComponent::finishFault() const {
  const Board& board = boardGet();
  const krStr whole("the slide puzzle can never be finished: ");
  if (!board.gap) return whole + "no tile named SLD-tile0 is its gap";
  std::vector<Placed> placed;
  placed.reserve(board.tiles.size());
  for (const krCSlidasquareMinigameComponent* tile : board.tiles)
    placed.push_back({tile->mEntity, tile->mEntity->posGet(), tile->mHome});
  krStr fault = placesFault(placed, "board");
  if (fault.empty()) fault = movesFault(board);
  return fault.empty() ? fault : whole + fault;
}

// The board's places are the tiles' homes, the gap's among them. A move
// swaps the gap with a tile beside it (on its row or column, within the
// tile's size): the tiles' order, the gap counted as a tile, turns from odd
// to even or back, and the gap steps to a place beside the one it left.
// Where places beside each other alternate in colour, as a chequer's squares
// do (a board of rows and columns, as the game's), the gap's step also
// changes its colour: the order is odd exactly when the gap stands on the
// other colour than its home's, on every board the moves reach from the
// picture. A board of rows and columns is reached from every board that
// keeps this; on a board of another shape the rule still tells boards the
// moves cannot reach, and tiles cannot cross between parts no move joins.
// The picture is made only by a move that lands: a gap with no place beside
// it leaves the puzzle as it stands for good.
krStr krCSlidasquareMinigameComponent::movesFault(const Board& board) {
  const size_t n = board.tiles.size();
  size_t gap = n;
  krPoint reach(0, 0);
  for (size_t i = 0; i < n; ++i) {
    if (board.entities[i] == board.gap) gap = i;
    else reach = krPoint(std::max(reach.x, board.sizes[i].x), std::max(reach.y, board.sizes[i].y));
  }
  if (gap == n) return krStr();
  // The places, each home once, and the tiles' homes among them.
  std::map<std::pair<s32, s32>, size_t> placeAt;
  std::vector<krPoint> places;
  std::vector<size_t> homeOf(n);
  for (size_t i = 0; i < n; ++i) {
    const krPoint& home = board.tiles[i]->mHome;
    const auto known = placeAt.emplace(std::make_pair(home.x, home.y), places.size());
    if (known.second) places.push_back(home);
    homeOf[i] = known.first->second;
  }
  const size_t count = places.size();
  // The places a move joins, each to those beside it.
  std::map<s32, std::vector<size_t>> rows, columns;
  for (size_t p = 0; p < count; ++p) {
    rows[places[p].y].push_back(p);
    columns[places[p].x].push_back(p);
  }
  std::vector<std::vector<size_t>> beside(count);
  const auto join = [&](std::map<s32, std::vector<size_t>>& lines, bool alongX) {
    const auto along = [&](size_t p) { return alongX ? places[p].x : places[p].y; };
    const s64 most = alongX ? reach.x : reach.y;
    for (auto& [line, onIt] : lines) {
      std::sort(onIt.begin(), onIt.end(), [&](size_t a, size_t b) { return along(a) < along(b); });
      for (size_t a = 0; a < onIt.size(); ++a)
        for (size_t b = a + 1; b < onIt.size() && s64(along(onIt[b])) - along(onIt[a]) <= most; ++b) {
          beside[onIt[a]].push_back(onIt[b]);
          beside[onIt[b]].push_back(onIt[a]);
        }
    }
  };
  join(rows, true);
  join(columns, false);
  std::vector<size_t> standsOn(n);
  for (size_t i = 0; i < n; ++i) {
    const krPoint at = board.entities[i]->posGet();
    standsOn[i] = placeAt.at({at.x, at.y});
  }
  const bool unsolved = std::any_of(board.tiles.begin(), board.tiles.end(),
                                    [](const krCSlidasquareMinigameComponent* tile) { return tile->stateGet() == kUnsolved; });
  if (unsolved && beside[standsOn[gap]].empty()) return krStr("no tile can slide into its gap");
  // Tiles that share a home may stand there in either order: no order of
  // such a board is told apart, and its places alone are judged.
  if (count != n) return krStr();
  // The parts the moves join, each place's colour, and whether each part
  // alternates in colour throughout.
  std::vector<size_t> part(count, count);
  std::vector<u8> colour(count, 0);
  std::vector<bool> chequered;
  for (size_t first = 0; first < count; ++first) {
    if (part[first] != count) continue;
    const size_t id = chequered.size();
    chequered.push_back(true);
    std::vector<size_t> open{first};
    part[first] = id;
    while (!open.empty()) {
      const size_t at = open.back();
      open.pop_back();
      for (const size_t next : beside[at]) {
        if (part[next] == count) {
          part[next] = id;
          colour[next] = colour[at] ^ 1;
          open.push_back(next);
        } else if (colour[next] == colour[at]) {
          chequered[id] = false;
        }
      }
    }
  }
  const size_t gapPart = part[standsOn[gap]];
  for (size_t i = 0; i < n; ++i) {
    // Only tiles of the gap's part move, and none leaves its part.
    const bool home = standsOn[i] == homeOf[i];
    if (part[standsOn[i]] != part[homeOf[i]] || (!home && part[homeOf[i]] != gapPart))
      return board.entities[i]->nameGet() + " stands where no moves take it home";
  }
  if (!chequered[gapPart]) return krStr();
  // Each place is one tile's home: the order is the tiles' places as a
  // rearrangement of their homes, each tile taking the place of the tile
  // whose home it stands on.
  std::vector<size_t> homedAt(count);
  for (size_t i = 0; i < n; ++i) homedAt[homeOf[i]] = i;
  size_t cycles = 0;
  std::vector<bool> seen(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (seen[i]) continue;
    ++cycles;
    for (size_t at = i; !seen[at]; at = homedAt[standsOn[at]]) seen[at] = true;
  }
  const bool orderOdd = (n - cycles) % 2 == 1;
  const bool gapOnOtherColour = colour[standsOn[gap]] != colour[homeOf[gap]];
  if (orderOdd != gapOnOtherColour) return krStr("its tiles stand one swap away from every board its moves reach");
  return krStr();
}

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

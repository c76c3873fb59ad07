#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"

#include <algorithm>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krNDataNumbers.h"

krCEntity* krCSlidasquareMinigameComponent::sGap = nullptr;
krCSlidasquareMinigameComponent* krCSlidasquareMinigameComponent::sSliding = nullptr;
std::vector<krCSlidasquareMinigameComponent*> krCSlidasquareMinigameComponent::sTapsWaiting;

namespace {
s32 magnitude(s32 value) { return value < 0 ? -value : value; }
}  // namespace

// The class-wide gap and slide must not outlive their tiles.
krCSlidasquareMinigameComponent::~krCSlidasquareMinigameComponent() {
  if (sSliding == this) sSliding = nullptr;
  if (sGap == mEntity) sGap = nullptr;
  sTapsWaiting.erase(std::remove(sTapsWaiting.begin(), sTapsWaiting.end(), this), sTapsWaiting.end());
}

void krCSlidasquareMinigameComponent::speedSet(s32 speed) {
  // A tile that moves less than one unit an update would never arrive, and
  // every later tap would be refused.
  if (speed < 1) {
    krReport("krCSlidasquareMinigameComponent::speedSet", "A slide speed of %d never arrives; sliding at 1.\n", speed);
    speed = 1;
  }
  mSpeed = speed;
}

bool krCSlidasquareMinigameComponent::adjacentToGap() const {
  if (!sGap) return false;
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  const s32 w = sprite ? sprite->widthGet() : 0;
  const s32 h = sprite ? sprite->heightGet() : 0;
  const krPoint d = mEntity->posGet() - sGap->posGet();
  return (magnitude(d.x) <= w && d.y == 0) || (magnitude(d.y) <= h && d.x == 0);
}

void krCSlidasquareMinigameComponent::gapFind() {
  sGap = nullptr;
  sSliding = nullptr;
  sTapsWaiting.clear();
  for (krCSlidasquareMinigameComponent* tile : levelPiecesGet<krCSlidasquareMinigameComponent>()) {
    const krStr& name = tile->mEntity->nameGet();
    if (name.size() >= 9 && name.find("SLD-tile0") != krStr::npos) sGap = tile->mEntity;
  }
  if (!sGap) {
    krReport("krCSlidasquareMinigameComponent::gapFind", "No tile named SLD-tile0 is the gap.\n");
    return;
  }
  sGap->visibleSet(false);
}

void krCSlidasquareMinigameComponent::scramblePass() {
  if (!sGap) return;
  for (krCSlidasquareMinigameComponent* tile : levelPiecesGet<krCSlidasquareMinigameComponent>()) {
    if (!tile->adjacentToGap()) continue;
    const krPoint at = tile->mEntity->posGet();
    tile->mEntity->posSet(sGap->posGet());
    sGap->posSet(at);
  }
}

void krCSlidasquareMinigameComponent::minigameInitialise(const krCVariableTable& levelSettings) {
  speedSet(levelSettings.s32GetOrDefault(krStr("speed"), kDefaultSpeed));
  if (mHome.x == kUnrecorded && mHome.y == kUnrecorded)
    for (krCSlidasquareMinigameComponent* tile : levelPiecesGet<krCSlidasquareMinigameComponent>())
      tile->mHome = tile->mEntity->posGet();
  gapFind();
  scramblePass();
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

void krCSlidasquareMinigameComponent::stateSave(krStr& text) {
  krINode::pointSave(text, mEntity->posGet());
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

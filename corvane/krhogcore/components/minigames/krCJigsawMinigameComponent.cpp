#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
constexpr float kPi = 3.1415927f;
s32 magnitude(s32 value) { return value < 0 ? -value : value; }
s32 clamped(s32 value, s32 low, s32 high) { return value < low ? low : value > high ? high : value; }

// A range read from the level, at least 1: a random range of 0 would divide
// by zero.
s32 rangeGet(const krCVariableTable& settings, const char* key, s32 fallback) {
  const s32 range = settings.s32GetOrDefault(krStr(key), fallback);
  if (range >= 1) return range;
  krReport("krCJigsawMinigameComponent::scatter", "The jigsaw's %s of %d is too small; using 1.\n", key, range);
  return 1;
}
}  // namespace

krCJigsawMinigameComponent::krCJigsawMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {
  gestureTypesSet(false, true, false);
}

krPoint krCJigsawMinigameComponent::parentPointGet(const krPoint& world) const {
  krPoint local = world;
  if (krINode* parent = mEntity->parentGet()) parent->posWorldToLocal(world, local);
  return local;
}

void krCJigsawMinigameComponent::angleApply() {
  if (mSteps != 0) mEntity->angleSet(static_cast<float>(mStep) * 2.0f * kPi / static_cast<float>(mSteps));
}

void krCJigsawMinigameComponent::minigameInitialise(const krCVariableTable& levelSettings) {
  mHome = mEntity->posGet();
  mAtHome = false;
  scatter(levelSettings);
  randomRotationSet(levelSettings);
}

void krCJigsawMinigameComponent::scatter(const krCVariableTable& levelSettings) {
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 originX = levelSettings.s32GetOrDefault(krStr("stackOriginX"), 0);
  const s32 originY = levelSettings.s32GetOrDefault(krStr("stackOriginY"), 0);
  const s32 xRange = rangeGet(levelSettings, "xRange", display ? display->appCanvasWidthGet() / 2 : 1);
  const s32 yRange = rangeGet(levelSettings, "yRange", display ? display->appCanvasHeightGet() / 2 : 1);
  const s32 r1 = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(2 * yRange)));
  const s32 r2 = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(2 * xRange)));
  mEntity->posSet(krPoint(originX - xRange + r2, originY - yRange + r1));
}

void krCJigsawMinigameComponent::randomRotationSet(const krCVariableTable& levelSettings) {
  s32 rotationStep = levelSettings.s32GetOrDefault(krStr("rotationStep"), 0);
  if (rotationStep <= 0) return;
  if (rotationStep > 360) {
    krReport("krCJigsawMinigameComponent::randomRotationSet", "A rotation step of %d is more than a turn; using 360.\n",
             rotationStep);
    rotationStep = 360;
  }
  gestureTypesSet(true, true, false);
  mSteps = 360 / rotationStep;
  if (360 % rotationStep != 0)
    krReport("krCJigsawMinigameComponent::randomRotationSet", "Jigsaw rotation angle must be a fraction of 360.\n");
  mStep = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(mSteps)));
  angleApply();
}

void krCJigsawMinigameComponent::onDragStart(const PointerRecord& pointer) {
  mGrab = parentPointGet(pointer.pos);
  mEntity->bringToFrontOfSiblings();
}

void krCJigsawMinigameComponent::onDragMove(const krPoint& world) {
  krPoint p = parentPointGet(world);
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 canvasW = display ? display->visibleCanvasWidthGet() : 0;
  const s32 canvasH = display ? display->visibleCanvasHeightGet() : 0;
  // The visible canvas's top-left corner line is where some pointers report
  // a release outside the window: not a place to drop a piece.
  if (p.x == -canvasW / 2 || p.y == -canvasH / 2) return;
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  const s32 w = sprite ? sprite->widthGet() : 0;
  const s32 h = sprite ? sprite->heightGet() : 0;
  // Keeps a piece-sized sprite centred on the point inside the canvas.
  p.x = clamped(p.x, w / 2 - canvasW / 2, canvasW / 2 - w / 2);
  p.y = clamped(p.y, h / 2 - canvasH / 2, canvasH / 2 - h / 2);
  mEntity->posSet(krNPuzzlePoints::sum(mEntity->posGet(), p - mGrab));
  mGrab = p;
}

void krCJigsawMinigameComponent::onDragEnd(const krPoint& world) {
  onDragMove(world);
  if (completeCheck()) {
    completeSet(true, true);
    soundPlay("sfxJigsawDropInPlace");
  } else {
    soundPlay("sfxJigsawDropMiss");
  }
}

void krCJigsawMinigameComponent::onTap() {
  if (mSteps == 0) return;
  if (++mStep >= mSteps) mStep = 0;
  angleApply();
  if (completeCheck()) completeSet(true, true);
}

bool krCJigsawMinigameComponent::completeCheck() {
  if (mAtHome)
    krReport("krCJigsawMinigameComponent::completeCheck",
             "Performing the completion check when already at home. Drag event happened that shouldn't have?\n");
  const krPoint d = mEntity->posGet() - mHome;
  if (magnitude(d.x) >= kSnapDistance || magnitude(d.y) >= kSnapDistance || mStep != 0) return false;
  mAtHome = true;
  mEntity->posSet(mHome);
  mEntity->pushToBackOfSiblings();
  return true;
}

void krCJigsawMinigameComponent::minigameSolve() {
  if (mAtHome) return;
  mEntity->posSet(mHome);
  mStep = 0;
  angleApply();
  completeCheck();
  completeSet(true, false);
}

void krCJigsawMinigameComponent::stateSave(krStr& text) {
  krINode::pointSave(text, mEntity->posGet());
  krINode::s32Save(text, mStep);
}

void krCJigsawMinigameComponent::stateLoad(krStr& text) {
  mEntity->posSet(krINode::pointFromStr(text));
  mStep = krINode::s32Load(text);
  angleApply();
  if (completeCheck()) completeSet(true, false);
}

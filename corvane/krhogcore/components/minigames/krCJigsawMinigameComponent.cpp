#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"

#include <algorithm>
#include <cmath>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr float kPi = 3.1415927f;
s32 magnitude(s32 value) { return value < 0 ? -value : value; }
s32 clamped(s32 value, s32 low, s32 high) { return value < low ? low : value > high ? high : value; }

// A range read from the level, at least 1: a random range of 0 would divide
// by zero.
s32 rangeGet(const krCVariableTable& settings, const char* key, s32 fallback, const krStr& file) {
  const s32 range = settings.s32GetOrDefault(krStr(key), fallback);
  if (range >= 1) return range;
  krError("krCJigsawMinigameComponent::scatter", "%s: The jigsaw's %s of %d is too small; using 1.\n", file.c_str(), key,
          range);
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
  const krStr file = krIHogLevel::levelFileGet(mEntity);
  const s32 xRange = rangeGet(levelSettings, "xRange", display ? display->appCanvasWidthGet() / 2 : 1, file);
  const s32 yRange = rangeGet(levelSettings, "yRange", display ? display->appCanvasHeightGet() / 2 : 1, file);
  const s32 r1 = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(2 * yRange)));
  const s32 r2 = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(2 * xRange)));
  krPoint at(originX - xRange + r2, originY - yRange + r1);
  // A piece lands where a player can take it: from a stack reaching past the
  // canvas it lands on the canvas's edge, as far out as the stack of a level
  // that gives none, the whole canvas, throws a piece.
  if (display) {
    const s32 halfW = display->appCanvasWidthGet() / 2, halfH = display->appCanvasHeightGet() / 2;
    at.x = clamped(at.x, -halfW, halfW);
    at.y = clamped(at.y, -halfH, halfH);
  }
  mEntity->posSet(at);
}

void krCJigsawMinigameComponent::randomRotationSet(const krCVariableTable& levelSettings) {
  s32 rotationStep = levelSettings.s32GetOrDefault(krStr("rotationStep"), 0);
  if (rotationStep <= 0) return;
  if (rotationStep > 360) {
    krError("krCJigsawMinigameComponent::randomRotationSet", "%s: A rotation step of %d is more than a turn; using 360.\n",
            krIHogLevel::levelFileGet(mEntity).c_str(), rotationStep);
    rotationStep = 360;
  }
  gestureTypesSet(true, true, false);
  mSteps = 360 / rotationStep;
  if (360 % rotationStep != 0)
    krError("krCJigsawMinigameComponent::randomRotationSet",
            "%s: Jigsaw rotation angle must be a fraction of 360. A piece turns in %d steps of %d degrees.\n",
            krIHogLevel::levelFileGet(mEntity).c_str(), mSteps, rotationStep);
  mStep = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(mSteps)));
  angleApply();
}

bool krCJigsawMinigameComponent::coveredAt(const krPoint& world) {
  krINode* parent = mEntity->parentGet();
  if (!parent) return false;
  const auto& siblings = parent->childrenGet();
  auto at = std::find(siblings.begin(), siblings.end(), static_cast<krINode*>(mEntity));
  if (at == siblings.end()) return false;
  for (++at; at != siblings.end(); ++at) {
    auto* piece = dynamic_cast<krCJigsawMinigameComponent*>(get(dynamic_cast<krCEntity*>(*at)));
    if (piece && piece->inputEnabledGet() && piece->hitTest(world)) return true;
  }
  return false;
}

// Pointer listeners are offered a press newest first, whatever the drawing
// order; a piece brought to the front by a drag is drawn over pieces built
// after it, so a piece leaves a press to a piece drawn over it there.
bool krCJigsawMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::pointerDown && payload && gestureStateGet() <= kHovering) {
    const auto& pointer = *static_cast<const krPointerMessageData*>(payload);
    if (pointer.index == 0) {
      if (inputEnabledGet() && coveredAt(pointer.pos)) return false;
      mPress = pointer.pos;
    }
  }
  return krIMinigameComponent::messageProcess(type, payload);
}

// The drag may be recognised only after the pointer has moved some way from
// the press (a piece that also turns on a tap): the piece is held at the
// press point, so it catches up with the pointer at once.
void krCJigsawMinigameComponent::onDragStart(const PointerRecord&) {
  mGrab = parentPointGet(mPress);
  mGrabOffset = mEntity->posGet() - mGrab;
  mEntity->bringToFrontOfSiblings();
}

krPoint krCJigsawMinigameComponent::draggedPlaceGet(const krPoint& at, float angle) const {
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 canvasW = display ? display->visibleCanvasWidthGet() : 0;
  const s32 canvasH = display ? display->visibleCanvasHeightGet() : 0;
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  const float w = sprite ? static_cast<float>(sprite->widthGet()) : 0.0f;
  const float h = sprite ? static_cast<float>(sprite->heightGet()) : 0.0f;
  // The piece's extent as turned, so that a turned piece stays inside too.
  // (Two sines rather than a sine and a cosine, which the compiler would
  // join into one call the module may not import.)
  const float s = std::fabs(std::sin(angle)), c = std::fabs(std::sin(angle + kPi / 2.0f));
  const s32 halfW = static_cast<s32>(std::lround((w * c + h * s) / 2.0f));
  const s32 halfH = static_cast<s32>(std::lround((w * s + h * c) / 2.0f));
  return krPoint(clamped(at.x, halfW - canvasW / 2, canvasW / 2 - halfW),
                 clamped(at.y, halfH - canvasH / 2, canvasH / 2 - halfH));
}

void krCJigsawMinigameComponent::onDragMove(const krPoint& world) {
  const krPoint p = parentPointGet(world);
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 canvasW = display ? display->visibleCanvasWidthGet() : 0;
  const s32 canvasH = display ? display->visibleCanvasHeightGet() : 0;
  // The visible canvas's top-left corner line is where some pointers report
  // a release outside the window: not a place to drop a piece.
  if (p.x == -canvasW / 2 || p.y == -canvasH / 2) return;
  // The piece keeps the pressed point under the pointer, as far as the
  // visible canvas lets it; the pointer itself may go beyond.
  mEntity->posSet(draggedPlaceGet(krNPuzzlePoints::sum(p, mGrabOffset), mEntity->angleGet()));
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

krStr krCJigsawMinigameComponent::finishFault() const {
  if (!krIDisplay::instanceGet()) return krStr();
  for (const krCJigsawMinigameComponent* piece : levelPiecesGet<krCJigsawMinigameComponent>()) {
    if (piece->mAtHome) continue;
    // A piece is placed only unturned.
    const krPoint nearest = piece->draggedPlaceGet(piece->mHome, 0.0f);
    const krPoint d = nearest - piece->mHome;
    if (magnitude(d.x) >= kSnapDistance || magnitude(d.y) >= kSnapDistance)
      return krStr("the jigsaw can never be finished: ") + piece->mEntity->nameGet() +
             "'s home lies off the screen, where no drop places it";
  }
  return krStr();
}

void krCJigsawMinigameComponent::stateSave(krStr& text) {
  krINode::pointSave(text, mEntity->posGet());
  krINode::s32Save(text, mStep);
}

// A piece comes back where a player can take it, turned by a step it has.
void krCJigsawMinigameComponent::stateLoad(krStr& text) {
  mEntity->posSet(storedPlaceLoad(text, nullptr, mHome));
  mStep = storedNumberLoad(text, "step", 0, mSteps > 0 ? mSteps - 1 : 0);
  angleApply();
  if (completeCheck()) completeSet(true, false);
}

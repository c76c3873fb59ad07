/*
 * Takes a pick-list entry from its pop-in through the countdown of its items to its fall.
 * activateDo sets mRemaining, entityCollectedDo lowers it and starts the fall at zero, and
 * textUpdate shows the count after each change. The two transition updates return true once their
 * movement is over. The fall runs on float fields that fallSetUp fills from the entity's position,
 * so that call must precede transitionOffUpdate.
 */
#include "krhogcore/components/gui/krCDropOffPickListEntryGui.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
// The sum of the spans in the pop graph, 500 + 100. A smaller value would end the pop before the
// scale has settled at 1.0.
constexpr s32 kPopEndMs = 600;
}  // namespace

krCDropOffPickListEntryGui::krCDropOffPickListEntryGui(krCEntity* owner) : krIPickListEntryGui(owner) {
  // Each time is the span since the previous point, so the points lie at 0, 500 and 600 ms.
  mPopScale.dataAdd(0, 0.0f);
  mPopScale.dataAdd(500, 1.2f);
  mPopScale.dataAdd(100, 1.0f);
}

// Home is where the layout put the entry: a later reset may come in the
// middle of a fall, when the entity stands anywhere on its way down.
void krCDropOffPickListEntryGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  const krStr image = table.strGet(krStr("image"));
  if (!image.empty()) {
    auto* sprite = dynamic_cast<krCSpriteComponent*>(entityGet()->componentAdd(krNIds::krCSpriteComponent));
    krCBrushManager* brushes = krCBrushManager::instanceGet();
    if (sprite && brushes) sprite->brushSet(brushes->brushGet(krCResourceName(image, 0), true));
  }
  mHome = entityGet()->posGet();
  // Hidden until activateDo shows it.
  entityGet()->visibleSet(false);
}

void krCDropOffPickListEntryGui::activateDo(const std::vector<krCEntity*>& entities) {
  mRemaining = static_cast<s32>(entities.size());
  textUpdate();
  // Scaled to nothing before it becomes visible, so the entry does not appear at full size ahead
  // of the pop. The pop counts on mElapsed being 0, as construction, resetDo and fallSetUp leave
  // it.
  entityGet()->scaleSet(0.0f);
  entityGet()->visibleSet(true);
}

bool krCDropOffPickListEntryGui::transitionOnUpdate(s32 dtMs) {
  mElapsed += dtMs;
  entityGet()->scaleSet(mPopScale.valueGet(mElapsed));
  return mElapsed >= kPopEndMs;
}

// From 2 the first find leaves 1 and drops the number from the text; the next leaves 0, colours
// the text as found and starts the fall. True is returned for that last find.
bool krCDropOffPickListEntryGui::entityCollectedDo() {
  --mRemaining;
  textUpdate();
  if (mRemaining != 0) return false;
  fallStart();
  return true;
}

void krCDropOffPickListEntryGui::textUpdate() {
  krStr text = mItemText;
  if (mRemaining > 1) text += "(" + krStr::s32ToStr(mRemaining) + ")";
  krCEntity* child = entityGet()->entityFind(krStr("PickListEntryText"));
  auto* sprite = child ? dynamic_cast<krCTextSpriteComponent*>(child->componentGet(krNIds::krCTextSpriteComponent)) : nullptr;
  if (!sprite) {
    krReport("krCDropOffPickListEntryGui::textUpdate", "Expected a krCTextSpriteComponent named 'PickListEntryText'.\n");
    return;
  }
  sprite->textSet(text);
  textColourSet(sprite, mRemaining == 0);
}

void krCDropOffPickListEntryGui::frontBring() {
  krINode* parent = entityGet()->parentGet();
  if (!parent) return;
  // Adding the entity again places it after its siblings, which brings it to the front.
  parent->childRemove(entityGet());
  parent->childAdd(entityGet());
}

void krCDropOffPickListEntryGui::fallStart() {
  frontBring();
  fallSetUp();
}

void krCDropOffPickListEntryGui::fallSetUp() {
  mElapsed = 0;
  // The fall begins where the entry stands; home stays the layout's place.
  const krPoint start = entityGet()->posGet();
  // Kept as floats because the entity's position holds whole units: the fraction of a step would
  // be lost if the fall were added up there.
  mFallX = static_cast<float>(start.x);
  mFallY = static_cast<float>(start.y);
  mSpeedX = static_cast<float>(krNCoreUtils::randomRangeGet(20) + 10) / 10.0f;
  // The push goes towards x = 0: an entry at 80 moves left, one at -80 moves right, and a random
  // bit decides at 0.
  bool leftwards = start.x > 0;
  if (start.x == 0) leftwards = (krNCoreUtils::randomGet() & 1u) != 0;
  if (leftwards) mSpeedX = -mSpeedX;
  mSpeedY = 0.0f;
  // Measured from the start, so a fall from y 50 ends at 170.
  mFallEndY = mFallY + kFallDistance;
  mAngle = 0.0f;
  mAngleSpeed = (krNCoreUtils::randomGet() & 1u) != 0 ? -kSpin : kSpin;
}

void krCDropOffPickListEntryGui::homeReturn() {
  entityGet()->visibleSet(false);
  entityGet()->posSet(mHome);
  entityGet()->angleSet(0.0f);
}

bool krCDropOffPickListEntryGui::transitionOffUpdate(s32 dtMs) {
  const float frames = static_cast<float>(dtMs) / kFrameMs;
  // Position moves before the speed grows, so the first step has no drop. At one frame per step
  // the drops are 0, 0.4, 0.8 and so on, reaching 120 after about 25 steps.
  mFallX += mSpeedX * frames;
  mFallY += mSpeedY * frames;
  mAngle += mAngleSpeed * frames;
  if (mFallY >= mFallEndY) {
    homeReturn();
    return true;
  }
  entityGet()->posSet(krPoint(static_cast<s32>(mFallX), static_cast<s32>(mFallY)));
  entityGet()->angleSet(mAngle);
  mSpeedY += kGravity * frames;
  return false;
}

void krCDropOffPickListEntryGui::resetDo() {
  frontBring();
  homeReturn();
  mElapsed = 0;
}

void krCDropOffPickListEntryGui::stateSave(krStr& text) {
  krIPickListEntryGui::stateSave(text);
  // Written after the base state; stateLoad has to read in the same order.
  krINode::s32Save(text, mRemaining);
}

void krCDropOffPickListEntryGui::stateLoad(krStr& text) {
  krIPickListEntryGui::stateLoad(text);
  mRemaining = storedRemainingLoad(text);
  textUpdate();
}

// The fall's course is not kept: an entry saved while falling falls again
// from home, and one saved idle stays hidden there. It keeps its place among
// its siblings: their own states are still being read.
void krCDropOffPickListEntryGui::stateLoadComplete() {
  // Back at home before fallSetUp, which takes the entity's position as the start of the fall.
  entityGet()->posSet(mHome);
  entityGet()->angleSet(0.0f);
  if (mState == kIdle) entityGet()->visibleSet(false);
  if (mState == kTransitionOff) fallSetUp();
}

/*
 * Turns pointer positions into a value along a horizontal track and keeps the knob entity standing
 * at that value. Setup fixes the start of the track from the layout position; a press then stores
 * its own position and the value at that moment, and every move is computed from those two. All
 * track arithmetic is in the space of the entity's parent, so world points are converted first.
 * One record holds the value and is the payload of both messages.
 */
#include "krappcore/gui/krCSliderComponent.h"

#include <cmath>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

namespace {
// Toward zero; a product that is no number or too large for a position
// (a broken range, an extreme valueSet) gives no offset at all.
s32 TruncatedOffset(float value) {
  // The finiteness test is needed because NaN fails every comparison, and casting a float outside
  // the integer's range is undefined.
  if (!std::isfinite(value) || std::fabs(value) > 1.0e9f) return 0;
  return static_cast<s32>(value);
}

void Send(const krCUniqueId& type, void* record) {
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(type, record);
}
}  // namespace

// The record refers to the owner's name instead of copying it, so it must not be used once that
// name is gone.
krCSliderComponent::krCSliderComponent(krCEntity* owner)
    : krIGestureHandlingComponent(owner, false, true, false), mRecord{owner->nameGet(), 0.0f} {}

void krCSliderComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGestureHandlingComponent::initialiseFromVariableTableDo(table);
  spriteInitialise(table);
  rangeAndPosInitialise(table);
}

void krCSliderComponent::spriteInitialise(const krCVariableTable& table) {
  const krStr image = table.strGet(krStr("sliderImage"));
  if (image.empty())
    krError("krCSliderComponent::spriteInitialise", "Expected a sliderImage for krCButtonComponent %s.\n",
            entityGet()->nameGet().c_str());
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  if (brushes) mNormalBrush = brushes->brushGet(krCResourceName(image, 0), true);
  // A sprite the layout already gave the entity is reused; one is added only when there is none.
  if (!entityGet()->componentGet(krNIds::krCSpriteComponent)) entityGet()->componentAdd(krNIds::krCSpriteComponent);
  if (auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent)))
    sprite->brushSet(mNormalBrush);
  const krStr down = table.strGet(krStr("sliderImageDown"));
  if (!down.empty() && brushes) mHighlightBrush = brushes->brushGet(krCResourceName(down, 0), true);
}

void krCSliderComponent::rangeAndPosInitialise(const krCVariableTable& table) {
  mRange = table.floatGet(krStr("range"));
  // Written as a negated comparison so that NaN is reported along with zero and negative ranges.
  if (!(mRange > 0.0f))
    krError("krCSliderComponent::rangeAndPosInitialise", "Expecting a value to be set for 'range'.\n");
  const krPoint p = entityGet()->posGet();
  // The layout position is the middle of the track, so it has to be read before knobPlace moves
  // the entity. With x 300 and range 200 the track runs from 200 to 400, and a value of 0 puts the
  // knob at 200.
  mTrackStart = krPoint(p.x + TruncatedOffset(mRange * -0.5f), p.y);
  knobPlace();
}

void krCSliderComponent::knobPlace() {
  entityGet()->posSet(krPoint(mTrackStart.x + TruncatedOffset(mRecord.value * mRange), mTrackStart.y));
}

void krCSliderComponent::valueSet(float value) {
  mRecord.value = value;
  knobPlace();
}

krPoint krCSliderComponent::parentSpacePoint(const krPoint& world, const krPoint& fallback) {
  krINode* parent = entityGet()->parentGet();
  if (!parent) return world;
  // The fallback stands if the conversion writes nothing.
  krPoint local = fallback;
  parent->posWorldToLocal(world, local);
  return local;
}

bool krCSliderComponent::pressHitTest(const krPoint& point) {
  if (hitTest(point)) return true;
  auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent));
  if (!(mRange > 0.0f) || !sprite || !entityGet()->isVisible()) return false;
  krINode* parent = entityGet()->parentGet();
  krPoint local = point;
  if (parent && !parent->posWorldToLocal(point, local)) return false;
  const s32 halfWidth = sprite->widthGet() / 2, halfHeight = sprite->heightGet() / 2;
  const s32 trackEnd = mTrackStart.x + TruncatedOffset(mRange);
  // With the track starting at 200, range 200 and a 40 by 20 knob, x from 180 to 420 and y within
  // 10 of the track count as a hit.
  return local.x >= mTrackStart.x - halfWidth && local.x <= trackEnd + halfWidth &&
         local.y >= mTrackStart.y - halfHeight && local.y <= mTrackStart.y + halfHeight;
}

void krCSliderComponent::onDragStart(const PointerRecord& pointer) {
  // Tested before knobPlace below can bring the knob under the pointer, which would make a press
  // on the track look like one on the knob.
  const bool onKnob = hitTest(pointer.pos);
  mDragStart = parentSpacePoint(pointer.pos, mDragStart);
  if (!onKnob && mRange > 0.0f) {
    // With the track starting at 200 and range 200, a press at 250 gives 0.25.
    float value = static_cast<float>(mDragStart.x - mTrackStart.x) / mRange;
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    mRecord.value = value;
    knobPlace();
  }
  // Taken after the possible jump, so that the drag goes on from the new place.
  mValueAtDragStart = mRecord.value;
}

void krCSliderComponent::onDragMove(const krPoint& point) {
  // A track of no length (a reported data error) has no values to slide
  // through: the knob and the value stay, the messages still go out.
  if (mRange > 0.0f) {
    const krPoint local = parentSpacePoint(point, krPoint(0, 0));
    // Measured from the press, not from the last move, so a knob gripped off its centre does not
    // jump. From 0.25, a pull of 30 on a range of 200 gives 0.4. A pointer dragged past an end
    // must come back by the excess before the knob leaves that end.
    float value = static_cast<float>(local.x - mDragStart.x) / mRange + mValueAtDragStart;
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    mRecord.value = value;
    knobPlace();
  }
  Send(krNIds::SliderMoved, &mRecord);
}

// The release point is ignored: the value sent is the one the press or the last move left.
void krCSliderComponent::onDragEnd(const krPoint&) { Send(krNIds::SliderReleased, &mRecord); }

bool krCSliderComponent::pressedVisualUpdate() {
  if (!mHighlightBrush) return false;
  if (auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent)))
    sprite->brushSet(pressedGet() ? mHighlightBrush : mNormalBrush);
  return true;
}

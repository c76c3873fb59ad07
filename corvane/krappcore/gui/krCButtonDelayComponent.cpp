/*
 * Runs a timed fill over a button and claims presses while it lasts. update adds the frame time,
 * and fillDisplayUpdate turns the time into a fraction, from which it hides the entity, writes the
 * remaining time into a timer text or has a strip of the fill picture cut and placed.
 * messageProcess judges by the same stored fraction, so input follows the last display update.
 * fillRestart begins a new run by clearing the time and showing the entity again.
 */
#include "krappcore/gui/krCButtonDelayComponent.h"

#include <cmath>

#include "krappcore/gui/krCCommodityButtonComponent.h"
#include "krappcore/krIGestureHandlingComponent.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

namespace {
// With scale 1 and angle 0 this is a pure shift. Multiplied on the right of the world matrix, it
// acts first, in the entity's own space.
krAffineMtx2d Translation(const krPoint& p) {
  krAffineMtx2d m;
  m.transformBuildFromPoint(p, 1.0f, 1.0f, 0.0f);
  return m;
}
}  // namespace

void krCButtonDelayComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerComponent::initialiseFromVariableTableDo(table);
  spritesInitialise(table);
  fillDirectionInitialise(table);
  settingsInitialise(table);
  // Comes last because it needs the pictures, the direction and the times read above.
  fillDisplayUpdate();
}

void krCButtonDelayComponent::spritesInitialise(const krCVariableTable& table) {
  const char* entityName = entityGet()->nameGet().c_str();
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  const krStr disabled = table.strGet(krStr("disabledImage"));
  if (disabled.empty())
    krError("krCButtonDelayComponent::spritesInitialise", "Expected a disabledImage for krCButtonDelayComponent %s.\n",
            entityName);
  if (brushes) mDisabledSprite.brushSet(brushes->brushGet(krCResourceName(disabled, 0), true));
  const krStr fill = table.strGet(krStr("fillImage"));
  if (fill.empty())
    krError("krCButtonDelayComponent::spritesInitialise", "Expected a fillImage for krCButtonDelayComponent %s.\n",
            entityName);
  if (brushes) mFillImage = brushes->brushGet(krCResourceName(fill, 0), true);
  // The strip is moved by half of the missing length, and its length is even, so an even picture
  // size makes that half exact. With a height of 41 and a length of 20, 21 / 2 would drop half a
  // texel.
  if (mFillImage && mFillImage->heightGet() % 2 != 0)
    krError("krCButtonDelayComponent::spritesInitialise", "fillImage must have an even height.\n");
  if (mFillImage && mFillImage->widthGet() % 2 != 0)
    krError("krCButtonDelayComponent::spritesInitialise", "fillImage must have an even width.\n");
  mFillOffset = krPoint(table.s32Get(krStr("fillOffsetX")), table.s32Get(krStr("fillOffsetY")));
}

void krCButtonDelayComponent::fillDirectionInitialise(const krCVariableTable& table) {
  const krStr direction = table.strGet(krStr("fillDirection"));
  if (direction == "up") mDirection = kUp;
  else if (direction == "down") mDirection = kDown;
  else if (direction == "left") mDirection = kLeft;
  else if (direction == "right") mDirection = kRight;
  else {
    krError("krCButtonDelayComponent::fillDirectionInitialise",
            "Expected a fillDirection value of either 'up', 'down', 'left' or 'right' for krCButtonDelayComponent %s.\n",
            entityGet()->nameGet().c_str());
    // After the error the fill still gets a valid direction.
    mDirection = kRight;
  }
}

void krCButtonDelayComponent::settingsInitialise(const krCVariableTable& table) {
  mFillDelay = table.s32GetOrDefault(krStr("fillDelayMs"), 1000);
  // Copies the delay, so the delay has to be read first. Time and delay are then equal, and the
  // first display update hides the overlay.
  if (table.boolGetOrDefault(krStr("startsFull"), false)) mFillTime = mFillDelay;
  mRecharge = table.boolGetOrDefault(krStr("recharge"), true);
}

void krCButtonDelayComponent::messagesRegister() {
  // The flag takes the result of the registration, so one that failed is tried again at the next
  // call.
  if (!mRegistered) mRegistered = krIGestureHandlingComponent::pointerListenersRegister(this);
}

void krCButtonDelayComponent::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  krIGestureHandlingComponent::pointerListenersDeregister(this);
}

void krCButtonDelayComponent::fillRestart() {
  mFillTime = 0;
  // Shown before the display update, because that may hide the entity again, for example when the
  // delay is 0.
  entityGet()->visibleSet(true);
  fillDisplayUpdate();
}

void krCButtonDelayComponent::fillDelayMsSet(s32 ms) {
  // Compares the time with the old delay, so it has to run before the new one is stored. A
  // complete 1000 of 1000 set to 3000 becomes 3000 of 3000, while a running 400 of 1000 becomes
  // 400 of 3000.
  if (!fillIsRunningGet()) mFillTime = ms;
  mFillDelay = ms;
}

void krCButtonDelayComponent::update(s32 dtMs) {
  if (mFillTime >= mFillDelay) return;
  // The last step is cut to land exactly on the delay, since fillIsRunningGet tests for equality:
  // 990 plus 33 with a delay of 1000 gives 1000, not 1023.
  mFillTime = mFillTime + dtMs > mFillDelay ? mFillDelay : mFillTime + dtMs;
  fillDisplayUpdate();
}

void krCButtonDelayComponent::render() {
  // The length is -1 until a first strip is cut. It stays so if a timer text was there from the
  // start, and then only the text is drawn.
  if (mLastFillLength > 0) {
    mDisabledSprite.render();
    mFillSprite.render();
  }
  if (mTimerText) mTimerText->render();
}

void krCButtonDelayComponent::matrixApply() {
  const krAffineMtx2d& world = entityGet()->matrixGet();
  mFillSprite.matrixApply(world * mOffsetMatrix);
  // The disabled picture sits at the fill offset; it follows the entity too,
  // not only when the fill's length changes.
  if (mLastFillLength >= 0) mDisabledSprite.matrixApply(world * Translation(mFillOffset));
}

krCEntity* krCButtonDelayComponent::parentEntityGet() const { return dynamic_cast<krCEntity*>(entityGet()->parentGet()); }

// Part seconds are dropped: 65999 gives 65 seconds and so "1:05", and the last 999 milliseconds
// read "0:00".
krStr krCButtonDelayComponent::timerTextGet(s32 remainingMs) {
  const s32 seconds = remainingMs / 1000;
  const s32 minutes = seconds / 60;
  const s32 rest = seconds - 60 * minutes;
  return krStr(std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest));
}

void krCButtonDelayComponent::fillDisplayUpdate() {
  // A time and delay of 0 give 0 / 0, a NaN, which counts as over below. Without recharge the
  // fraction runs from 1 down to 0: 250 of 1000 gives 0.75.
  float fraction = static_cast<float>(mFillTime) / static_cast<float>(mFillDelay);
  if (!mRecharge) fraction = 1.0f - fraction;
  mFillFraction = fraction;
  const bool over = std::isnan(fraction) || (mRecharge ? fraction >= 1.0f : fraction <= 0.0f);
  const bool skipHasItems = skipButtonHasCommodityGet();
  if (over && !skipHasItems) {
    entityGet()->visibleSet(false);
    return;
  }
  // The entity is hidden, but there is no return: the timer text or the strip is still kept up to
  // date.
  if (skipHasItems) entityGet()->visibleSet(false);
  // The timer is looked up by name beside this entity. One without a text component gives null,
  // and the pictures are used instead.
  if (krCEntity* parent = parentEntityGet())
    if (krCEntity* timer = parent->entityFind(krStr("gameGuiTimer")))
      mTimerText = static_cast<krCTextSpriteComponent*>(timer->componentGet(krNIds::krCTextSpriteComponent));
  if (mTimerText) {
    mTimerText->textSet(timerTextGet(mFillDelay - mFillTime));
    return;
  }
  fillSpriteUpdate();
}

// Converting a NaN or an infinity to an integer is undefined in C++, so such a product counts as
// 0. The result is rounded down to an even number: 50 texels at 0.5 give 25 and so 24.
s32 krCButtonDelayComponent::fillLengthCalculate() const {
  if (!mFillImage) return 0;
  const s32 whole = mDirection == kUp || mDirection == kDown ? mFillImage->heightGet() : mFillImage->widthGet();
  const float product = static_cast<float>(whole) * mFillFraction;
  // A fraction past the ends (a fill delay changed under a complete run)
  // draws no more than the whole picture and nothing below none.
  s32 length = std::isfinite(product) ? static_cast<s32>(product) : 0;
  if (length > whole) length = whole;
  if (length < 0) length = 0;
  if (length % 2 != 0) --length;
  return length;
}

void krCButtonDelayComponent::fillSpriteUpdate() {
  const s32 length = fillLengthCalculate();
  // A new brush is cut only when the even length changes, not at each update.
  if (length == mLastFillLength) return;
  const s32 height = mFillImage ? mFillImage->heightGet() : 0;
  const s32 width = mFillImage ? mFillImage->widthGet() : 0;
  krPoint p = mFillOffset;
  const krAffineMtx2d& world = entityGet()->matrixGet();
  // At the first cut mLastFillLength is still -1 and matrixApply would pass over the disabled
  // picture, so it is placed here.
  mDisabledSprite.matrixApply(world * Translation(p));
  std::shared_ptr<krCBrush> cut;
  // The strip is cut at the edge where the fill begins and moved by half of the missing length,
  // which keeps that edge in place. For kUp with a height of 40 and a length of 10, rows 30 to 39
  // are cut and p.y grows by 15: 15 plus half the strip, 5, is 20, the edge of the whole picture.
  switch (mDirection) {
    case kUp:
      cut = krCBrushManager::areaBrushCreate(mFillImage, 0, height - length, width, length);
      p.y += (height - length) / 2;
      break;
    case kDown:
      cut = krCBrushManager::areaBrushCreate(mFillImage, 0, 0, width, length);
      p.y -= (height - length) / 2;
      break;
    case kRight:
      cut = krCBrushManager::areaBrushCreate(mFillImage, 0, 0, length, height);
      p.x -= (width - length) / 2;
      break;
    case kLeft:
      cut = krCBrushManager::areaBrushCreate(mFillImage, width - length, 0, length, height);
      p.x += (width - length) / 2;
      break;
  }
  mOffsetMatrix = Translation(p);
  // Reads mOffsetMatrix, so the new shift has to be stored first.
  matrixApply();
  mFillSprite.brushSet(cut);
  mLastFillLength = length;
}

// The same limits as in fillDisplayUpdate: a fraction that counts as over there, NaN included,
// claims no presses here.
bool krCButtonDelayComponent::activeGet() const {
  if (std::isnan(mFillFraction)) return false;
  return mRecharge ? mFillFraction < 1.0f : mFillFraction > 0.0f;
}

bool krCButtonDelayComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type != krNIds::pointerDown && type != krNIds::pointerMove && type != krNIds::pointerUp) {
    krReport("krCButtonDelayComponent::messageProcess", "Not expecting a message of this type.\n");
    return false;
  }
  if (!activeGet() || !payload) return false;
  // The cast relies on the type check above, which lets only the three pointer messages through.
  const krPoint pos = static_cast<const krPointerMessageData*>(payload)->pos;
  const float in[2] = {static_cast<float>(pos.x), static_cast<float>(pos.y)};
  float out[2];
  entityGet()->matrixGet().pointInverseTransform(in, out);
  return mDisabledSprite.hitTest(krPoint(static_cast<s32>(out[0]), static_cast<s32>(out[1])), true);
}

// Searched for anew at each call and not kept; a missing skip button or component counts as
// holding nothing.
bool krCButtonDelayComponent::skipButtonHasCommodityGet() {
  krCEntity* parent = parentEntityGet();
  krCEntity* skip = parent ? parent->entityFind(krStr("GameGuiSkipButton")) : nullptr;
  if (!skip) return false;
  auto* commodity =
      static_cast<krCCommodityButtonComponent*>(skip->componentGet(krNIds::krCCommodityButtonComponent));
  return commodity && commodity->commodityCountGet() != 0;
}

/*
 * A button whose use is paid for from an item count in the saved data. Setup bounds the stored
 * count, shows it and switches to the disabled image when none is left. A tap weighs the count
 * against the delay overlay below the button, if there is one, to decide whether the action runs
 * and then whether it costs an item. The count is read from the saved data each time, so the text
 * and image are refreshed after a tap and after a purchase message.
 */
#include "krappcore/gui/krCCommodityButtonComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonDelayComponent.h"
#include "krappcore/gui/krNGuiPresentation.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

void krCCommodityButtonComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krCButtonComponent::initialiseFromVariableTableDo(table);
  mCommodity = table.strGet(krStr("commodity"));
  if (mCommodity.empty())
    krError("krCCommodityButtonComponent::initialiseFromVariableTableDo", "Commodity button needs a commodity!");
  mCountShownMax = table.s32Get(krStr("countShownMax"));
  // Needs the commodity's name and comes before the count is first shown.
  storedCountBound();
  // The base class declares its spriteInitialise without virtual, so the base setup above ran its
  // own version. This one adds the count text and the disabled image.
  spriteInitialise(table);
}

void krCCommodityButtonComponent::spriteInitialise(const krCVariableTable& table) {
  // Without the text the count is simply not shown.
  if (krCEntity* count = entityGet()->entityFind(krStr("commodityCount")))
    mCountText = static_cast<krCTextSpriteComponent*>(count->componentGet(krNIds::krCTextSpriteComponent));
  mDisabledImageName = table.strGet(krStr("buttonDisabledImage"));
  if (mDisabledImageName.empty())
    krError("krCCommodityButtonComponent::spriteInitialise", "Commodity button %s has no buttonDisabledImage.\n",
            entityGet()->nameGet().c_str());
  if (krCBrushManager* brushes = krCBrushManager::instanceGet())
    mDisabledImage = brushes->brushGet(krCResourceName(mDisabledImageName, 0), true);
  countShow();
  // The base setup has already shown the normal image, so only an empty count needs a change.
  if (commodityCountGet() == 0) imageUpdate();
}

// A count below 0 (a damaged file) is none: each use would give and find
// nothing to take.
s32 krCCommodityButtonComponent::commodityCountGet() const {
  krCUserSavedData* data = krCUserSavedData::instanceGet();
  const s32 count = data ? data->s32Get(mCommodity) : 0;
  return count < 0 ? 0 : count;
}

// A stored count outside 0 and the 32-bit end is told once and stored as the
// count it is used as.
void krCCommodityButtonComponent::storedCountBound() {
  krCUserSavedData* data = krCUserSavedData::instanceGet();
  if (data && !mCommodity.empty())
    data->storedNumberBound("krCCommodityButtonComponent::initialiseFromVariableTableDo", mCommodity, 0,
                            krCUserSavedData::kCountTop);
}

// With a shownMax of 99, a count of 120 gives "99+" and 99 gives "99". A shownMax of 0 or less
// sets no limit.
krStr krCCommodityButtonComponent::countTextGet(s32 count, s32 shownMax) {
  if (shownMax > 0 && count > shownMax) return krStr::s32ToStr(shownMax) + "+";
  return krStr::s32ToStr(count);
}

void krCCommodityButtonComponent::countShow() {
  if (mCountText) mCountText->textSet(countTextGet(commodityCountGet(), mCountShownMax));
}

void krCCommodityButtonComponent::commodityConsume() {
  krCUserSavedData* data = krCUserSavedData::instanceGet();
  const s32 count = commodityCountGet();
  // A free use whose action starts the delay again would otherwise store -1.
  if (!data || count <= 0) return;
  data->s32Set(mCommodity, count - 1);
  // Reads the count back from the saved data, so it has to follow the store.
  countShow();
}

void krCCommodityButtonComponent::imageUpdate() {
  // The brush only tells whether there is a disabled picture; the picture itself is shown by name.
  if (!mDisabledImage) return;
  if (commodityCountGet() == 0) {
    if (auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent)))
      krNGuiPresentation::spriteImageShow(sprite, mDisabledImageName, true);
  } else {
    normalImageShow();
  }
}

bool krCCommodityButtonComponent::delayButtonExists() {
  return entityGet()->entityWithComponentTypeFind(typeid(krCButtonDelayComponent)) != nullptr;
}

// No overlay counts as not running, so onTap asks separately whether there is one.
bool krCCommodityButtonComponent::delayFillIsRunningGet() {
  krCEntity* holder = entityGet()->entityWithComponentTypeFind(typeid(krCButtonDelayComponent));
  if (!holder) return false;
  auto* delay = static_cast<krCButtonDelayComponent*>(holder->componentGet(krNIds::krCButtonDelayComponent));
  return delay && delay->fillIsRunningGet();
}

bool krCCommodityButtonComponent::pressedVisualUpdate() {
  // With nothing left a press or hover does not bring up the highlight, and the disabled image
  // stays.
  if (commodityCountGet() == 0) return false;
  return krCButtonComponent::pressedVisualUpdate();
}

void krCCommodityButtonComponent::onTap() {
  const bool hasDelay = delayButtonExists();
  // With a count of 0 the action runs only if there is a delay overlay and its fill is complete,
  // which makes it a free use. With a count above 0 it runs whatever the fill is doing.
  if (!(commodityCountGet() == 0 && (!hasDelay || delayFillIsRunningGet()))) {
    // Cleared before the action, so the result of an earlier tap cannot decide whether this one is
    // paid for.
    mUseGaveNothing = false;
    krCButtonComponent::onTap();
    // A bought item pays for what its use gives: a use that gave nothing keeps it.
    if (!mUseGaveNothing && (!hasDelay || delayFillIsRunningGet())) commodityConsume();
  }
  // Runs for refused taps as well. When the last item has just been used, 1 to 0, this is where
  // the disabled image appears.
  imageUpdate();
}

void krCCommodityButtonComponent::messagesRegister() {
  krCButtonComponent::messagesRegister();
  // Keeps a repeated call from registering twice. Without a dispatcher the flag stays false, and
  // the next call tries again.
  if (mItemListening) return;
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet()) {
    dispatcher->listenerRegister(krNIds::itemPurchased, this);
    mItemListening = true;
  }
}

void krCCommodityButtonComponent::messagesDeregister() {
  krCButtonComponent::messagesDeregister();
  if (!mItemListening) return;
  // Cleared even if no dispatcher is found, so a later messagesRegister can register anew.
  mItemListening = false;
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceFind())
    dispatcher->listenerDeregister(krNIds::itemPurchased, this);
}

bool krCCommodityButtonComponent::messageProcess(const krCUniqueId& type, void* payload) {
  // The payload is not looked at: the count comes from the saved data, so the purchase has to be
  // stored there before this message is sent.
  if (type == krNIds::itemPurchased) {
    countShow();
    if (commodityCountGet() != 0) normalImageShow();
  }
  // The base class gets each message, the purchase included, and its answer is the one returned.
  return krCButtonComponent::messageProcess(type, payload);
}

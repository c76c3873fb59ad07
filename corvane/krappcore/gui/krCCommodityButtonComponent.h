// A button whose use spends a bought item (hints, skips): the count lives in
// the user's saved data under the commodity's name and shows on the child
// text "commodityCount". At 0 it shows "buttonDisabledImage", gives no
// highlight and does nothing, unless a delay button in its tree has a
// complete fill, which makes a use free. A use whose action gave nothing
// costs nothing either. "itemPurchased" refreshes it. With "countShownMax",
// a count above it shows as that number and a "+" (a badge that has room
// for two digits shows "99+").
#pragma once

#include <memory>

#include "krappcore/gui/krCButtonComponent.h"

class krCBrush;
class krCTextSpriteComponent;

class krCCommodityButtonComponent : public krCButtonComponent {
 public:
  explicit krCCommodityButtonComponent(krCEntity* owner) : krCButtonComponent(owner) {}
  ~krCCommodityButtonComponent() override = default;

  // The stored count; one below 0 counts as none.
  s32 commodityCountGet() const;
  // One item fewer, shown; never below none.
  void commodityConsume();
  // Told by the button's action while it runs: the use gave nothing, so the
  // tap costs no item.
  void useGaveNothing() { mUseGaveNothing = true; }
  // The disabled picture at 0, the normal one otherwise (with a disabled picture).
  void imageUpdate();
  bool delayFillIsRunningGet();
  const krStr& commodityGet() const { return mCommodity; }
  // The count as the button shows it; a shown maximum of 0 or less shows
  // every count whole.
  static krStr countTextGet(s32 count, s32 shownMax);

  bool pressedVisualUpdate() override;
  void onTap() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void spriteInitialise(const krCVariableTable& table);
  void storedCountBound();
  void countShow();
  // True when the entity's tree holds a delay button.
  bool delayButtonExists();

  krCTextSpriteComponent* mCountText = nullptr;
  krStr mCommodity;
  krStr mDisabledImageName;
  std::shared_ptr<krCBrush> mDisabledImage;
  s32 mCountShownMax = 0;
  bool mItemListening = false;
  bool mUseGaveNothing = false;
};

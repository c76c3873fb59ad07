// The shop's item pop-up: one item large, with its name, description and
// price, a buy button while it can be bought, and Back.
//
// A click that goes on from the tap that opened the pop-up does nothing: a
// burst of clicks on an item's button would otherwise buy the item, or close
// the pop-up again, with the Buy or Back that came up under the pointer. A
// click that closes the pop-up (a purchase, or Back) starts a burst of the
// shop's own, so that the clicks going on from it open no tile under it.
#pragma once

#include "krappcore/krIGuiComponent.h"
#include "krcore/krValueTypes.h"
#include "kringameshop/krCClickBurst.h"

class krCInGameShopGui;
class krCShopItem;

class krCInGameShopItemPopupGui : public krIGuiComponent {
 public:
  explicit krCInGameShopItemPopupGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCInGameShopItemPopupGui() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCInGameShopItemPopupGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;
  void update(s32 dtMs) override;

  // Shows the item (not owned by the pop-up); a null item shows nothing to buy.
  void itemSet(krCInGameShopGui* shop, const krCShopItem* item);
  // The place of the tap on the item's button that opened the pop-up.
  void openingTapSet(const krPoint& at);
  // Buys the shown item; after a purchase the shop's currency is shown anew
  // and the pop-up closes, after a refusal nothing changes.
  virtual void itemBuy();

  const krCShopItem* itemGet() const { return mItem; }

 private:
  // The shop screen the pop-up stands over, or null.
  krCInGameShopGui* shopGet() const;
  // The pop-up goes, closed by a click at the point.
  void closedByClick(const krPoint& at);

  const krCShopItem* mItem = nullptr;
  krCClickBurst mBurst;
  // The place of the click on Buy while its purchase runs.
  const krPoint* mBuyingTap = nullptr;
};

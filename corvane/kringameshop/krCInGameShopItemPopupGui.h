// The shop's item pop-up: one item large, with its name, description and
// price, and a buy button while it can be bought.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCInGameShopGui;
class krCShopItem;

class krCInGameShopItemPopupGui : public krIGuiComponent {
 public:
  explicit krCInGameShopItemPopupGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCInGameShopItemPopupGui() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCInGameShopItemPopupGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;

  // Shows the item (not owned by the pop-up); a null item shows nothing to buy.
  void itemSet(krCInGameShopGui* shop, const krCShopItem* item);
  // Buys the shown item; after a purchase the shop's currency is shown anew
  // and the pop-up closes, after a refusal nothing changes.
  virtual void itemBuy();

  const krCShopItem* itemGet() const { return mItem; }

 private:
  const krCShopItem* mItem = nullptr;
};

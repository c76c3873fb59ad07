// The shop's item pop-up: one item large, with its name, description and
// price, and a buy button while it can be bought.
//
// A click that goes on from the tap that opened the pop-up buys nothing: a
// click within the desktop's double-click time of the opening and about
// where the opening tap was made belongs to the same fast burst of clicks.
// The pop-up opens over the tiles, its Buy over one of them, so a burst that
// closed the last pop-up with a purchase, or opened this one, would
// otherwise open the tile under the pointer and buy that item unseen.
#pragma once

#include "krappcore/krIGuiComponent.h"
#include "krcore/krValueTypes.h"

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

  // The desktops' usual double-click time, and a little more than a hand's
  // tremble between the clicks of one burst, in the pointer's pixels.
  static constexpr s32 kMultiClickMs = 500;
  static constexpr s32 kMultiClickRadius = 16;

 private:
  // The click is made about where the opening tap was, and the pop-up has
  // been up for less than the double-click time.
  bool clickGoesOnFromOpening(const krPoint& click) const;

  const krCShopItem* mItem = nullptr;
  bool mOpenedByTap = false;
  krPoint mOpeningTap{0, 0};
  s32 mAgeMs = 0;
};

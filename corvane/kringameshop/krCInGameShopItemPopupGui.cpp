/*
 * Shows one catalogue item in detail and turns clicks on its two buttons into a purchase or a
 * close. The shop attaches the pop-up below itself, then calls itemSet and, if a tap opened it,
 * openingTapSet. Clicks first pass the burst check; Buy then goes through the purchase manager,
 * and closing hands the click's place back to the shop. The item pointer belongs to the shop's
 * catalogue and must stay valid while the pop-up is open.
 */
#include "kringameshop/krCInGameShopItemPopupGui.h"

#include <typeinfo>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krFrameworkConstants.h"
#include "kringameshop/krCInGameShopGui.h"
#include "kringameshop/krCPurchaseManager.h"

namespace {

// A key missing from the strings file is shown by name, so that the gap is seen.
krStr localisedOrNamed(const krStr& key) {
  const krStr text = krCLocalisedStrings::localisedStringGet(key);
  return text == krNText::missingString ? key + " missing from the strings file" : text;
}

void textShow(krCEntity* parent, const char* name, const krStr& text) {
  if (krCEntity* entity = parent->entityFind(krStr(name))) krCTextSpriteComponent::textSet(entity, text);
}

}  // namespace

void krCInGameShopItemPopupGui::itemSet(krCInGameShopGui* shop, const krCShopItem* item) {
  mItem = item;
  krCEntity* buyButton = entityGet()->entityFind(krStr("shopItemBuyButton"));
  // Texts and picture keep what the layout gave them; hiding Buy is the one visible change.
  if (!item) {
    if (buyButton) buyButton->visibleSet(false);
    return;
  }
  // An item that costs too much still shows Buy; the purchase manager refuses it when clicked.
  if (buyButton) buyButton->visibleSet(item->costGet() != 0 && !krCPurchaseManager::itemOwned(*item));

  if (krCEntity* image = entityGet()->entityFind(krStr("shopItemCloseupImage")))
    if (auto* sprite = static_cast<krCSpriteComponent*>(image->componentGet(krNIds::krCSpriteComponent)))
      if (krCBrushManager* brushes = krCBrushManager::instanceGet())
        sprite->brushSet(brushes->brushGet(krCResourceName(item->largeImageFileGet(), 0), false));

  textShow(entityGet(), "shopItemNameText", localisedOrNamed(item->displayNameKeyGet()));
  textShow(entityGet(), "shopItemDescriptionText", localisedOrNamed(item->descriptionKeyGet()));
  textShow(entityGet(), "shopItemPriceText",
           item->costGet() != 0 && shop ? shop->priceTextGet(item->costGet()) : krStr());
}

bool krCInGameShopItemPopupGui::onButtonClicked(krCButtonComponent* button) {
  const krStr& name = button->entityGet()->nameGet();
  const bool buy = name == "shopItemBuyButton";
  if (!buy && name != "shopItemCloseButton") return false;
  const krPoint& tap = button->tapPosGet();
  // Covers Buy and Close alike. After an opening tap at (200, 300), a click 300 ms later at (205,
  // 298) is swallowed and starts the 500 ms again.
  if (mBurst.clickGoesOn(tap)) return true;
  if (!buy) {
    closedByClick(tap);
    return true;
  }
  // itemBuy takes no arguments, so the click's place reaches it through this member; it is null
  // when itemBuy is called from elsewhere.
  mBuyingTap = &tap;
  itemBuy();
  mBuyingTap = nullptr;
  return true;
}

void krCInGameShopItemPopupGui::openingTapSet(const krPoint& at) { mBurst.burstStart(at); }

void krCInGameShopItemPopupGui::update(s32 dtMs) { mBurst.update(dtMs); }

krCInGameShopGui* krCInGameShopItemPopupGui::shopGet() const {
  auto* parent = dynamic_cast<krCEntity*>(entityGet()->parentGet());
  krCEntity* shopEntity = parent ? parent->entityWithComponentTypeFind(typeid(krCInGameShopGui)) : nullptr;
  return shopEntity ? dynamic_cast<krCInGameShopGui*>(shopEntity->componentGet(krNIds::krCInGameShopGui)) : nullptr;
}

void krCInGameShopItemPopupGui::closedByClick(const krPoint& at) {
  // The shop has to be told before the entity is destroyed: it is found through the entity's
  // parent.
  if (krCInGameShopGui* shop = shopGet()) shop->closingClickSet(at);
  entityGet()->destroy();
}

void krCInGameShopItemPopupGui::itemBuy() {
  // A refusal leaves the pop-up open and the shown currency as it was.
  if (!mItem || !krCPurchaseManager::itemBuy(mItem)) return;
  if (krCInGameShopGui* shop = shopGet()) shop->currencyDisplayUpdate();
  if (mBuyingTap) {
    closedByClick(*mBuyingTap);
    return;
  }
  entityGet()->destroy();
}

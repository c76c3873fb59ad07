/*
 * Runs the shop screen over a catalogue tree, showing a window of the current level's entries on a
 * fixed set of buttons. Initialisation reads the layout, loads the catalogue and creates the
 * buttons once; after that, paging, descending and going back just move mShownEntry and
 * mFirstIndex and refill the same buttons. A click is mapped to an entry through the number in the
 * button's name plus mFirstIndex. Choosing an item opens a pop-up as a child of this screen, and a
 * completed purchase comes back as a message that refreshes the buttons.
 */
#include "kringameshop/krCInGameShopGui.h"

#include <algorithm>
#include <typeinfo>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "kringameshop/krCCatalogueParserVarTable.h"
#include "kringameshop/krCInGameShopItemPopupGui.h"
#include "kringameshop/krCPurchaseManager.h"

namespace {

constexpr u32 kDataFile = 0;

// A missing text leaves the button's field blank, unlike the pop-up, which names the missing key.
krStr localisedOrEmpty(const krStr& key) {
  krStr text;
  if (key.empty() || !krCLocalisedStrings::localisedStringGetIfExists(key, text)) return krStr();
  return text;
}

// A layout may leave out a text: a child that is not found is passed over.
void textShow(krCEntity* parent, const char* name, const krStr& text) {
  if (krCEntity* entity = parent->entityFind(krStr(name))) krCTextSpriteComponent::textSet(entity, text);
}

}  // namespace

krCInGameShopGui::~krCInGameShopGui() {
  // A screen that did not create the manager must leave it alone, since another screen may still
  // be buying through it.
  if (mOwnsPurchaseManager) krCPurchaseManager::destroy();
}

void krCInGameShopGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  // Creating a manager replaces an existing one, which would pull it from under another shop
  // screen. A second screen therefore uses the one already there.
  if (isOnlyShopScreen()) {
    krCPurchaseManager::create()->actionAdd(krCPurchaseActionAddToInventory::kName,
                                            std::make_unique<krCPurchaseActionAddToInventory>());
    mOwnsPurchaseManager = true;
  }
  mCurrencyKey = table.strGet("currencyKey");
  mPopupFile = table.strGet("confirmPurchase");
  mButtonFile = table.strGet("itemButton");
  mCatalogueFile = table.strGet("catalogue");
  mFirstButtonPos = krPoint(table.s32Get("firstButtonPosX"), table.s32Get("firstButtonPosY"));
  mButtonStep = krPoint(table.s32Get("buttonPosIncX"), table.s32Get("buttonPosIncY"));
  mRowStep = krPoint(table.s32Get("buttonPosStrideIncX"), table.s32Get("buttonPosStrideIncY"));
  mButtonsPerRow = table.s32Get("buttonStride");
  // A negative count would break the clamp in pageScroll, which needs a lower bound no greater
  // than its upper one.
  mButtonCount = std::max(0, table.s32Get("maxNumButtons"));
  // The order matters: loading needs mCatalogueFile, and creating the buttons needs the layout
  // values as well as the loaded catalogue.
  catalogueLoad();
  itemButtonsCreate();
  currencyDisplayUpdate();
  // A catalogue with a single entry opens it at once. No tap is behind this selection, so
  // mSelectingTap is null and a pop-up opened here starts no burst.
  if (mCatalogue->childCountGet() == 1) onIconSelection(0);
}

// The parent may be a plain node (the display's "AppDisplay"): the screens
// are counted in every entity below it.
bool krCInGameShopGui::isOnlyShopScreen() const {
  krINode* parent = entityGet()->parentGet();
  if (!parent) return false;
  size_t screens = 0;
  if (auto* entity = dynamic_cast<krCEntity*>(parent)) {
    screens = entity->entitiesWithComponentTypeGet(typeid(krCInGameShopGui)).size();
  } else {
    for (krINode* child : parent->childrenGet())
      if (auto* entity = dynamic_cast<krCEntity*>(child))
        screens += entity->entitiesWithComponentTypeGet(typeid(krCInGameShopGui)).size();
  }
  // This screen is in the count itself, so 1 means that it is alone. Without a parent the answer
  // is false and no manager is created.
  return screens == 1;
}

void krCInGameShopGui::catalogueLoad() {
  mCatalogue = krCCatalogueParserVarTable().parse(mCatalogueFile);
  // The assignment above frees any former catalogue, so mShownEntry has to be set anew here; entry
  // pointers taken from the old one must not be used any more.
  mShownEntry = mCatalogue.get();
  mFirstIndex = 0;
}

void krCInGameShopGui::itemButtonsCreate() {
  if (mCatalogue->childCountGet() < 1)
    krReport("krCInGameShopGui::itemButtonsCreate", "Catalogue has no entries.\n");
  krPoint position = mFirstButtonPos;
  s32 row = 0;
  // A stride of 0 never reaches the wrap below, so the buttons then run on in one line.
  s32 countdown = mButtonsPerRow;
  for (s32 i = 0; i < mButtonCount; ++i) {
    krCEntity* button = itemButtonCreate(position, i);
    position = krPoint(position.x + mButtonStep.x, position.y + mButtonStep.y);
    if (countdown != 0 && --countdown == 0) {
      ++row;
      // Rows are measured from the first button, not from the last position. With first (100, 50),
      // button step (80, 0), row step (0, 90) and a stride of 3, buttons 0 to 2 stand at x 100,
      // 180 and 260, and button 3 at (100, 140).
      position = krPoint(mFirstButtonPos.x + row * mRowStep.x, mFirstButtonPos.y + row * mRowStep.y);
      countdown = mButtonsPerRow;
    }
    // Spare buttons are hidden rather than left out, because a category entered later may have
    // more entries than the top level and no buttons are created for it then.
    if (button && i >= mCatalogue->childCountGet()) button->visibleSet(false);
  }
}

krCEntity* krCInGameShopGui::itemButtonCreate(const krPoint& position, s32 buttonIndex) {
  krCEntity* button = krIGuiComponent::guiCreateFromFile(krCResourceName(mButtonFile, kDataFile), entityGet(), false);
  if (!button) return nullptr;
  button->posXYSet(position.x, position.y);
  // The number in the name is the sole link between a button and its place on the page:
  // itemButtonFind builds the same name and onButtonClicked parses it back.
  button->nameSet(krNText::itemButton + krStr::s32ToStr(buttonIndex));
  // The button index serves directly as the entry index here, which holds because mFirstIndex is 0
  // while the buttons are being created.
  if (buttonIndex < mShownEntry->childCountGet()) itemButtonFill(button, buttonIndex);
  return button;
}

krCEntity* krCInGameShopGui::itemButtonFind(s32 buttonIndex) const {
  return entityGet()->entityFind(krNText::itemButton + krStr::s32ToStr(buttonIndex));
}

// Takes the index within the shown level, so callers on a later page have to add mFirstIndex
// first.
void krCInGameShopGui::itemButtonFill(krCEntity* button, s32 entryIndex) {
  if (!button) return;
  krIShopEntry* entry = mShownEntry->childGetByIndex(entryIndex);
  if (!entry) return;
  textShow(button, "shopItemNameText", localisedOrEmpty(entry->displayNameKeyGet()));
  textShow(button, "shopItemBuyText", localisedOrEmpty(entry->descriptionKeyGet()));
  auto* item = dynamic_cast<krCShopItem*>(entry);
  if (!item) return;  // a category keeps the picture, mark and price shown before

  if (krCEntity* image = button->entityFind(krStr("shopItemCloseupImage")))
    if (auto* sprite = static_cast<krCSpriteComponent*>(image->componentGet(krNIds::krCSpriteComponent)))
      if (krCBrushManager* brushes = krCBrushManager::instanceGet())
        sprite->brushSet(brushes->brushGet(krCResourceName(item->iconFileGet(), kDataFile), false));

  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  // Without saved data the currency counts as 0, so items with a positive cost are marked as
  // disabled.
  const float currency = user ? user->floatGet(krNText::currency) : 0.0f;
  const bool owned = krCPurchaseManager::itemOwned(*item);
  // Having exactly the cost is enough: 30 coins against a cost of 30 leaves the mark hidden, 29
  // shows it.
  const bool disabled = currency < static_cast<float>(item->costGet()) || owned;
  if (krCEntity* mark = button->entityFind(krStr("shopItemDisabled"))) mark->visibleSet(disabled);

  krStr price;
  // Cost 0 is tested first, so a free item shows the "noPrice" text even when it is owned.
  if (item->costGet() == 0)
    price = localisedOrEmpty("noPrice");
  else
    price = owned ? localisedOrEmpty("soldOut") : priceTextGet(item->costGet());
  textShow(button, "shopItemPriceText", price);
}

krStr krCInGameShopGui::priceTextGet(s32 cost) const {
  if (mCurrencyKey == "realCurrency") return krCLocalisedStrings::localisedStringGet(mCurrencyKey) + krStr::s32ToStr(cost);
  return krStr::s32ToStr(cost) + " " + krCLocalisedStrings::localisedStringGet(mCurrencyKey);
}

void krCInGameShopGui::itemButtonsRefresh() {
  for (s32 b = 0; b < mButtonCount; ++b) {
    krCEntity* button = itemButtonFind(b);
    if (!button) continue;
    // Comparing without mFirstIndex is enough: it is above 0 only when the level has more entries
    // than there are buttons, and pageScroll keeps the last page full.
    const bool used = b < mShownEntry->childCountGet();
    button->visibleSet(used);
    if (used) itemButtonFill(button, b + mFirstIndex);
  }
}

void krCInGameShopGui::pageScroll(s32 direction) {
  // With 14 entries and 6 buttons, last is 8: paging right goes 0, 6, 8, and back left 2, 0. A
  // level that fits on one page gives 0, so scrolling stays put.
  const s32 last = std::max(0, mShownEntry->childCountGet() - mButtonCount);
  mFirstIndex = std::clamp(mFirstIndex + mButtonCount * direction, 0, last);
  itemButtonsRefresh();
}

void krCInGameShopGui::onIconSelection(s32 buttonIndex) {
  // The index counts from the first button of the page. A null entry fails both casts below and
  // ends in the report.
  krIShopEntry* entry = mShownEntry->childGetByIndex(mFirstIndex + buttonIndex);
  if (auto* category = dynamic_cast<krCShopCategory*>(entry)) {
    mShownEntry = category;
    mFirstIndex = 0;
    itemButtonsRefresh();
  } else if (auto* item = dynamic_cast<krCShopItem*>(entry)) {
    krCEntity* popup = krIGuiComponent::guiCreateFromFile(krCResourceName(mPopupFile, kDataFile), nullptr, true);
    if (!popup) return;
    // The pop-up must hang below this screen's entity, since it finds its shop by searching from
    // its parent.
    entityGet()->childAdd(popup);
    if (auto* gui = dynamic_cast<krCInGameShopItemPopupGui*>(popup->componentGet(krNIds::krCInGameShopItemPopupGui))) {
      gui->itemSet(this, item);
      if (mSelectingTap) gui->openingTapSet(*mSelectingTap);
    }
  } else {
    krReport("krCInGameShopGui::onIconSelection", "Unknown ShopEntry type.\n");
  }
}

void krCInGameShopGui::back() {
  if (mShownEntry != mCatalogue.get()) {
    mShownEntry = mShownEntry->parentGet();
    // The parent level opens at its first page, not at the page from which the category was
    // entered.
    mFirstIndex = 0;
    itemButtonsRefresh();
  } else {
    entityGet()->destroy();
  }
}

bool krCInGameShopGui::onButtonClicked(krCButtonComponent* button) {
  const krStr& name = button->entityGet()->nameGet();
  if (name == "shopMenuScrollRightButton") {
    pageScroll(1);
    return true;
  }
  if (name == "shopMenuScrollLeftButton") {
    pageScroll(-1);
    return true;
  }
  const size_t found = name.find(krNText::itemButton);
  if (found != krStr::npos) {
    // A swallowed click also renews the burst, so a run of fast clicks stays without effect until
    // a pause of 500 ms or a move of more than 16 pixels.
    if (mClosingBurst.clickGoesOn(button->tapPosGet())) return true;
    // Points into the clicked button, so it is valid for this call alone and is cleared right
    // after the selection.
    mSelectingTap = &button->tapPosGet();
    onIconSelection(krStr(name.substr(found + krNText::itemButton.size())).s32Get());
    mSelectingTap = nullptr;
    return true;
  }
  // A click on the disabled mark is reported as handled though nothing is done with it.
  return name == "shopItemDisabled";
}

void krCInGameShopGui::closingClickSet(const krPoint& at) { mClosingBurst.burstStart(at); }

// The burst ages by this call alone; without it a closing click would keep blocking item buttons
// near its place.
void krCInGameShopGui::update(s32 dtMs) { mClosingBurst.update(dtMs); }

void krCInGameShopGui::messagesRegister() {
  krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceFind();
  // Without a dispatcher the flag stays false, so a later call can still register; a repeated call
  // does not register twice.
  if (mRegistered || !dispatcher) return;
  dispatcher->listenerRegister(krNIds::itemPurchased, this);
  mRegistered = true;
}

void krCInGameShopGui::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceFind())
    dispatcher->listenerDeregister(krNIds::itemPurchased, this);
}

bool krCInGameShopGui::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::itemPurchased) itemButtonsRefresh();
  return false;
}

void krCInGameShopGui::currencyDisplayUpdate() {
  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  // The refresh after "itemPurchased" does not touch this text, so whoever changes the currency
  // has to call this as well.
  textShow(entityGet(), "currency", krStr::s32ToStr(user ? user->s32Get(krNText::currency) : 0));
}

// The shop screen: one level of the catalogue as a page of item buttons,
// built from the button layout and laid out in rows, with paging, categories
// to descend into and back out of, and an item pop-up to buy from. While it
// is the only shop screen under its parent it owns the purchase manager.
#pragma once

#include <memory>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krValueTypes.h"
#include "kringameshop/krCClickBurst.h"
#include "kringameshop/krIShopEntry.h"

class krCInGameShopGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCInGameShopGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCInGameShopGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCInGameShopGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;
  void update(s32 dtMs) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  // Refreshes the buttons on "itemPurchased" and lets the message go on.
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The saved currency on the "currency" text.
  virtual void currencyDisplayUpdate();
  virtual krCEntity* itemButtonCreate(const krPoint& position, s32 buttonIndex);
  virtual void catalogueLoad();
  virtual void itemButtonsCreate();
  virtual void onIconSelection(s32 buttonIndex);
  // +1 a page forward, -1 back; the last page is pulled back to be full.
  virtual void pageScroll(s32 direction);
  // Up to the parent category; at the catalogue the screen closes.
  virtual void back();
  virtual void itemButtonsRefresh();

  // The item pop-up was closed by a click at the point: a click on an item
  // button that goes on from it, in one fast burst, opens nothing.
  void closingClickSet(const krPoint& at);

  // "30 coins", or with the currency key "realCurrency" its text and "3".
  krStr priceTextGet(s32 cost) const;

  const krIShopEntry* shownEntryGet() const { return mShownEntry; }
  const krCShopCatalogue* catalogueGet() const { return mCatalogue.get(); }
  s32 firstIndexGet() const { return mFirstIndex; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  bool isOnlyShopScreen() const;
  krCEntity* itemButtonFind(s32 buttonIndex) const;
  void itemButtonFill(krCEntity* button, s32 entryIndex);

  krStr mCurrencyKey;
  krStr mPopupFile;
  krStr mButtonFile;
  krStr mCatalogueFile;
  krPoint mFirstButtonPos{0, 0};
  krPoint mButtonStep{0, 0};
  krPoint mRowStep{0, 0};
  s32 mButtonsPerRow = 0;
  std::unique_ptr<krCShopCatalogue> mCatalogue;
  krIShopEntry* mShownEntry = nullptr;
  s32 mButtonCount = 0;
  s32 mFirstIndex = 0;
  bool mOwnsPurchaseManager = false;
  bool mRegistered = false;
  // The place of the tap on an item button while its selection runs.
  const krPoint* mSelectingTap = nullptr;
  krCClickBurst mClosingBurst;
};

// Purchases: the actions that turn a bought shop item into something the
// player owns, the manager that finds them by name, and the rule of buying
// with the player's saved "currency". Nothing leaves the game.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "kringameshop/krIShopEntry.h"

class krIPurchaseAction {
 public:
  virtual ~krIPurchaseAction() = default;
  // Gives the player what the item stands for; false when it could not.
  virtual bool perform(const krCShopItem& item) = 0;
};

// "addToInventoryAction": a souvenir (parameter 1 "souvenir") joins the
// player's souvenir list as a whole entry followed by ';'; any other item
// raises the player's count under parameter 1 by parameter 2, never past
// the s32 limits.
class krCPurchaseActionAddToInventory : public krIPurchaseAction {
 public:
  static constexpr const char* kName = "addToInventoryAction";
  bool perform(const krCShopItem& item) override;
  // The player's counts that the catalogue's items of this action raise
  // (every parameter 1 but the souvenir list), each once, in catalogue order.
  static std::vector<krStr> countKeysGet(const krIShopEntry& catalogue);
};

class krCPurchaseManager {
 public:
  // A second create reports and replaces the first manager.
  static krCPurchaseManager* create();
  // Null (reported) when none exists.
  static krCPurchaseManager* instanceGet();
  static void destroy();
  virtual ~krCPurchaseManager() = default;

  // A name already registered keeps its first action; the new one is dropped.
  void actionAdd(const krStr& name, std::unique_ptr<krIPurchaseAction> action);
  // The item's action, performed; false (reported) when none is registered.
  bool purchaseMake(const krCShopItem& item);

  // Whether the player owns the item: its action adds to the inventory and
  // the value under its parameter 1 holds its name as a whole entry.
  static bool itemOwned(const krCShopItem& item);
  // Buys the item with the player's currency: enough of it, the action
  // performed, the cost taken (not for a currency pack, parameter 1
  // "currency") and "itemPurchased" sent. On any failure the player's data
  // is as before and nothing is sent.
  static bool itemBuy(const krCShopItem* item);

 private:
  krCPurchaseManager() = default;
  static krCPurchaseManager* sInstance;
  std::map<krStr, std::unique_ptr<krIPurchaseAction>> mActions;
};

/*
 * Carries out purchases against the player's saved data. itemBuy checks the currency, has the one
 * manager look up the item's action by name and perform it, then takes the cost, saves and
 * announces the purchase. The action for inventory items either adds a name to the souvenir list
 * or raises a count. Ownership is read from that same saved list, so it needs no manager, but
 * buying fails until one has been created and its actions registered.
 */
#include "kringameshop/krCPurchaseManager.h"

#include <algorithm>

#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogSavedData.h"

krCPurchaseManager* krCPurchaseManager::sInstance = nullptr;

namespace {

constexpr char kEntryEnd = ';';

// The list holds the name as a whole entry (entries end in ';').
bool listHolds(const krStr& list, const krStr& name) {
  // An empty name would otherwise match the empty entry between two separators.
  if (name.empty()) return false;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(kEntryEnd, start);
    if (end == krStr::npos) end = list.size();
    // Whole entries are compared, so in "map;lamp;" the name "lamp" is found but "lam" is not. A
    // last entry without ';' counts too.
    if (list.compare(start, end - start, name) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Depth first, each entry before its children, as the catalogue lists them.
void countKeysCollect(const krIShopEntry& entry, std::vector<krStr>& keys) {
  for (s32 i = 0; i < entry.childCountGet(); ++i) {
    const krIShopEntry* child = entry.childGetByIndex(i);
    if (!child) continue;
    const auto* item = dynamic_cast<const krCShopItem*>(child);
    if (item && item->purchaseActionGet() == krCPurchaseActionAddToInventory::kName) {
      const krStr key = item->purchaseParam1Get();
      // The linear search keeps the keys in the order they are first met, which a sorted set would
      // lose.
      if (!key.empty() && key != krNText::souvenir && std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
    }
    countKeysCollect(*child, keys);
  }
}

}  // namespace

bool krCPurchaseActionAddToInventory::perform(const krCShopItem& item) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return false;
  const krStr key = item.purchaseParam1Get();
  if (key == krNText::souvenir) {
    krStr list = user->strGet(krNText::souvenir);
    if (!listHolds(list, item.nameGet())) {
      // Closes an unfinished last entry first: "map" plus "lamp" becomes "map;lamp;" rather than
      // "maplamp;".
      if (!list.empty() && list.back() != kEntryEnd) list += kEntryEnd;
      user->strSet(krNText::souvenir, list + item.nameGet() + ";");
    }
  } else {
    user->countAdd(key, item.purchaseParam2Get().s32Get());
  }
  return true;
}

std::vector<krStr> krCPurchaseActionAddToInventory::countKeysGet(const krIShopEntry& catalogue) {
  std::vector<krStr> keys;
  countKeysCollect(catalogue, keys);
  return keys;
}

krCPurchaseManager* krCPurchaseManager::create() {
  if (sInstance) {
    krReport("krCPurchaseManager::create", "Already created.\n");
    // Pointers to the former manager are dead after this, and its registered actions are gone; the
    // caller has to add them again.
    destroy();
  }
  sInstance = new krCPurchaseManager();
  return sInstance;
}

krCPurchaseManager* krCPurchaseManager::instanceGet() {
  if (!sInstance) krReport("krCPurchaseManager::instanceGet", "Not created.\n");
  return sInstance;
}

void krCPurchaseManager::destroy() {
  // Deleting null does nothing, so destroy may be called without a manager or twice.
  delete sInstance;
  sInstance = nullptr;
}

void krCPurchaseManager::actionAdd(const krStr& name, std::unique_ptr<krIPurchaseAction> action) {
  // Null actions are turned away here, which lets purchaseMake call what it finds without a check.
  if (action) mActions.emplace(name, std::move(action));  // keeps an existing entry
}

bool krCPurchaseManager::purchaseMake(const krCShopItem& item) {
  const auto found = mActions.find(item.purchaseActionGet());
  if (found == mActions.end()) {
    krReport("krCPurchaseManager::purchaseMake", "Action not found.\n");
    return false;
  }
  return found->second->perform(item);
}

bool krCPurchaseManager::itemOwned(const krCShopItem& item) {
  if (item.purchaseActionGet() != krCPurchaseActionAddToInventory::kName) return false;
  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  return user && listHolds(user->strGet(item.purchaseParam1Get()), item.nameGet());
}

bool krCPurchaseManager::itemBuy(const krCShopItem* item) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!item || !user) return false;
  const s32 currency = user->s32Get(krNText::currency);
  // Tested before anything is changed, so a refusal here has nothing to undo.
  if (currency < item->costGet()) return false;
  krCPurchaseManager* manager = instanceGet();
  if (!manager) return false;

  // An action that fails part-way must not leave half a purchase behind.
  const krCVariableTable before = *user;
  if (!manager->purchaseMake(*item)) {
    // The table part of the saved data is put back as a whole, whatever keys the action had
    // touched; the saved-data object itself stays in place.
    static_cast<krCVariableTable&>(*user) = before;
    return false;
  }
  // The action has already raised the currency for a pack, and taking a cost would cut into it.
  // For other items 50 coins and a cost of 30 leave 20. Widening to s64 before negating keeps the
  // smallest s32 from overflowing.
  if (item->purchaseParam1Get() != krNText::currency)
    user->countAdd(krNText::currency, -static_cast<s64>(item->costGet()));
  // Paid and received at once on disk too, with the level shown: a game
  // stopped after it neither gives the coins back nor takes the goods away.
  if (krCProfileManager* profiles = krCProfileManager::instanceFind()) profiles->progressSave();
  // Sent last, so that listeners such as the shop screen read the data with the goods added and
  // the cost taken.
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::itemPurchased, krIMessageDispatcher::emptyPayloadGet());
  return true;
}

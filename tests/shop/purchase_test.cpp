// Buying with the player's currency through the purchase manager: costs
// taken, counts and souvenirs written, ownership, and nothing granted or
// announced on any failure.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "hog_fixture.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIMessageListener.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "kringameshop/krCPurchaseManager.h"

namespace {

using hogtest::HogCore;

// Counts the itemPurchased messages the dispatcher delivers. The two register hooks stay empty
// because the fixture adds and removes this listener itself.
struct PurchaseCounter : krIMessageListener {
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId& type, void*) override {
    if (type == krNIds::itemPurchased) ++count;
    return false;
  }
  int count = 0;
};

// An action that writes into the player's data and then fails.
struct FailingAction : krIPurchaseAction {
  // Both writes come before the false return, so a failed purchase that kept them would show as
  // 999 under the item's first parameter and a currency of 0.
  bool perform(const krCShopItem& item) override {
    krCHogUserSavedData::instanceGet()->s32Set(item.purchaseParam1Get(), 999);
    krCHogUserSavedData::instanceGet()->s32Set("currency", 0);
    return false;
  }
};

// Builds the saved data, the dispatcher and the manager in that order on top of HogCore, and takes
// the manager and the dispatcher down in reverse. Each test starts with one registered action.
struct Purchases : HogCore {
  void SetUp() override {
    HogCore::SetUp();
    SettingsUse("");
    krCHogUserSavedData::create();
    user = krCHogUserSavedData::instanceGet();
    krCGuiMessageDispatcher::create();
    // The dispatcher is handed the address of a fixture member, so TearDown takes it out again
    // while both still exist.
    krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::itemPurchased, &purchased);
    krCPurchaseManager::create()->actionAdd("addToInventoryAction",
                                            std::make_unique<krCPurchaseActionAddToInventory>());
  }
  void TearDown() override {
    // One test destroys the manager itself, so this call also runs when none is left.
    krCPurchaseManager::destroy();
    krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::itemPurchased, &purchased);
    krCGuiMessageDispatcher::destroy();
    HogCore::TearDown();
  }
  // The first parameter names the saved entry the purchase writes to, the second is the amount as
  // text. The default action is the one SetUp registers.
  static krCShopItem Item(const char* name, s32 cost, const char* param1, const char* param2,
                          const char* action = "addToInventoryAction") {
    krCShopItem::Fields fields;
    fields.name = name;
    fields.cost = cost;
    fields.purchaseAction = action;
    fields.purchaseParam1 = param1;
    fields.purchaseParam2 = param2;
    return krCShopItem(fields);
  }

  krCHogUserSavedData* user = nullptr;
  PurchaseCounter purchased;
};

TEST_F(Purchases, TheCostIsTakenOnlyWhenTheCurrencyCoversIt) {
  // Currency is text so that odd forms can be stored. "7.5" counts as 7, and a cost of 7 leaves 0.
  // -5 does not cover even a cost of 0. A negative cost adds: 100 - (-20) = 120, while 2147483647
  // - (-5) stops at INT_MAX.
  struct Case {
    const char* currency;
    s32 cost;
    bool bought;
    s32 currencyAfter;
    s32 hintsAfter;
  } cases[] = {
      {"10", 10, true, 0, 3},  {"9", 10, false, 9, 0},   {"7.5", 7, true, 0, 3},
      {"0", 0, true, 0, 3},    {"-5", 0, false, -5, 0},  {"100", -20, true, 120, 3},
      {"2147483647", -5, true, INT_MAX, 3},
  };
  for (const Case& c : cases) {
    user->strSet("currency", c.currency);
    // The count starts absent in each case and an absent entry reads as 0, so hintsAfter is 0
    // exactly when nothing was granted.
    user->entryErase("hintCount");
    purchased.count = 0;
    const krCShopItem item = Item("hintPack", c.cost, "hintCount", "3");
    EXPECT_EQ(krCPurchaseManager::itemBuy(&item), c.bought) << c.currency << " for " << c.cost;
    EXPECT_EQ(user->s32Get("currency"), c.currencyAfter) << c.currency << " for " << c.cost;
    EXPECT_EQ(user->s32Get("hintCount"), c.hintsAfter) << c.currency << " for " << c.cost;
    EXPECT_EQ(purchased.count, c.bought ? 1 : 0) << c.currency << " for " << c.cost;
  }
  EXPECT_EQ(Reports(), "");
}

TEST_F(Purchases, CountsRiseByParameterTwoAndSaturate) {
  // Two purchases at 30 leave 100 - 60 = 40 and raise the absent count to 3 + 3 = 6.
  user->s32Set("currency", 100);
  const krCShopItem hintPack = Item("hintPack", 30, "hintCount", "3");
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&hintPack));
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&hintPack));
  EXPECT_EQ(user->s32Get("hintCount"), 6);
  EXPECT_EQ(user->s32Get("currency"), 40);
  EXPECT_EQ(purchased.count, 2);
  // A count's text is a number, never a list holding the item's name.
  EXPECT_FALSE(krCPurchaseManager::itemOwned(hintPack));

  // 2147483640 + 100 would pass the top by 93 and stops at INT_MAX; 7 - 9 = -2 stops at 0. "many"
  // is no number and adds 0, so 5 stays 5, yet the purchase still succeeds.
  struct Case {
    const char* before;
    const char* add;
    s32 after;
  } cases[] = {
      // A count is 0 to the 32-bit top: no purchase wraps it or takes it below 0.
      {"2147483640", "100", INT_MAX}, {"-2147483640", "-100", 0}, {"5", "many", 5}, {"", "-2", 0}, {"7", "-9", 0},
  };
  krCPurchaseManager* manager = krCPurchaseManager::instanceGet();
  for (const Case& c : cases) {
    user->strSet("lives", c.before);
    // A cost of 0 keeps the currency out of these cases.
    EXPECT_TRUE(manager->purchaseMake(Item("pack", 0, "lives", c.add))) << c.before;
    EXPECT_EQ(user->s32Get("lives"), c.after) << c.before << " + " << c.add;
  }
}

TEST_F(Purchases, ACurrencyPackAddsWithoutTakingItsCost) {
  // The currency just covers the cost. 20 + 50 = 70 shows the cost was not taken; taking it would
  // leave 50.
  user->s32Set("currency", 20);
  const krCShopItem pack = Item("coins50", 20, "currency", "50");
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&pack));
  EXPECT_EQ(user->s32Get("currency"), 70);
  // Only 10 below the top, so adding 50 has to saturate instead of wrapping negative.
  user->s32Set("currency", INT_MAX - 10);
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&pack));
  EXPECT_EQ(user->s32Get("currency"), INT_MAX);
}

TEST_F(Purchases, SouvenirsAreWholeEntriesOwnedOnce) {
  user->s32Set("currency", 100);
  // "hat" is the beginning of "hatstand", so a plain substring search of the list would wrongly
  // report the hat as owned after the first purchase.
  const krCShopItem hatstand = Item("hatstand", 10, "souvenir", "");
  const krCShopItem hat = Item("hat", 10, "souvenir", "");
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&hatstand));
  EXPECT_EQ(user->strGet("souvenir"), "hatstand;");
  EXPECT_TRUE(krCPurchaseManager::itemOwned(hatstand));
  EXPECT_FALSE(krCPurchaseManager::itemOwned(hat));
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&hat));
  EXPECT_EQ(user->strGet("souvenir"), "hatstand;hat;");
  EXPECT_TRUE(krCPurchaseManager::itemOwned(hat));
  // Bought again: the list stays, the currency is still taken.
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&hat));
  EXPECT_EQ(user->strGet("souvenir"), "hatstand;hat;");
  // Three purchases at 10 each, the repeated one included: 100 - 30 = 70.
  EXPECT_EQ(user->s32Get("currency"), 70);
  // Owned only through the inventory action.
  EXPECT_FALSE(krCPurchaseManager::itemOwned(Item("hat", 10, "souvenir", "", "otherAction")));
}

TEST_F(Purchases, NothingIsGrantedOrAnnouncedOnAFailure) {
  // 50 covers every cost of 10 below, so no refusal here comes from a lack of currency.
  user->s32Set("currency", 50);
  user->strSet("souvenir", "shell;");
  // The whole saved text is kept and compared once at the end, so a write left behind by any of
  // the failures would show.
  const std::string before = user->textBuild();

  const krCShopItem noAction = Item("thing", 10, "hintCount", "3", "");
  EXPECT_FALSE(krCPurchaseManager::itemBuy(&noAction));
  EXPECT_EQ(ReportCount("ERROR(krCPurchaseManager::purchaseMake) ASSERT failure"), 1);
  EXPECT_EQ(ReportCount("Action not found."), 1);

  EXPECT_FALSE(krCPurchaseManager::itemBuy(nullptr));

  // This action does write before it fails, so the final comparison holds only if the manager puts
  // the data back.
  krCPurchaseManager::instanceGet()->actionAdd("failing", std::make_unique<FailingAction>());
  const krCShopItem failing = Item("thing", 10, "hintCount", "3", "failing");
  EXPECT_FALSE(krCPurchaseManager::itemBuy(&failing));

  // itemBuy is static and can be called with no manager: it must report that and return false. The
  // saved data is separate and is still read afterwards.
  krCPurchaseManager::destroy();
  const krCShopItem hintPack = Item("hintPack", 10, "hintCount", "3");
  EXPECT_FALSE(krCPurchaseManager::itemBuy(&hintPack));
  EXPECT_EQ(ReportCount("ERROR(krCPurchaseManager::instanceGet) ASSERT failure"), 1);
  EXPECT_EQ(ReportCount("Not created."), 1);

  EXPECT_EQ(user->textBuild(), before);
  EXPECT_EQ(purchased.count, 0);
}

TEST_F(Purchases, TheManagerKeepsItsFirstActionPerNameAndIsOneSingleton) {
  krCPurchaseManager* manager = krCPurchaseManager::instanceGet();
  // Had this replaced the registered action, the purchase below would fail.
  manager->actionAdd("addToInventoryAction", std::make_unique<FailingAction>());
  user->s32Set("currency", 10);
  const krCShopItem hintPack = Item("hintPack", 10, "hintCount", "3");
  EXPECT_TRUE(krCPurchaseManager::itemBuy(&hintPack));  // still the inventory action
  EXPECT_EQ(user->s32Get("hintCount"), 3);

  // The second create reports, yet still returns a manager, and instanceGet gives out that one
  // from here on. The earlier pointer is not used past this point.
  krCPurchaseManager* second = krCPurchaseManager::create();
  EXPECT_EQ(ReportCount("ERROR(krCPurchaseManager::create) ASSERT failure"), 1);
  EXPECT_EQ(ReportCount("Already created."), 1);
  EXPECT_EQ(krCPurchaseManager::instanceGet(), second);
  EXPECT_FALSE(second->purchaseMake(hintPack));  // the new manager starts without actions
}

}  // namespace

// The shop screen and its item pop-up built from real layout files in a
// running scene: buttons laid out in rows, paging with the last page pulled
// back, categories, prices and marks, the purchase manager's life, and a
// purchase made by clicking the pop-up's buy button in the headless window.
#include <string>

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "kringameshop/krCInGameShopGui.h"
#include "kringameshop/krCInGameShopItemPopupGui.h"
#include "kringameshop/krCPurchaseManager.h"
#include "gui_screen_fixture.h"
#include "tests/support/gui_test_support.h"

using apptest::MessageRecorder;
using apptest::GuiScreenFramework;

namespace {

// Adds the two shop components to the creators of the base factory, so that layout files can name
// them.
struct ShopFactory : krCComponentFactory {
  static void create() { install(new ShopFactory()); }
  void componentCreatorsRegister() override {
    // The base call keeps the sprite, text and button creators, which the shop's layouts use as
    // well.
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(krNIds::krCInGameShopGui, creatorOf<krCInGameShopGui>);
    creatorRegister(krNIds::krCInGameShopItemPopupGui, creatorOf<krCInGameShopItemPopupGui>);
  }
};

std::string Png(u32 width, u32 height) { return guitest::SolidPng(width, height, Rgba{90, 160, 90, 255}); }

// Makes one catalogue line: Entry(1, "itemCost", "5") gives entry1itemCost = "5", with a comma and
// a CR LF.
std::string Entry(int n, const std::string& suffix, const std::string& value) {
  return "entry" + std::to_string(n) + suffix + " = \"" + value + "\",\r\n";
}

// The font lines pasted into each text component of the layouts below.
const char* const kText = "font = \"fonts/dejavusans.ttf\"\n fontSize = \"10\"\n";

// DataWrite supplies the pictures, layouts and strings that the tests share. A test then writes
// its catalogue and shop layout, calls Open, and reads the screen through Page, Find and Text. The
// order matters, because the files are read when the screen is opened.
class ShopScreen : public GuiScreenFramework {
 protected:
  void DataWrite() override {
    // The plain saved data has to go before the hidden-object kind takes its place. The pointer is
    // fetched afterwards, so it refers to the new instance.
    krCUserSavedData::destroy();
    krCHogUserSavedData::create();
    user = krCHogUserSavedData::instanceGet();
    for (const char* name : {"gui/shop/button.png", "gui/shop/icon.png", "gui/shop/large.png", "gui/shop/mark.png"})
      RomWrite(name, Png(40, 20));
    // The shop fills these parts by name, so the names must stay as they are. The disabled mark is
    // a button itself and gets clicks of its own.
    RomWrite("gui/shop/button.txt", std::string("krCButtonComponent {\n buttonImage = \"gui/shop/button.png\"\n") +
                                        " krCSpriteComponent {\n name = \"shopItemCloseupImage\"\n image = \"gui/shop/icon.png\"\n }\n" +
                                        " krCTextSpriteComponent {\n name = \"shopItemNameText\"\n " + kText + " }\n" +
                                        " krCTextSpriteComponent {\n name = \"shopItemBuyText\"\n " + kText + " }\n" +
                                        " krCTextSpriteComponent {\n name = \"shopItemPriceText\"\n " + kText + " }\n" +
                                        " krCButtonComponent {\n name = \"shopItemDisabled\"\n buttonImage = \"gui/shop/mark.png\"\n }\n}\n");
    // The buy button's centre at canvas (0, 40): window (160, 160).
    RomWrite("gui/shop/popup.txt", std::string("krCInGameShopItemPopupGui {\n name = \"shopItemPopup\"\n") +
                                       " krCSpriteComponent {\n name = \"shopItemCloseupImage\"\n image = \"gui/shop/icon.png\"\n }\n" +
                                       " krCTextSpriteComponent {\n name = \"shopItemNameText\"\n " + kText + " }\n" +
                                       " krCTextSpriteComponent {\n name = \"shopItemDescriptionText\"\n " + kText + " }\n" +
                                       " krCTextSpriteComponent {\n name = \"shopItemPriceText\"\n " + kText + " }\n" +
                                       " krCButtonComponent {\n name = \"shopItemBuyButton\"\n posY = \"40\"\n"
                                       " buttonImage = \"gui/shop/button.png\"\n }\n}\n");
    RomWrite("gui/shop/bare.txt", "krCSpriteComponent {\n name = \"notAPopup\"\n image = \"gui/shop/icon.png\"\n}\n");
    // Some strings are left out on purpose: without shopCat_goods and shopItem_gift those names
    // show as empty, and without shopDesc_hat the pop-up prints its "missing from the strings
    // file" text.
    RomWrite("strings.txt",
             "coins = \"coins\",\r\nrealCurrency = \"$\",\r\nsoldOut = \"Sold out\",\r\nnoPrice = \"Free\",\r\n"
             "shopItem_hintPack = \"Hint pack\",\r\nshopDesc_hintPack = \"Three hints\",\r\n"
             "shopItem_hat = \"Hat\",\r\nshopCat_gifts = \"Gifts\",\r\n");
  }
  // Removes a purchase manager left over from a test that ends with its screen still open.
  void ScreensEnd() override { krCPurchaseManager::destroy(); }
  void factoryCreate() override { ShopFactory::create(); }

  // A shop layout with the given settings; the scroll buttons and the
  // currency text are always there.
  void ShopLayoutWrite(const std::string& settings) {
    // The given settings stand behind the fixed ones and before the child components. A setting
    // given twice takes the later value, which is how tests put another pop-up layout or catalogue
    // in place of the usual one.
    RomWrite("gui/shop/shop.txt",
             "krCInGameShopGui {\n name = \"shopMenuWindow\"\n confirmPurchase = \"gui/shop/popup.txt\"\n"
             " itemButton = \"gui/shop/button.txt\"\n catalogue = \"shop/catalogue.txt\"\n" +
                 settings + " krCTextSpriteComponent {\n name = \"currency\"\n " + kText + " }\n" +
                 " krCButtonComponent {\n name = \"shopMenuScrollLeftButton\"\n buttonImage = \"gui/shop/button.png\"\n }\n" +
                 " krCButtonComponent {\n name = \"shopMenuScrollRightButton\"\n buttonImage = \"gui/shop/button.png\"\n }\n}\n");
  }
  // A catalogue of one category holding one item with its picture: a pack
  // of 3 hints for 30.
  void HintPackCatalogueWrite() {
  RomWrite("shop/catalogue.txt", Entry(0, "type", "category") + Entry(0, "categoryFile", "shop/goods.txt"));
  RomWrite("gui/shop/items/hintpack.png", Png(30, 30));
  RomWrite("shop/goods.txt", "categoryName = \"goods\",\r\niconFilesBase = \"gui/shop/items/\",\r\n"
                             "largeImageFilesBase = \"gui/shop/items/\",\r\n" +
                                 Entry(0, "type", "item") + Entry(0, "itemName", "hintPack") +
                                 Entry(0, "itemCost", "30") + Entry(0, "purchaseAction", "addToInventoryAction") +
                                 Entry(0, "purchaseParam1", "hintCount") + Entry(0, "purchaseParam2", "3"));
  }
  // A root catalogue listing one category file of count-items i0, i1, ...
  void CatalogueOfItems(int count, bool inOneCategory = true) {
    // The items i0, i1 and so on sit in one category called "all" and cost 1 each. Its file sets
    // no picture base, so the pictures are looked for by bare name, such as i0.png.
    std::string items = "categoryName = \"all\",\r\n";
    for (int i = 0; i < count; ++i) RomWrite("i" + std::to_string(i) + ".png", Png(20, 20));
    for (int i = 0; i < count; ++i)
      items += Entry(i, "type", "item") + Entry(i, "itemName", "i" + std::to_string(i)) + Entry(i, "itemCost", "1");
    RomWrite("shop/all.txt", items);
    std::string root = Entry(0, "type", "category") + Entry(0, "categoryFile", "shop/all.txt");
    // The second category's file is not written, which gives a nameless, empty entry. With two
    // entries the screen stays on the catalogue instead of opening its only category.
    if (!inOneCategory) root += Entry(1, "type", "category") + Entry(1, "categoryFile", "shop/none.txt");
    RomWrite("shop/catalogue.txt", root);
    std::string strings = "coins = \"coins\",\r\n";
    for (int i = 0; i < count; ++i) strings += "shopItem_i" + std::to_string(i) + " = \"I" + std::to_string(i) + "\",\r\n";
    // Replaces the strings written by DataWrite, so just "coins" and the item names remain. The
    // string table was loaded earlier and has to be made again to see the new file.
    RomWrite("strings.txt", strings);
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
  }
  // Returns null if the layout gives no entity, and shopEntity then keeps its old value. On
  // success shopEntity moves to the new screen, while a screen opened before stays alive: a test
  // that needs both must save the first pointer.
  krCInGameShopGui* Open() {
    krCEntity* entity = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/shop/shop.txt"), 0), appDisplay, false);
    // Places the newly made nodes in the tree. Tests that open a pop-up by a direct call need the
    // same step before they search for it.
    krINode::newNodesParent();
    if (!entity) return nullptr;
    shopEntity = entity;
    return dynamic_cast<krCInGameShopGui*>(entity->componentGet(krNIds::krCInGameShopGui));
  }
  krCEntity* Find(krINode* below, const std::string& name) { return below->entityFind(krStr(name.c_str())); }
  // Tells an absent entity from one that has no text component, so that a failed comparison shows
  // which it was.
  static std::string Text(krCEntity* entity) {
    if (!entity) return "<none>";
    auto* text = static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent));
    return text ? std::string(text->textGet()) : "<no text>";
  }
  // The names on the visible buttons, "-" for a hidden one.
  std::string Page(int buttons) {
    std::string page;
    for (int b = 0; b < buttons; ++b) {
      krCEntity* button = Find(shopEntity, "itemButton" + std::to_string(b));
      if (b) page += " ";
      // An entry without a name string gives an empty text, not a dash: " - - -" is one visible
      // nameless button and three hidden ones. A button that does not exist also prints "-".
      page += (button && button->isVisible() ? Text(Find(button, "shopItemNameText")) : "-");
    }
    return page;
  }
  static krCButtonComponent* Button(krCEntity* entity) {
    return entity ? static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent)) : nullptr;
  }

  // Points to the saved-data singleton made in DataWrite; the tests use it but do not own it.
  krCHogUserSavedData* user = nullptr;
  krCEntity* shopEntity = nullptr;
};

// With 10 items and 4 buttons the last page starts at 10 - 4 = 6. Going right, the first index
// runs 0, 4, then 6 instead of 8, and stays there. Going left it runs 6 - 4 = 2, then 0 instead of
// -2, and stays there.
TEST_F(ShopScreen, PagesPullTheLastOneBackAndNeverLeaveTheList) {
  CatalogueOfItems(10);
  ShopLayoutWrite(" maxNumButtons = \"4\"\n currencyKey = \"coins\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr) << Output();
  // One category in the catalogue: the screen opens on it.
  ASSERT_NE(shop->shownEntryGet(), nullptr);
  EXPECT_EQ(shop->shownEntryGet()->nameGet(), "all");
  EXPECT_EQ(Page(4), "I0 I1 I2 I3");
  krCButtonComponent* right = Button(Find(shopEntity, "shopMenuScrollRightButton"));
  krCButtonComponent* left = Button(Find(shopEntity, "shopMenuScrollLeftButton"));
  ASSERT_TRUE(right && left);
  const struct {
    krCButtonComponent* button;
    const char* page;
  } steps[] = {{right, "I4 I5 I6 I7"}, {right, "I6 I7 I8 I9"}, {right, "I6 I7 I8 I9"},
               {left, "I2 I3 I4 I5"},  {left, "I0 I1 I2 I3"},  {left, "I0 I1 I2 I3"}};
  for (const auto& step : steps) {
    EXPECT_TRUE(shop->onButtonClicked(step.button));
    EXPECT_EQ(Page(4), step.page);
  }
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();

  // Back from the category to the catalogue, then the screen closes.
  shop->back();
  EXPECT_EQ(shop->shownEntryGet(), shop->catalogueGet());
  EXPECT_EQ(Page(4), " - - -");  // the catalogue's one entry: a category without a name string
  shop->back();
  // back() only marks the screen for removal; the nodes go when the flagged ones are destroyed.
  // After this shopEntity must not be used.
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(appDisplay->descendantFind(krStr("shopMenuWindow")), nullptr);
  EXPECT_EQ(krCPurchaseManager::instanceGet(), nullptr);
}

// One page on, the first index is 4, so button 3 stands for entry 4 + 3 = 7, whose name is I7.
TEST_F(ShopScreen, AButtonsNumberCountsFromThePagesFirstEntry) {
  CatalogueOfItems(10);
  ShopLayoutWrite(" maxNumButtons = \"4\"\n currencyKey = \"coins\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr);
  shop->pageScroll(1);
  // Any button whose name holds "itemButton" and a number selects by it.
  krCEntity clicked(krStr("shopitemButton3"));
  auto* button = static_cast<krCButtonComponent*>(clicked.componentAdd(krNIds::krCButtonComponent));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(shop->onButtonClicked(button));
  krINode::newNodesParent();
  krCEntity* popup = Find(shopEntity, "shopItemPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Text(Find(popup, "shopItemNameText")), "I7");
  EXPECT_EQ(Text(Find(popup, "shopItemPriceText")), "1 coins");
  // The pop-up has to be gone before the next click, or the search below would find this one and
  // hide that no new one was opened.
  popup->destroy();
  krINode::flaggedNodesDestroy();

  // Both digits count: 4 + 12 = 16 is past the 10 entries and gives a report and no pop-up.
  // Reading just the 1 would have opened entry 5.
  clicked.nameSet(krStr("itemButton12"));
  EXPECT_TRUE(shop->onButtonClicked(button));
  krINode::newNodesParent();
  EXPECT_EQ(Find(shopEntity, "shopItemPopup"), nullptr);
  EXPECT_EQ(OutputCount("Index out of range."), 1);
  // The disabled mark swallows its click; other names are not the shop's.
  clicked.nameSet(krStr("shopItemDisabled"));
  EXPECT_TRUE(shop->onButtonClicked(button));
  clicked.nameSet(krStr("somethingElse"));
  EXPECT_FALSE(shop->onButtonClicked(button));
}

// Three entries on four buttons would put the last page's start at 3 - 4 = -1; it must be held at
// 0 in both directions.
TEST_F(ShopScreen, FewerEntriesThanButtonsKeepTheFirstIndexAndHideTheRest) {
  CatalogueOfItems(3);
  ShopLayoutWrite(" maxNumButtons = \"4\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(Page(4), "I0 I1 I2 -");
  shop->pageScroll(1);
  EXPECT_EQ(shop->firstIndexGet(), 0);
  shop->pageScroll(-1);
  EXPECT_EQ(shop->firstIndexGet(), 0);
  EXPECT_EQ(Page(4), "I0 I1 I2 -");
}

// Button b stands in column b % 3 of row b / 3. Button 4 is in column 1 of row 1: x = 100 + 120 =
// 220 and y = 50 + 90 = 140.
TEST_F(ShopScreen, ButtonsFillRowsFromTheFirstPosition) {
  CatalogueOfItems(7, false);
  ShopLayoutWrite(" maxNumButtons = \"7\"\n buttonStride = \"3\"\n firstButtonPosX = \"100\"\n firstButtonPosY = \"50\"\n"
                  " buttonPosIncX = \"120\"\n buttonPosIncY = \"0\"\n buttonPosStrideIncX = \"0\"\n buttonPosStrideIncY = \"90\"\n");
  ASSERT_NE(Open(), nullptr);
  const krPoint expected[] = {{100, 50}, {220, 50}, {340, 50}, {100, 140}, {220, 140}, {340, 140}, {100, 230}};
  for (int b = 0; b < 7; ++b) {
    krCEntity* button = Find(shopEntity, "itemButton" + std::to_string(b));
    ASSERT_NE(button, nullptr) << b;
    EXPECT_EQ(button->posGet().x, expected[b].x) << b;
    EXPECT_EQ(button->posGet().y, expected[b].y) << b;
    EXPECT_EQ(button->isVisible(), b < 2) << b;  // two categories in the catalogue
  }
  // Without rows every button follows the button step.
  ShopLayoutWrite(" maxNumButtons = \"3\"\n firstButtonPosX = \"10\"\n buttonPosIncX = \"5\"\n buttonPosIncY = \"7\"\n");
  // The old screen is destroyed first, since shopEntity moves on to the new one at Open and
  // nothing would point to the old one any more.
  shopEntity->destroy();
  krINode::flaggedNodesDestroy();
  ASSERT_NE(Open(), nullptr);
  // Button 2 is two steps from the first: x = 10 + 2 * 5 = 20, and y = 0 + 2 * 7 = 14, as no first
  // y is given.
  EXPECT_EQ(Find(shopEntity, "itemButton2")->posGet().x, 20);
  EXPECT_EQ(Find(shopEntity, "itemButton2")->posGet().y, 14);
}

// The button marks what cannot be bought, either because it is owned or because the money is
// short. The first shows as "Sold out", the second keeps its price and gets just the disabled
// mark.
TEST_F(ShopScreen, PricesSoldOutFreeAndTheDisabledMark) {
  RomWrite("shop/catalogue.txt", Entry(0, "type", "category") + Entry(0, "categoryFile", "shop/goods.txt") +
                                     Entry(1, "type", "category") + Entry(1, "categoryFile", "shop/gifts.txt"));
  RomWrite("shop/goods.txt", "categoryName = \"goods\",\r\n" + Entry(0, "type", "item") + Entry(0, "itemName", "hintPack") +
                                 Entry(0, "itemCost", "30") + Entry(0, "purchaseAction", "addToInventoryAction") +
                                 Entry(0, "purchaseParam1", "hintCount") + Entry(0, "purchaseParam2", "3") +
                                 Entry(1, "type", "item") + Entry(1, "itemName", "hat") + Entry(1, "itemCost", "5") +
                                 Entry(1, "purchaseAction", "addToInventoryAction") + Entry(1, "purchaseParam1", "souvenir") +
                                 Entry(2, "type", "item") + Entry(2, "itemName", "gift") + Entry(2, "itemCost", "0"));
  RomWrite("shop/gifts.txt", "categoryName = \"gifts\",\r\n");
  // The money equals the hint pack's cost of 30, which is still enough. It is stored as text here,
  // and a fraction is accepted as well, as 29.5 shows further down.
  user->strSet("currency", "30");
  // The list of owned souvenirs contains the hat, and this is what makes it sold out.
  user->strSet("souvenir", "hat;");
  ShopLayoutWrite(" maxNumButtons = \"3\"\n currencyKey = \"coins\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(Text(Find(shopEntity, "currency")), "30");
  EXPECT_EQ(Page(3), " Gifts -");  // goods has no name string: empty
  // Selecting a category goes into it; selecting an item, as further down, opens the pop-up
  // instead.
  shop->onIconSelection(0);
  EXPECT_EQ(Page(3), "Hint pack Hat ");
  struct Case {
    int button;
    const char* price;
    const char* description;
    bool disabled;
  } cases[] = {{0, "30 coins", "Three hints", false}, {1, "Sold out", "", true}, {2, "Free", "", false}};
  for (const Case& c : cases) {
    krCEntity* button = Find(shopEntity, "itemButton" + std::to_string(c.button));
    EXPECT_EQ(Text(Find(button, "shopItemPriceText")), c.price) << c.button;
    EXPECT_EQ(Text(Find(button, "shopItemBuyText")), c.description) << c.button;
    EXPECT_EQ(Find(button, "shopItemDisabled")->isVisible(), c.disabled) << c.button;
  }
  // A float currency below the cost disables; the price text stays.
  user->strSet("currency", "29.5");
  // The buttons keep what they were last filled with, so a change in the saved money shows only
  // after a refresh.
  shop->itemButtonsRefresh();
  EXPECT_TRUE(Find(Find(shopEntity, "itemButton0"), "shopItemDisabled")->isVisible());
  EXPECT_EQ(Text(Find(Find(shopEntity, "itemButton0"), "shopItemPriceText")), "30 coins");

  // The owned souvenir's pop-up has no buy button.
  shop->onIconSelection(1);
  krINode::newNodesParent();
  krCEntity* popup = Find(shopEntity, "shopItemPopup");
  ASSERT_NE(popup, nullptr) << Output();
  EXPECT_FALSE(Find(popup, "shopItemBuyButton")->isVisible());
  EXPECT_EQ(Text(Find(popup, "shopItemNameText")), "Hat");
  EXPECT_EQ(Text(Find(popup, "shopItemDescriptionText")), "shopDesc_hat missing from the strings file");
  // The pop-up shows the cost even for an owned item, whose button in the shop says "Sold out".
  EXPECT_EQ(Text(Find(popup, "shopItemPriceText")), "5 coins");

  // Prices in a real currency put its sign in front.
  ShopLayoutWrite(" maxNumButtons = \"3\"\n currencyKey = \"realCurrency\"\n");
  shopEntity->destroy();
  krINode::flaggedNodesDestroy();
  shop = Open();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->priceTextGet(3), "$3");
}

// From 75, two purchases at 30 leave 15 and give 3 + 3 = 6 hints. The third round cannot pay, so
// money and hints stay as they are and no third message is sent.
TEST_F(ShopScreen, ABuyClickPaysRefreshesAndClosesThePopup) {
  HintPackCatalogueWrite();
  user->s32Set("currency", 75);
  ShopLayoutWrite(" maxNumButtons = \"2\"\n currencyKey = \"coins\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr);
  ASSERT_NE(krCPurchaseManager::instanceGet(), nullptr);
  MessageRecorder purchases(krCGuiMessageDispatcher::instanceGet(), {"itemPurchased"}, 0);

  for (int round = 0; round < 3; ++round) {
    // The item button's own click, by name.
    ASSERT_TRUE(shop->onButtonClicked(Button(Find(shopEntity, "itemButton0"))));
    krINode::newNodesParent();
    krCEntity* popup = Find(shopEntity, "shopItemPopup");
    ASSERT_NE(popup, nullptr) << Output();
    krCEntity* buy = Find(popup, "shopItemBuyButton");
    EXPECT_TRUE(buy->isVisible());
    // The point is the centre of Buy. The pop-up was opened by a direct call and not by a tap in
    // the window, so this click does not go on from an opening tap and may buy at once.
    platformhost::RunApp([&] { Click(160, 160); });
    krINode::flaggedNodesDestroy();
    if (round < 2) {
      EXPECT_EQ(Find(shopEntity, "shopItemPopup"), nullptr) << round;
    } else {
      // 15 left for a cost of 30: refused, the pop-up stays.
      EXPECT_EQ(Find(shopEntity, "shopItemPopup"), popup);
      // A refused purchase leaves the pop-up open, so the test removes it by hand.
      popup->destroy();
      krINode::flaggedNodesDestroy();
    }
  }
  EXPECT_EQ(user->s32Get("hintCount"), 6);
  EXPECT_EQ(user->s32Get("currency"), 15);
  EXPECT_EQ(Text(Find(shopEntity, "currency")), "15");
  EXPECT_EQ(purchases.seen.size(), 2u);
  EXPECT_TRUE(Find(Find(shopEntity, "itemButton0"), "shopItemDisabled")->isVisible());  // refreshed
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// A click on Buy that goes on from the tap that opened the pop-up (on the
// spot where that one was made, within the double-click time) buys nothing;
// one made after the pop-up has been up longer, or away from that spot,
// buys. The item's button lies under Buy, as a tile of the shop does.
TEST_F(ShopScreen, AClickGoingOnFromTheTapThatOpenedThePopupBuysNothing) {
  HintPackCatalogueWrite();
  // Button 0 at canvas (0, 40), 40 x 20: window (140-180, 150-170), where
  // the pop-up's Buy stands.
  ShopLayoutWrite(" maxNumButtons = \"1\"\n currencyKey = \"coins\"\n firstButtonPosY = \"40\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr);
  const s32 radius = krCClickBurst::kMultiClickRadius;
  // The two middle rows of distance and time lie on either side of the limits: a click at the
  // radius still goes on from the tap, one pixel more does not. The division by 16 rounds down, so
  // the extra frame takes the wait past the double-click time.
  const struct {
    const char* name;
    int openingX;  // the tap on the item's button; Buy is clicked at (160, 160)
    int frames;    // of 16 ms between the opening and the click on Buy
    bool bought;
  } cases[] = {
      {"at once, where the opening tap was", 160, 1, false},
      {"a little later, a tremble away", 160 + radius, 8, false},
      {"after the double-click time", 160, krCClickBurst::kMultiClickMs / 16 + 1, true},
      {"at once, away from the opening tap", 160 + radius + 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the price of exactly one pack, so a purchase leaves 0 and 3 hints. The
    // refresh that follows is needed because a purchase in the case before left the item's button
    // disabled.
    user->s32Set("currency", 30);
    user->s32Set("hintCount", 0);
    shop->itemButtonsRefresh();
    // Here the pop-up is opened by a real click in the window, since the place and time of that
    // tap are what the case is about. The run also puts the new pop-up in the tree, so no separate
    // call is needed.
    platformhost::RunApp([&] { Click(c.openingX, 160); });
    krCEntity* popup = Find(shopEntity, "shopItemPopup");
    ASSERT_NE(popup, nullptr) << Output();
    platformhost::RunApp([&] {
      for (int frame = 0; frame < c.frames; ++frame) Frame();
      Click(160, 160);
    });
    krINode::flaggedNodesDestroy();
    EXPECT_EQ(user->s32Get("hintCount"), c.bought ? 3 : 0);
    EXPECT_EQ(user->s32Get("currency"), c.bought ? 0 : 30);
    // The pop-up closes on a purchase and stays after an ignored click, so its presence must agree
    // with the case. One left open is removed, or the next case would find it.
    if (krCEntity* open = Find(shopEntity, "shopItemPopup")) {
      EXPECT_FALSE(c.bought);
      open->destroy();
      krINode::flaggedNodesDestroy();
    } else {
      EXPECT_TRUE(c.bought);
    }
  }
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// The pop-up's layout is opened directly here, past the shop, so no item has been handed to it.
TEST_F(ShopScreen, APopupWithoutItemDataAndOneWithoutItsComponentDoNothing) {
  RomWrite("shop/catalogue.txt", Entry(0, "type", "category") + Entry(0, "categoryFile", "shop/goods.txt"));
  RomWrite("shop/goods.txt", "categoryName = \"goods\",\r\n" + Entry(0, "type", "item") + Entry(0, "itemName", "hintPack") +
                                 Entry(0, "itemCost", "1") + Entry(0, "purchaseAction", "addToInventoryAction") +
                                 Entry(0, "purchaseParam1", "hintCount") + Entry(0, "purchaseParam2", "3"));
  user->s32Set("currency", 10);
  ShopLayoutWrite(" maxNumButtons = \"1\"\n currencyKey = \"coins\"\n");
  krCInGameShopGui* shop = Open();
  ASSERT_NE(shop, nullptr);

  krCEntity* popup = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/shop/popup.txt"), 0), shopEntity, true);
  krINode::newNodesParent();
  auto* gui = dynamic_cast<krCInGameShopItemPopupGui*>(popup->componentGet(krNIds::krCInGameShopItemPopupGui));
  ASSERT_NE(gui, nullptr);
  // The first call comes before itemSet and the second after it was given no item. Neither may
  // touch the money.
  gui->itemBuy();
  gui->itemSet(shop, nullptr);
  gui->itemBuy();
  EXPECT_FALSE(Find(popup, "shopItemBuyButton")->isVisible());
  // The click on Buy is still taken as handled, although there is nothing to buy.
  EXPECT_EQ(gui->onButtonClicked(Button(Find(popup, "shopItemBuyButton"))), true);
  EXPECT_EQ(user->s32Get("currency"), 10);
  // Asks whether the key exists at all: a purchase that wrote a count of 0 would go unnoticed if
  // only the number were read.
  EXPECT_FALSE(user->exists("hintCount"));

  // A pop-up layout without the pop-up component opens and stays inert.
  popup->destroy();
  krINode::flaggedNodesDestroy();
  ShopLayoutWrite(" maxNumButtons = \"1\"\n confirmPurchase = \"gui/shop/bare.txt\"\n");
  shopEntity->destroy();
  krINode::flaggedNodesDestroy();
  shop = Open();
  ASSERT_NE(shop, nullptr);
  // The catalogue holds a single category, so the screen has opened inside it and entry 0 is the
  // item, not the category.
  shop->onIconSelection(0);
  krINode::newNodesParent();
  EXPECT_NE(Find(shopEntity, "notAPopup"), nullptr);
  EXPECT_EQ(user->s32Get("currency"), 10);
}

// The first screen makes the manager and takes it along when it goes. A second screen finds one
// already there, uses it, and leaves it alone when it closes.
TEST_F(ShopScreen, OnlyTheOnlyShopScreenOwnsThePurchaseManager) {
  CatalogueOfItems(2);
  ShopLayoutWrite(" maxNumButtons = \"2\"\n");
  krCInGameShopGui* first = Open();
  // The second Open overwrites shopEntity, so the first screen's entity is kept here to be
  // destroyed last.
  krCEntity* firstEntity = shopEntity;
  ASSERT_NE(first, nullptr);
  krCPurchaseManager* manager = krCPurchaseManager::instanceGet();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(Open(), nullptr);  // a second screen beside it makes none
  EXPECT_EQ(krCPurchaseManager::instanceGet(), manager);
  EXPECT_EQ(OutputCount("Already created."), 0);
  shopEntity->destroy();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(krCPurchaseManager::instanceGet(), manager);
  firstEntity->destroy();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(krCPurchaseManager::instanceGet(), nullptr);
}

// This catalogue path replaces the usual one in the layout and names a file that is not written.
// The screen opens all the same, with one report and both buttons hidden.
TEST_F(ShopScreen, AnEmptyCatalogueIsReportedAndHidesEveryButton) {
  ShopLayoutWrite(" maxNumButtons = \"2\"\n catalogue = \"shop/missing.txt\"\n");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(OutputCount("Catalogue has no entries."), 1);
  EXPECT_EQ(Page(2), "- -");
}

}  // namespace

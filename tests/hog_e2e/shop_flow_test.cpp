// The game folder's shop in the real host, opened over the attic by the probe
// module: the goods category opens at once with its items on buttons, a
// click on the hint pack opens its pop-up, "Buy" pays 30 coins and adds
// three hints, and a souvenir bought is marked sold out.
#include <gtest/gtest.h>

#include <string>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// Button 0 at (-270, -110); its icon 25 above, a point left of the letters.
constexpr int kFirstButtonX = 242, kFirstButtonY = 274;
constexpr int kFirstIconX = 212, kFirstIconY = 249;
constexpr uint32_t kHintPack = 0x3a6ea5ff;
// The pop-up's "Buy" at (-90, 140); button 2 (the compass) at (90, -110).
constexpr int kBuyX = 422, kBuyY = 524;
constexpr int kThirdButtonX = 602;

std::string Tap(int x, int y) {
  return "pointer down " + std::to_string(x) + " " + std::to_string(y) + "\npointer up " + std::to_string(x) + " " +
         std::to_string(y) + "\nwait frames 3\n";
}

struct ShopFlow : GameFolderRun {};

TEST_F(ShopFlow, AHintPackAndASouvenirBoughtFromTheGoods) {
  // The splash screen goes first: when its pictures end it opens the main menu,
  // which would take the taps of a slow run.
  ProgramResult r = Run("profile create ann\ndestroy splashScreen\nset user currency 100\nscene attic\nwait ms 1200\n"
                        "gui gui/shop/shopMenu.txt HogLevel\nwait ms 300\nread shop.rgba\n" +
                        Tap(kFirstButtonX, kFirstButtonY) + "wait ms 200\n" + Tap(kBuyX, kBuyY) +
                        "wait ms 200\n" + Tap(kThirdButtonX, kFirstButtonY) + "wait ms 200\n" + Tap(kBuyX, kBuyY) +
                        "dump key user hintCount\ndump key user currency\ndump key user souvenir\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const Frame shop = Read("shop.rgba");
  EXPECT_TRUE(Near(shop.At(kFirstIconX, kFirstIconY), kHintPack)) << std::hex << shop.At(kFirstIconX, kFirstIconY);
  EXPECT_NE(dump.find("hintCount=3\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("currency=30\n"), std::string::npos) << dump;  // 100 - 30 - 40
  EXPECT_NE(dump.find("souvenir=compass;\n"), std::string::npos) << dump;
  EXPECT_EQ(log.find("ERROR(krCInGameShop"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR(krCCatalogue"), std::string::npos) << log;
  EXPECT_EQ(log.find("missing from the strings file"), std::string::npos) << log;
  EXPECT_EQ(log.find("Missing string"), std::string::npos) << log;
}

}  // namespace

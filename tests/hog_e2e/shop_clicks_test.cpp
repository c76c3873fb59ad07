// The shop over the map, played by the game module with the host's input
// script as a person plays it: a fast triple click on an item's Buy buys that
// item alone. The first click buys it and closes its pop-up; the second opens
// the tile under the pointer, whose own Buy stands where the first one stood;
// the third, which goes on from the click that opened that pop-up, buys
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "played_level.h"

using namespace hog_game;

namespace {

constexpr At kMapShop{112, 48};    // GUIMapShopButton at (-400, -336)
constexpr At kPostcard{242, 474};  // itemButton4 at (-270, 90): the postcard, 20 coins
constexpr At kBuy{422, 524};       // shopItemBuyButton at (-90, 140), over itemButton5: the teacup, 30 coins

struct ShopClicks : PlayedLevel {};

TEST_F(ShopClicks, AFastTripleClickOnBuyBuysTheItemAlone) {
  SavedGameAt("map", {"maplev = \"library\",", "currency = \"200\","});
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Tap(kMapShop).Settle(800).Tap(kPostcard).Settle(800);
  // Three clicks a frame apart each, press and release: as fast as the game
  // reads its buttons.
  for (int click = 0; click < 3; ++click)
    for (const char* event : {"pointer-down", "pointer-up"}) {
      s.text += std::to_string(s.frame) + " " + event + " 1 " + PlayScript::Xy(kBuy) + "\n";
      s.frame += 1;
    }
  s.Settle(1000).Snapshot("after");
  Play(s.Close());

  EXPECT_EQ(UserValue("souvenir"), "postcard;") << Work("user0.txt");
  EXPECT_EQ(UserValue("currency"), "180") << Work("user0.txt");
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

}  // namespace

// Levels of the generated game folder played by the game module itself with
// the host's input script, as a person plays them: the attic's lost-and-found
// owl, trash feather, bonus shell and hidden coin and pearl are found by a tap
// and counted; its chest's close-up stays open while something in it is
// still to be found.
#include <gtest/gtest.h>

#include <string>

#include "played_level.h"

using namespace hog_game;

namespace {

// The attic's items outside the pick list, and its chest's close-up.
constexpr At kOwl{912, 562}, kFeather{632, 344}, kShell{82, 444}, kCoin{772, 584};
constexpr At kChest{412, 494}, kRing{392, 404}, kLocket{692, 494}, kPearl{652, 354};
// Inside the close-up's picture, clear of its items.
constexpr At kInCloseUp{600, 250};

using LevelsPlayed = PlayedLevel;

TEST_F(LevelsPlayed, TheAtticsBonusLostAndFoundAndHiddenItemsAreFoundByATap) {
  SavedGameAt("attic");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  s.Wait(1000).Snapshot("attic");
  for (At item : {kOwl, kFeather, kShell, kCoin}) s.Tap(item);
  s.Wait(2600).Snapshot("found");
  s.Tap(kChest).Wait(1000).Tap(kPearl).Settle(2600);
  Play(s.Close());

  // Each item went from the picture.
  const vkt::test::PngImage attic = Shot("attic"), found = Shot("found");
  for (At item : {kOwl, kFeather, kShell, kCoin})
    EXPECT_FALSE(NearRgb(Rgb(attic, item), Rgb(found, item))) << item.x << "," << item.y << std::hex << " "
                                                              << Rgb(found, item);
  // The owl is counted as lost and found, the feather as trash; the coin
  // trails 10 to the purse, the feather 20, the owl 50 and the pearl 10.
  EXPECT_EQ(UserValue("lostandfoundcount"), "1") << Work("user0.txt");
  EXPECT_EQ(UserValue("trashcount"), "1");
  EXPECT_EQ(UserValue("currency"), "90");
}

TEST_F(LevelsPlayed, TheChestStaysOpenWhileItsPearlIsStillToFind) {
  SavedGameAt("attic");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  s.Wait(1000).Snapshot("attic");
  // The ring is found only while the pick list shows it; the locket always.
  s.Tap(kChest).Wait(1000).Tap(kRing).Tap(kLocket).Settle(2600).Snapshot("locket-found");
  s.Tap(kPearl).Settle(2600).Snapshot("pearl-found");
  Play(s.Close());

  const uint32_t attic = Rgb(Shot("attic"), kInCloseUp);
  EXPECT_FALSE(NearRgb(Rgb(Shot("locket-found"), kInCloseUp), attic))
      << "closed with its pearl: " << std::hex << Rgb(Shot("locket-found"), kInCloseUp);
  EXPECT_TRUE(NearRgb(Rgb(Shot("pearl-found"), kInCloseUp), attic))
      << std::hex << Rgb(Shot("pearl-found"), kInCloseUp) << " for " << attic;
}

}  // namespace

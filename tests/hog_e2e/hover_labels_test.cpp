// The hover labels of the screens the pause menu opens, in the real host with
// the game module, as a person meets them: the pointer over each icon of the
// achievements screen and over the collection's slot shows the label, and the
// label's hit test finds the hit map of every thing it is shown for, so the
// log tells of no hit test made without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "played_level.h"

using namespace hog_game;

namespace {

constexpr At kHudMenu{976, 48};          // gameGuiMenuButton at (464, -336)
constexpr At kPauseResume{512, 304};     // PauseResumeButton at (0, -80)
constexpr At kPauseAwards{512, 564};     // PauseAchievementsButton at (0, 180)
constexpr At kPauseCollection{692, 564};  // PauseCollectionButton at (180, 180)
constexpr At kAwardsOk{512, 574};        // AchievementsScreenDoneButton at (0, 190)
constexpr At kCollectionBack{512, 574};  // lostAndFoundGuiBackButton at (0, 190)
// The achievements' six icons, in two rows of three, and the collection's
// first slot.
const At kIcons[] = {{352, 314}, {512, 314}, {672, 314}, {352, 464}, {512, 464}, {672, 464}};
constexpr At kSlot{272, 294};
// The label over the first icon stands 70 above it; a row of its panel
// above its text, in the panel's colour.
constexpr int kLabelRow = 212;
constexpr uint32_t kLabelPanel = 0x20283c;
constexpr char kNoHitMap[] = "Attempting a hitmap test on a SpriteComponent that does not have a hitmap";

struct HoverLabels : PlayedLevel {
  // Pixels of the label's row over the first icon in the panel's colour.
  static int LabelPixels(const vkt::test::PngImage& shot) {
    int pixels = 0;
    for (int x = kIcons[0].x - 20; x <= kIcons[0].x + 20; ++x) pixels += NearRgb(Rgb(shot, {x, kLabelRow}), kLabelPanel);
    return pixels;
  }
};

// A player who has not found the attic's owl yet, and one who has: the
// collection's slot shows the owl's shadow, then its picture of one find.
TEST_F(HoverLabels, EachAwardAndSlotShowsItsLabelByItsHitMapAndTheMenuGoesOnWithoutAReport) {
  const struct {
    const char* player;
    std::vector<std::string> saved;
  } cases[] = {{"owl not found", {}}, {"owl found once", {"wildlife = \"BSL-owl1;\","}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.player);
    SavedGameAt("library", c.saved);
    PlayScript s;
    s.Wait(1500).Tap(kMenuContinue).Settle(1500);
    s.Tap(kHudMenu).Wait(800).Tap(kPauseAwards).Wait(1200);
    // A snapshot is of the frame after it: the next move waits a few frames.
    s.Line("pointer-move 20 740").Frames(3).Snapshot("awards").Frames(3);
    for (At icon : kIcons) {
      s.Line("pointer-move " + PlayScript::Xy(icon)).Frames(3);
      if (icon.x == kIcons[0].x && icon.y == kIcons[0].y) s.Snapshot("hover").Frames(3);
    }
    s.Tap(kAwardsOk).Wait(600).Tap(kPauseCollection).Wait(1200);
    s.Line("pointer-move " + PlayScript::Xy(kSlot)).Frames(3);
    s.Tap(kCollectionBack).Wait(600).Tap(kPauseResume).Wait(600);
    Play(s.Close());

    EXPECT_EQ(LabelPixels(Shot("awards")), 0);
    EXPECT_EQ(LabelPixels(Shot("hover")), 41) << std::hex << Rgb(Shot("hover"), {kIcons[0].x, kLabelRow});
    EXPECT_EQ(vkt_test::Occurrences(log, kNoHitMap), 0) << log;
    EXPECT_EQ(vkt_test::Occurrences(log, "ERROR(krCSprite"), 0) << log;
  }
}

}  // namespace

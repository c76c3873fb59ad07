// The attic's pick list in the real host, played by the probe module: four
// silhouettes black in the frame read back, an item's own colours once it is
// found, the count from "0 / 6" to "6 / 6", the completion mark, the one
// requirement met and the completed level; and, after a quit in the middle,
// the counts back from the user file, hints at distinct unfound items and the
// list completed in the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The pick list lies at y 324 below the canvas centre; its four slots of
// 136 x 90 are centred 140 apart from x -210.
constexpr int kSlotY = kHeight / 2 + 324;
constexpr int kSlotXs[] = {kWidth / 2 - 210, kWidth / 2 - 70, kWidth / 2 + 70, kWidth / 2 + 210};
constexpr int kSlotHalfWidth = 68;

struct SlotPixels {
  int black = 0;
  int bright = 0;  // a channel above 0x70: no part of the dark blue panel
};

SlotPixels InSlot(const Frame& frame, int slot) {
  SlotPixels pixels;
  for (int y = kSlotY - 45; y < kSlotY + 45; ++y)
    for (int x = kSlotXs[slot] - kSlotHalfWidth; x < kSlotXs[slot] + kSlotHalfWidth; ++x) {
      const uint32_t rgba = frame.At(x, y);
      if ((rgba >> 8) == 0) ++pixels.black;
      if (((rgba >> 24) & 0xff) > 0x70 || ((rgba >> 16) & 0xff) > 0x70 || ((rgba >> 8) & 0xff) > 0x70) ++pixels.bright;
    }
  return pixels;
}


// The counts dumped while the list existed.
std::vector<std::string> Shown(std::vector<std::string> counts) {
  counts.erase(std::remove(counts.begin(), counts.end(), "none"), counts.end());
  return counts;
}

int SlotIndex(const std::string& tapped) { return tapped.back() - '0'; }

std::string Click(int x, int y) {
  return "pointer down " + std::to_string(x) + " " + std::to_string(y) + "\npointer up " + std::to_string(x) + " " +
         std::to_string(y) + "\nwait frames 3\n";
}
// A first visit opens with a three-line conversation (its button 300, 300
// from the centre); a completed level shows its congratulations and then the
// round score once the achievements' pop-ups have gone, whose Continue
// (110, 150) goes on to the next level.
const std::string kConversationThrough = "wait ms 1200\n" + Click(kWidth / 2 + 300, kHeight / 2 + 300) +
                                         Click(kWidth / 2 + 300, kHeight / 2 + 300) +
                                         Click(kWidth / 2 + 300, kHeight / 2 + 300) + "wait ms 1300\n";
const std::string kRoundScoreContinue = "await roundScoreContinueButton shown\nwait ms 500\n" + Click(kWidth / 2 + 110, kHeight / 2 + 150) + "wait ms 1500\n";

struct AtticPickList : GameFolderRun {
  // Taps every half second with the count and the mark dumped after each.
  static std::string Taps(int rounds) {
    std::string script;
    for (int round = 0; round < rounds; ++round)
      script += "tap listed\nwait ms 500\ndump text itemCountText\ndump shown completeSprite hogPickList\n";
    return script;
  }
  // The dump up to the build of the next level (the map): the attic's part.
  std::string Attic() const { return dump.substr(0, dump.find("built map")); }
};

TEST_F(AtticPickList, TappingTheListedItemsCompletesTheListAndTheLevel) {
  ProgramResult r = Run("profile create picker\nlisten CompletionRequirementMet\nlisten LevelComplete\n"
                        "destroy splashScreen\nscene attic\n" + kConversationThrough + "dump text itemCountText\nread listed.rgba\n"
                        "tap listed\nwait ms 3200\nread found.rgba\n" +
                        Taps(24) + kRoundScoreContinue + "quit\n");
  ASSERT_FALSE(r.timedOut) << dump << log;
  ASSERT_EQ(r.status, 0) << r.err << log;
  ASSERT_NE(dump.find("built map"), std::string::npos) << dump;
  const std::string attic = Attic();

  // (Once the attic has faded out, nothing shows until the map is built.)
  const std::vector<std::string> counts = Shown(Dumped(attic, "text itemCountText"));
  ASSERT_GE(counts.size(), 3u) << dump;
  EXPECT_EQ(counts.front(), "0 / 6") << dump;
  EXPECT_EQ(counts.back(), "6 / 6") << dump;
  const std::vector<std::string> marks = Dumped(attic, "shown completeSprite");
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.front(), "0") << dump;
  EXPECT_NE(std::find(marks.begin(), marks.end(), "1"), marks.end()) << dump;
  const std::vector<std::string> met = Dumped(attic, "heard CompletionRequirementMet");
  ASSERT_EQ(met.size(), 1u) << dump;
  EXPECT_EQ(met[0].substr(met[0].rfind(' ') + 1), "hogPickList") << dump;
  EXPECT_EQ(Dumped(attic, "heard LevelComplete").size(), 1u) << dump;

  // Two seconds in, every slot holds a black silhouette; a second after the
  // tapped items are collected (their effects take two seconds), each tapped
  // slot shows its item's own colours instead, until it leaves 2.25 s on.
  const Frame listed = Read("listed.rgba");
  for (int slot = 0; slot < 4; ++slot) EXPECT_GT(InSlot(listed, slot).black, 300) << slot;
  const Frame found = Read("found.rgba");
  const std::vector<std::string> tapped = Dumped(attic, "tapped");
  ASSERT_GE(tapped.size(), 4u) << dump;
  for (size_t i = 0; i < 4; ++i) {
    const int slot = SlotIndex(tapped[i]);
    EXPECT_LT(InSlot(found, slot).black, InSlot(listed, slot).black / 10) << tapped[i];
    EXPECT_GT(InSlot(found, slot).bright, 300) << tapped[i];
  }
  // Only the end level, which holds no item, has nothing to list: told in
  // one plain line.
  EXPECT_EQ(Occurrences(log, "ERROR(krCPickListGui"), Occurrences(log, "Not enough entities in scene")) << log;
  EXPECT_LE(Occurrences(log, "Not enough entities in scene"), 1) << log;
  EXPECT_EQ(log.find("ERROR(krIPickListEntryGui"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR(krCSilhouettePickListEntryGui"), std::string::npos) << log;
}

TEST_F(AtticPickList, AQuitInTheMiddleKeepsTheCountsAndTheListStillCompletes) {
  ProgramResult r = Run("profile create picker\ndestroy splashScreen\nscene attic\n" + kConversationThrough + "tap listed 1\nwait ms 6000\n"
                        "dump text itemCountText\nquit\n");
  ASSERT_FALSE(r.timedOut) << dump << log;
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> before = Dumped(dump, "text itemCountText");
  ASSERT_EQ(before.size(), 1u) << dump;
  ASSERT_NE(before[0], "0 / 6") << dump;
  EXPECT_NE(ReadWholeFile(work.path / "user0.txt").find("levdat:attic = \""), std::string::npos);
  const std::vector<std::string> tappedBefore = Dumped(dump, "tapped");

  // The next run: the same counts at once, three hints at items none of
  // which was found before, and the list completes.
  r = Run("listen CompletionRequirementMet\nlisten LevelComplete\ndestroy splashScreen\nscene attic\nwait ms 1500\n"
          "dump text itemCountText\nmessage hog HintButtonPressed\nmessage hog HintButtonPressed\n"
          "message hog HintButtonPressed\nwait ms 200\n" +
          Taps(24) + kRoundScoreContinue + "quit\n");
  ASSERT_FALSE(r.timedOut) << dump << log;
  ASSERT_EQ(r.status, 0) << r.err << log;
  ASSERT_NE(dump.find("built map"), std::string::npos) << dump;
  const std::vector<std::string> after = Shown(Dumped(Attic(), "text itemCountText"));
  ASSERT_GE(after.size(), 2u) << dump;
  EXPECT_EQ(after.front(), before[0]) << dump;
  EXPECT_EQ(after.back(), "6 / 6") << dump;
  EXPECT_EQ(Dumped(Attic(), "heard CompletionRequirementMet").size(), 1u) << dump;
  EXPECT_EQ(Dumped(Attic(), "heard LevelComplete").size(), 1u) << dump;

  std::vector<std::string> hinted;
  for (const std::string& line : LinesOf(log)) {
    const size_t at = line.find("Hint at ");
    if (at != std::string::npos) hinted.push_back(line.substr(at + 8, line.find(".png", at) - at - 8));
  }
  ASSERT_EQ(hinted.size(), 3u) << log;
  // A hint goes to an item of the main picture not hinted yet. The close-up's
  // two items (the pearl, the ring) can hold two of the four slots, leaving
  // two on the main picture: then the third hint begins a new round.
  EXPECT_NE(hinted[0], hinted[1]) << log;
  EXPECT_GE(std::set<std::string>(hinted.begin(), hinted.end()).size(), 2u) << log;
  for (const std::string& item : hinted)
    for (const std::string& tap : tappedBefore) EXPECT_NE(tap.substr(0, tap.find(' ')), item + ".png") << log;
}

}  // namespace

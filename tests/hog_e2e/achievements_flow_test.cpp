// The game's achievements in the generated game folder, played in the real
// host by the probe module: a hint-free attic records hawkEye once, its
// pop-up shows the achievement's picture and goes, the achievements screen
// shows it in colour, and the attic's owl found in two plays is counted and
// shown with its count's picture in the lost-and-found collection.
#include <gtest/gtest.h>

#include <string>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The pop-up's picture lies 120 above the canvas centre; hawkEye's colour.
constexpr int kPopUpX = 512, kPopUpY = 264;
constexpr uint32_t kHawkEye = 0x2a9d8fff;
// The achievements screen's first icon (hawkEye) at (-160, -70), the second
// (eagleEye) at (0, -70); a point left of each icon's letter.
constexpr int kFirstIconX = 324, kFirstIconY = 314, kSecondIconX = 484;
constexpr uint32_t kEagleEye = 0x3a6ea5ff;
// The lost-and-found's first slot at (-240, -90); the owl's body 8 below its
// centre, brown once found, grey before.
constexpr int kSlotX = 272, kSlotY = 302;
constexpr uint32_t kOwlFound = 0x8a6a4aff;
// The attic's owl found (a bonus silhouette is activated by its pick list,
// so the probe announces the find as the collectable would).
const std::string kOwlTap = "message hog CollectableEntityCollected BSL-owl.png\nwait frames 3\n";

// Reports of the game's achievements, its screens and missing texts.
bool GameReports(const std::string& log) {
  for (const char* what : {"ERROR(CGameSpecific", "ERROR(CAchievement", "ERROR(krCAchievement", "ERROR(krCBonus",
                           "Missing string"})
    if (log.find(what) != std::string::npos) return true;
  return false;
}


struct AchievementsFlow : GameFolderRun {
  std::string User() const { return ReadWholeFile(work.path / "user0.txt"); }
};

TEST_F(AchievementsFlow, AHintFreeAtticRecordsHawkEyeOnce) {
  // The cheat profile's "s" completes a level; the attic hands over to the
  // map, whose "s" goes on to the level it points at, here the library,
  // which is completed as well.
  ProgramResult r = Run(
      "profile create 4mvhzdk4\nscene attic\nwait ms 1200\nchar s\nwait ms 1500\n"
      "dump key user achievement\ndump key user succesiveHintFreeLevel\n"
      "set user mapLev library\nchar s\nwait ms 1200\n"
      "char s\nwait ms 1500\ndump key user achievement\ndump key user succesiveHintFreeLevel\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> built = Dumped(dump, "built");
  ASSERT_GE(built.size(), 3u) << dump;
  EXPECT_EQ(built[1].rfind("map ", 0), 0u) << dump;
  EXPECT_EQ(built[2].rfind("library ", 0), 0u) << dump;
  EXPECT_NE(dump.find("achievement=hawkEye;\nsuccesiveHintFreeLevel=1\n"), std::string::npos) << dump;
  // The library was hint-free too: the run goes on, hawkEye stays single.
  EXPECT_NE(dump.find("succesiveHintFreeLevel=2\n"), std::string::npos) << dump;
  const std::string user = User();
  EXPECT_EQ(Occurrences(user, "hawkEye;"), 1) << user;
  EXPECT_NE(user.find("achievement = \"hawkEye;"), std::string::npos) << user;
  EXPECT_NE(user.find("succesivehintfreelevel = \"2\""), std::string::npos) << user;
  EXPECT_FALSE(GameReports(log)) << log;
}

TEST_F(AchievementsFlow, ThePopUpShowsThePictureThenGoesAndTheScreenShowsItInColour) {
  // One hint-free level behind: the first item found completes hawkEye.
  ProgramResult r = Run(
      "profile create ann\nset user succesiveHintFreeLevel 1\ndestroy splashScreen\nscene attic\nwait ms 1200\n"
      // The opening conversation's three lines, clicked through.
      "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
      "read before.rgba\n"
      // The door is found once its two-second effect has run.
      "pointer down 950 328\npointer up 950 328\nwait ms 3500\nread popup.rgba\nwait ms 2500\nread after.rgba\n"
      "gui gui/achievements/achievements.txt HogLevel\nwait ms 600\nread screen.rgba\n"
      "dump key user achievement\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_NE(dump.find("achievement=hawkEye;\n"), std::string::npos) << dump;
  const Frame before = Read("before.rgba");
  const Frame popup = Read("popup.rgba");
  const Frame after = Read("after.rgba");
  EXPECT_FALSE(Near(before.At(kPopUpX, kPopUpY), kHawkEye)) << std::hex << before.At(kPopUpX, kPopUpY);
  EXPECT_TRUE(Near(popup.At(kPopUpX, kPopUpY), kHawkEye)) << std::hex << popup.At(kPopUpX, kPopUpY);
  // 4 s after the find the pop-up has closed: the attic shows again.
  EXPECT_TRUE(Near(after.At(kPopUpX, kPopUpY), before.At(kPopUpX, kPopUpY))) << std::hex << after.At(kPopUpX, kPopUpY);

  const Frame screen = Read("screen.rgba");
  EXPECT_TRUE(Near(screen.At(kFirstIconX, kFirstIconY), kHawkEye)) << std::hex << screen.At(kFirstIconX, kFirstIconY);
  // eagleEye is locked: a faint shadow, never its colour.
  EXPECT_FALSE(Near(screen.At(kSecondIconX, kFirstIconY), kEagleEye)) << std::hex << screen.At(kSecondIconX, kFirstIconY);
  EXPECT_FALSE(GameReports(log)) << log;
}

TEST_F(AchievementsFlow, TheOwlFoundInTwoPlaysIsCountedAndShownWithItsCount) {
  ProgramResult r = Run("profile create ann\nscene attic\nwait ms 1200\n" + kOwlTap + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err << log;
  r = Run("newgame\nscene attic\nwait ms 1200\n" + kOwlTap +
          "dump key user wildlife\ndump key user lostAndFoundCount\n"
          "gui gui/lostAndFound/lostAndFound.txt HogLevel\nwait ms 600\nread collection.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_NE(dump.find("wildlife=BSL-owl2;\nlostAndFoundCount=2\n"), std::string::npos) << dump;
  const Frame collection = Read("collection.rgba");
  EXPECT_TRUE(Near(collection.At(kSlotX, kSlotY), kOwlFound)) << std::hex << collection.At(kSlotX, kSlotY);
  EXPECT_FALSE(GameReports(log)) << log;
}

}  // namespace

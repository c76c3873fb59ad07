// A level left in the middle and continued, as a person does it: items found
// (their slots of the pick list left empty, as nothing is left to list into
// them) or one just tapped while its collection still plays, the game left
// through the pause menu's Main menu and the main menu's Quit (or the
// window's close button), started again and continued from the main menu.
// The pick list and the lost-and-found silhouette on the top bar show what
// they showed at the quit: an empty slot stays empty, a listed item stays
// listed, an item being found is found; and the level plays on to its end.
// A count line rebuilt from what is stored also starts again when the level
// is played again from its round score.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "played_level.h"
#include "tests/whole_game/whole_game_path.h"

using namespace hog_game;

namespace {

At Of(whole_game::At at) { return {at.x, at.y}; }

// A box of window pixels about its centre.
struct Box {
  At centre, size;
};

// The silhouettes: four slots of 136 x 90 at y 324 below the centre, 140
// apart from x -210; the count "found / total" at x 376.
const std::vector<Box> kSilhouetteSlots = {
    {{302, 708}, {136, 90}}, {{442, 708}, {136, 90}}, {{582, 708}, {136, 90}}, {{722, 708}, {136, 90}}};
constexpr Box kSilhouetteCount{{888, 708}, {140, 40}};
// The names: two columns of two entries, at x -260 and 50 and y 302 and
// 346, each a tag with its name to its right (centred at +149, 250 wide); the
// count at x 390.
const std::vector<Box> kNameSlots = {
    {{381, 686}, {290, 44}}, {{381, 730}, {290, 44}}, {{691, 686}, {290, 44}}, {{691, 730}, {290, 44}}};
constexpr Box kNameCount{{902, 708}, {104, 40}};
// The lost-and-found animal's silhouette on the top bar (200, -336), 72 x 72.
constexpr Box kLostAndFound{{712, 48}, {72, 72}};

// What a box shows: the silhouettes are drawn pure black, a found item in
// its colours, a name and its tag in bright colours; the bars behind them
// are dark blue.
struct Seen {
  int black = 0, bright = 0;
  bool Empty() const { return black < 20 && bright < 20; }
};

Seen In(const vkt::test::PngImage& shot, const Box& box) {
  Seen seen;
  for (int y = box.centre.y - box.size.y / 2; y < box.centre.y + box.size.y / 2; ++y)
    for (int x = box.centre.x - box.size.x / 2; x < box.centre.x + box.size.x / 2; ++x) {
      const uint32_t rgb = Rgb(shot, {x, y});
      const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xff), b = int(rgb & 0xff);
      if (r < 0x10 && g < 0x10 && b < 0x10) ++seen.black;
      if (r > 0x70 || g > 0x70 || b > 0x70) ++seen.bright;
    }
  return seen;
}

// The share of a box's pixels that differ between two shots.
double Changed(const vkt::test::PngImage& one, const vkt::test::PngImage& two, const Box& box) {
  int changed = 0;
  for (int y = box.centre.y - box.size.y / 2; y < box.centre.y + box.size.y / 2; ++y)
    for (int x = box.centre.x - box.size.x / 2; x < box.centre.x + box.size.x / 2; ++x)
      if (!NearRgb(Rgb(one, {x, y}), Rgb(two, {x, y}))) ++changed;
  return double(changed) / (box.size.x * box.size.y);
}

// The attic's owl and the pearl in its chest's close-up; the book and the
// lower key of the attic of two keys; the library's box (its task) and its
// key, its hidden bookmark, its owl on the top shelf and its pickable items.
constexpr At kOwl{912, 562}, kPearl{652, 354};
constexpr At kBook{452, 344}, kLowerKey{572, 584};
constexpr At kBox{812, 584}, kKey{912, 364}, kBookmark{892, 504}, kLibraryOwl{472, 248};
const std::vector<At> kLibraryItems = {{212, 264}, {762, 234}, {412, 534}, {632, 444}};

enum class Leave { kMainMenuQuit, kWindowClose };

struct ContinuedCase {
  const char* name;
  const char* level;
  // The attic with its two keys, which look alike, and the book alone, its
  // list to find two items: the key and the book.
  bool twinKeys;
  const std::vector<Box>* slots;
  Box count;
  bool owl;  // the level has a lost-and-found animal, found before the quit
  const char* next;  // the scene the level goes on to
  // What is found before the quit; with one tapped at the quit (after
  // every item of the level has been listed), the shot "before" is taken in
  // the frame of that tap.
  void (*find)(PlayScript&);
  void (*tapAtQuit)(PlayScript&);
  Leave leave;
  // After the shots: what is left to find, found.
  void (*playOn)(PlayScript&);
};

// Every item of the attic's picture, twice: each listed one is found, and
// those listed into the freed slots after it, until only the close-up's are
// left listed.
void AtticPictureFound(PlayScript& s) {
  s.Tap(kOwl);
  for (int round = 0; round < 2; ++round) {
    for (whole_game::At item : whole_game::kAtticItems) s.Tap(Of(item));
    s.Settle(5000);
  }
}
void AtticPearlTapped(PlayScript& s) { s.Tap(Of(whole_game::kChest)).Wait(1000).TapSnapshot(kPearl, "before"); }
// A round of every item of the picture and of the close-up.
void AtticRound(PlayScript& s) {
  for (whole_game::At item : whole_game::kAtticItems) s.Tap(Of(item));
  s.Wait(300).Tap(Of(whole_game::kChest)).Wait(1500);
  for (whole_game::At item : whole_game::kCloseUpItems) s.Tap(Of(item));
  s.Settle(5000).Tap(Of(whole_game::kOutsideCloseUp)).Wait(1000);
}
void LibraryFound(PlayScript& s) {
  s.Tap(kLibraryOwl).Tap(kBookmark);
  for (At item : kLibraryItems) s.Tap(item);
  s.Settle(5000);
}
void LibraryPlayedOn(PlayScript& s) {
  s.Drag(kKey, kBox);
  for (At item : kLibraryItems) s.Tap(item);
  s.Settle(5000);
}
void LowerKeyFound(PlayScript& s) { s.Tap(kLowerKey).Settle(5000); }
void LowerKeyTapped(PlayScript& s) { s.TapSnapshot(kLowerKey, "before"); }
void BookFound(PlayScript& s) { s.Tap(kBook).Settle(5000); }

const ContinuedCase kCases[] = {
    {"AtticSlotsEmptied", "attic", false, &kSilhouetteSlots, kSilhouetteCount, true, "map", &AtticPictureFound,
     nullptr, Leave::kMainMenuQuit, &AtticRound},
    {"AtticPearlBeingFound", "attic", false, &kSilhouetteSlots, kSilhouetteCount, true, "map", &AtticPictureFound,
     &AtticPearlTapped, Leave::kWindowClose, &AtticRound},
    {"LibraryNamesEmptied", "library", false, &kNameSlots, kNameCount, true, "rot_gears", &LibraryFound, nullptr,
     Leave::kMainMenuQuit, &LibraryPlayedOn},
    {"TwinKeyFound", "attic", true, &kSilhouetteSlots, kSilhouetteCount, false, "map", &LowerKeyFound, nullptr,
     Leave::kMainMenuQuit, &BookFound},
    {"TwinKeyBeingFound", "attic", true, &kSilhouetteSlots, kSilhouetteCount, false, "map", nullptr, &LowerKeyTapped,
     Leave::kWindowClose, &BookFound},
};

struct ContinuedLevel : PlayedLevel, ::testing::WithParamInterface<ContinuedCase> {
  void SetUp() override {
    PlayedLevel::SetUp();
    if (IsSkipped() || !GetParam().twinKeys) return;
    data.Write("scenes/attic/coords.txt",
               "Background.png,0,0\nPCK-key.png,-200,-200\nPCK-key-m2.png,60,200\nPCK-book.png,-60,-40\n");
    std::string settings = ReadWholeFile(data.path / "scenes/attic/attic.txt");
    settings.replace(settings.find("numHogItems = \"6\""), 17, "numHogItems = \"2\"");
    data.Write("scenes/attic/attic.txt", settings);
  }
  // The shots and the last log of a case that failed, kept for a person to see.
  void TearDown() override {
    if (HasFailure()) {
      const fs::path kept = fs::path(VKT_BINARY_DIR) / "test-output" / "continued_level" / GetParam().name;
      std::error_code ignored;
      fs::remove_all(kept, ignored);
      fs::create_directories(kept, ignored);
      for (const auto& entry : fs::directory_iterator(work.path, ignored))
        if (entry.path().extension() == ".png" || entry.path().filename() == "log.txt")
          fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing, ignored);
    }
    PlayedLevel::TearDown();
  }
};

void PrintTo(const ContinuedCase& c, std::ostream* out) { *out << c.name; }

TEST_P(ContinuedLevel, TheListShowsAfterContinueWhatItShowedAtTheQuitAndThePlayGoesOnToTheEnd) {
  const ContinuedCase& c = GetParam();
  SavedGameAt(c.level);
  std::vector<Box> boxes = *c.slots;
  boxes.push_back(kLostAndFound);

  // The first run: into the level, past the attic's opening lines.
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  if (std::string(c.level) == "attic")
    for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  s.Settle(1000).Snapshot("start");
  if (c.find) c.find(s);
  if (c.tapAtQuit) c.tapAtQuit(s);
  else s.Settle(1000).Snapshot("before");
  if (c.leave == Leave::kMainMenuQuit)
    s.Tap(Of(whole_game::kHudMenu)).Wait(800).Tap(Of(whole_game::kPauseQuit)).Wait(3000).Snapshot("menu")
        .Tap(Of(whole_game::kMenuQuit));
  // (After the main menu's Quit the run has ended already.)
  Play(s.Close());
  if (c.leave == Leave::kMainMenuQuit) {
    // The level was left for the main menu: a point of its Continue button,
    // off its word.
    const At button{whole_game::kMenuContinue.x - 132, whole_game::kMenuContinue.y};
    EXPECT_TRUE(NearRgb(Rgb(Shot("menu"), button), whole_game::kMenuButton)) << std::hex << Rgb(Shot("menu"), button);
  }
  ASSERT_NE(UserValue("levdat:" + std::string(c.level)), "absent") << Work("user0.txt");
  if (c.owl) {
    EXPECT_EQ(UserValue("lostandfoundcount"), "1") << Work("user0.txt");
  }
  const vkt::test::PngImage start = Shot("start"), before = Shot("before");

  // The second run: Continue, the level as it was left, then what is left
  // to find is found, the round score comes and its Continue leaves the level.
  s = PlayScript();
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("after").Settle(5000).Snapshot("later");
  c.playOn(s);
  // The last entry leaves, "Well done" shows for 3 s and an award may pop
  // up before the round score.
  s.Settle(8000).Tap(Of(whole_game::kRoundScoreContinue)).Settle(3000);
  Play(s.Close());
  const vkt::test::PngImage after = Shot("after"), later = Shot("later");

  // The owl waited black on the top bar, and was found before the quit.
  if (c.owl) {
    EXPECT_GT(In(start, kLostAndFound).black, 300);
    EXPECT_TRUE(In(before, kLostAndFound).Empty()) << In(before, kLostAndFound).black;
  }
  int emptied = 0, shown = 0, foundAfter = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i < c.slots->size() ? "slot " + std::to_string(i) : std::string("lost and found"));
    const Seen was = In(before, boxes[i]), now = In(after, boxes[i]), then = In(later, boxes[i]);
    if (was.Empty()) {
      // Nothing is left to list into it: it stays empty.
      ++emptied;
      EXPECT_TRUE(now.Empty()) << now.black << " black, " << now.bright << " bright";
      EXPECT_TRUE(then.Empty()) << then.black << " black, " << then.bright << " bright";
      continue;
    }
    ++shown;
    // An item listed stays listed as it was. The one being found at the quit
    // is found after Continue, and its slot, with every item of the level
    // listed by then, is left empty, as it would have been had the game
    // gone on.
    if (c.tapAtQuit && then.Empty()) {
      ++foundAfter;
      continue;
    }
    EXPECT_LT(Changed(before, after, boxes[i]), 0.02);
    EXPECT_LT(Changed(before, later, boxes[i]), 0.02);
  }
  EXPECT_EQ(foundAfter, c.tapAtQuit ? 1 : 0);
  EXPECT_GT(emptied, 0);
  EXPECT_GT(shown, 0);
  // The count as it was; the item being found counts once its entry has
  // left (which a slow machine may have reached already).
  if (c.tapAtQuit) {
    EXPECT_GT(Changed(before, later, c.count), 0.02) << "the item being found is not counted";
    EXPECT_TRUE(Changed(before, after, c.count) < 0.02 || Changed(after, later, c.count) < 0.02);
  } else {
    EXPECT_LT(Changed(before, after, c.count), 0.02);
  }

  // The rest was found: the level ended and the game went on after it.
  EXPECT_EQ(UserValue("currlev"), c.next) << Work("user0.txt");
  EXPECT_EQ(log.find("has not been activated for collection"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR(krIPickListEntryGui"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR(krCSilhouettePickListEntryGui"), std::string::npos) << log;
}

// A level continued whose shots show what a player sees: a failed run keeps
// them, with the log and the players' files, for a person to look at.
struct ContinuedScreens : PlayedLevel {
  void TearDown() override {
    if (HasFailure()) {
      const fs::path kept = fs::path(VKT_BINARY_DIR) / "test-output" / "continued_level" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::error_code ignored;
      fs::remove_all(kept, ignored);
      fs::create_directories(kept, ignored);
      for (const auto& entry : fs::directory_iterator(work.path, ignored))
        if (entry.path().extension() == ".png" || entry.path().extension() == ".txt")
          fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing, ignored);
    }
    PlayedLevel::TearDown();
  }
};

// The portraits' count line, below the pictures (GameGuiDifferencesText at
// (32, 344), 700 x 40), in light text on the dark panel.
constexpr Box kDifferencesLine{{544, 728}, {700, 40}};

// The portraits left with two of their four differences marked, through the
// pause menu's Main menu and Quit, and continued: the count line says what is
// left, as it did at the quit; the third difference takes one off it and the
// fourth empties it.
TEST_F(ContinuedScreens, ThePortraitsCountTheDifferencesLeftAfterContinue) {
  SavedGameAt("dif_portraits");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("none");
  s.Tap(ItemAt("dif_portraits", "DIF-diff1a.png")).Settle(1000).Snapshot("one");
  s.Tap(ItemAt("dif_portraits", "DIF-diff2b.png")).Settle(1000).Snapshot("before");
  s.Tap(Of(whole_game::kHudMenu)).Wait(800).Tap(Of(whole_game::kPauseQuit)).Wait(3000).Tap(Of(whole_game::kMenuQuit));
  Play(s.Close());
  ASSERT_NE(UserValue("levdat:dif_portraits"), "absent") << Work("user0.txt");

  s = PlayScript();
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("after");
  s.Tap(ItemAt("dif_portraits", "DIF-diff3a.png")).Settle(1000).Snapshot("third");
  s.TapSnapshot(ItemAt("dif_portraits", "DIF-diff4b.png"), "fourth");
  Play(s.Close());

  const vkt::test::PngImage none = Shot("none"), one = Shot("one"), before = Shot("before"), after = Shot("after"),
                            third = Shot("third"), fourth = Shot("fourth");
  // The pixels of the line that differ between two shots: a text drawn
  // again alike changes none, another number a few dozen.
  auto changed = [](const vkt::test::PngImage& a, const vkt::test::PngImage& b) {
    return Changed(a, b, kDifferencesLine) * kDifferencesLine.size.x * kDifferencesLine.size.y;
  };
  // Each find changed the line before the quit: "Find 4", "Find 3", "Find 2".
  EXPECT_GT(changed(none, one), 10);
  EXPECT_GT(changed(one, before), 10);
  // Continued, it reads as it did at the quit; one more find makes it read
  // otherwise again (one left), and the last leaves it empty.
  EXPECT_LT(changed(before, after), 3);
  EXPECT_GT(changed(after, third), 10);
  EXPECT_GT(In(third, kDifferencesLine).bright, 100);
  EXPECT_LT(In(fourth, kDifferencesLine).bright, 20);
}

// The round score's Replay (roundScoreReplayButton at (-110, 150)), and the
// gold of its button left of its word.
constexpr At kRoundScoreReplay{402, 534};
constexpr uint32_t kDialogButtonGold = 0x846129;

// The portraits' pictures as a level whose name marks no puzzle, so that its
// round score offers Replay: all four differences marked, the level played
// again from its round score, and the count line reads as it did at the
// start ("Find 4"); the next difference takes one off it.
TEST_F(ContinuedScreens, ADifferencesLevelPlayedAgainFromItsRoundScoreCountsFromTheStart) {
  fs::copy(data.path / "scenes" / "dif_portraits", data.path / "scenes" / "portraits");
  fs::rename(data.path / "scenes" / "portraits" / "dif_portraits.txt",
             data.path / "scenes" / "portraits" / "portraits.txt");
  SavedGameAt("portraits");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("start");
  for (const char* difference : {"DIF-diff1a.png", "DIF-diff2b.png", "DIF-diff3a.png", "DIF-diff4b.png"})
    s.Tap(ItemAt("dif_portraits", difference)).Settle(1000);
  // "Well done" shows for 3 s before the round score.
  s.Settle(8000).Snapshot("score").Tap(kRoundScoreReplay).Settle(2500).Snapshot("replayed");
  s.Tap(ItemAt("dif_portraits", "DIF-diff2a.png")).Settle(1000).Snapshot("again");
  Play(s.Close());

  const vkt::test::PngImage start = Shot("start"), score = Shot("score"), replayed = Shot("replayed"),
                            again = Shot("again");
  auto changed = [](const vkt::test::PngImage& a, const vkt::test::PngImage& b) {
    return Changed(a, b, kDifferencesLine) * kDifferencesLine.size.x * kDifferencesLine.size.y;
  };
  // The round score offered Replay (a point of its button left of its word),
  // and the level was played again: its count line is back.
  const At replay{kRoundScoreReplay.x - 67, kRoundScoreReplay.y};
  ASSERT_TRUE(NearRgb(Rgb(score, replay), kDialogButtonGold)) << std::hex << Rgb(score, replay);
  EXPECT_GT(In(start, kDifferencesLine).bright, 100);
  EXPECT_LT(changed(start, replayed), 3) << "the count line does not start again";
  EXPECT_GT(changed(replayed, again), 10) << "a difference found does not count";
  EXPECT_GT(In(again, kDifferencesLine).bright, 100);
}

// The attic's opening conversation, its line (conversationText at (60, -30)
// on the panel at (0, 240), 520 x 100), and the tutorial's step text
// (tutorialDialogueTextBox at (40, -236), 480 x 90); both texts are drawn in
// f0f0ff.
constexpr Box kConversationLine{{572, 594}, {520, 100}};
constexpr Box kStepText{{552, 148}, {480, 90}};

int TextPixels(const vkt::test::PngImage& shot, const Box& box) {
  int text = 0;
  for (int y = box.centre.y - box.size.y / 2; y < box.centre.y + box.size.y / 2; ++y)
    for (int x = box.centre.x - box.size.x / 2; x < box.centre.x + box.size.x / 2; ++x)
      if (NearRgb(Rgb(shot, {x, y}), 0xf0f0ff)) ++text;
  return text;
}

// A casual player's first visit of the attic, left with Escape at the
// opening conversation's first line and continued: the conversation begins
// again at that line, its three lines are read, and then the tutorial's
// first step shows its text.
TEST_F(ContinuedScreens, AnOpeningConversationLeftUnreadIsShownAgainAndTheStepsKeepTheirText) {
  SavedGameAt("attic");
  std::ofstream(work.path / "user0.txt", std::ios::binary)
      << "casual = \"1\",\r\ncheat = \"0\",\r\ncurrlev = \"attic\",\r\n";
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("line1").Wait(500).Line("key-down escape").Frames(3).Line("key-up escape");
  Play(s.Close());
  ASSERT_NE(UserValue("levdat:attic"), "absent") << Work("user0.txt");

  s = PlayScript();
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("again").Tap(kAtticConversation).Wait(600).Snapshot("line2");
  s.Tap(kAtticConversation).Wait(600).Tap(kAtticConversation).Settle(1500).Snapshot("step");
  Play(s.Close());

  const vkt::test::PngImage line1 = Shot("line1"), again = Shot("again"), line2 = Shot("line2"), step = Shot("step");
  auto changed = [](const vkt::test::PngImage& a, const vkt::test::PngImage& b, const Box& box) {
    return Changed(a, b, box) * box.size.x * box.size.y;
  };
  EXPECT_GT(TextPixels(line1, kConversationLine), 100);
  EXPECT_LT(changed(line1, again, kConversationLine), 3) << "the first line is not shown again";
  EXPECT_GT(changed(again, line2, kConversationLine), 100) << "the second line does not follow";
  // While the conversation is read the step waits out of sight; then its
  // text shows.
  EXPECT_LT(TextPixels(line1, kStepText), 20);
  EXPECT_LT(TextPixels(again, kStepText), 20);
  EXPECT_GT(TextPixels(step, kStepText), 150) << "the step shows no text";
}

INSTANTIATE_TEST_SUITE_P(Levels, ContinuedLevel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ContinuedCase>& info) { return info.param.name; });

}  // namespace

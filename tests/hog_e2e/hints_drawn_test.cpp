// The hint as a player sees it, in the game module driven by the host's input
// script: the free hint and a bought one in the attic, a bought one in its
// chest's close-up, and the hint on the portraits' differences each draw a
// comet of golden sparkles that ends in loops round the item the log names,
// where the snapshots taken seconds later still show it; so do the bought
// and the free hint in the library after its shelf's close-up has closed. A
// close-up with nothing listed left in it points at nothing under it, and a
// bought hint is spent only where a hint is given; on a puzzle that gives
// none, the free and the bought hint alike tell the player so. Played by the
// probe in the game's own time, the comet rests on its item, sparkling,
// seconds after it arrived, and on the stars a notice of nothing to hint on
// stays down its whole time again when a hint button is pressed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "played_level.h"

using namespace hog_game;

namespace {

constexpr At kChest{412, 494};  // SUB1 at (-100, 110)

// The sparkles are added in gold over whatever lies below: bright red and
// green, whatever the blue.
bool Sparkle(const uint8_t* p) { return p[0] >= 235 && p[1] >= 185; }
// Over a picture as gold as the sparkles (the attic's lamp) a sparkle shows
// as the same pixel made bluer.
bool SparkleOverGold(const uint8_t* shot, const uint8_t* before) { return Sparkle(shot) && shot[2] >= before[2] + 16; }

// Pixels near the item that sparkle in the shot and did not before the hint;
// with `overGold`, also those of a gold picture that a sparkle made bluer.
int SparklesNear(const vkt::test::PngImage& before, const vkt::test::PngImage& shot, At item, bool overGold = false) {
  constexpr int kRadius = 110;
  int count = 0;
  for (int y = std::max(0, item.y - kRadius); y < std::min(kHeight, item.y + kRadius); ++y)
    for (int x = std::max(0, item.x - kRadius); x < std::min(kWidth, item.x + kRadius); ++x) {
      const int dx = x - item.x, dy = y - item.y;
      if (dx * dx + dy * dy > kRadius * kRadius) continue;
      const uint8_t *now = shot.Pixel(x, y), *was = before.Pixel(x, y);
      if (Sparkle(was) ? overGold && SparkleOverGold(now, was) : Sparkle(now)) ++count;
    }
  return count;
}

// The items the log says the hints pointed at, in order ("Hint at X." from
// the pick list, "Hint on X." from a close-up's differences).
std::vector<std::string> HintTargets(const std::string& log) {
  std::vector<std::string> targets;
  for (const std::string& line : LinesOf(log))
    for (const char* words : {") Hint at ", ") Hint on "}) {
      const size_t at = line.find(words);
      if (at == std::string::npos) continue;
      std::string target = line.substr(at + std::string(words).size());
      if (!target.empty() && target.back() == '.') target.pop_back();
      targets.push_back(target);
    }
  return targets;
}

struct HintsDrawn : PlayedLevel {
  static constexpr int kShots = 8;
  // A hint button pressed over the snapshot "<name>-before"; the comet needs
  // about two seconds to reach an item across the screen, then loops round
  // it until the fourth second: the shots fall from then on (a busy machine
  // lags behind the clock) until the hint has gone.
  static void HintShown(PlayScript& s, At button, const std::string& name) {
    s.Snapshot(name + "-before").Tap(button).Wait(2300);
    for (int i = 0; i < kShots; ++i) s.Snapshot(name + std::to_string(i)).Wait(400);
    s.Settle(1000);
  }
  // A hint button pressed a little after the snapshot "<name>-before" (which
  // so cannot show it pressed), the pointer then taken off it: the shots
  // follow while a notice would come down and a comet fly to its item,
  // "<name>-after" once both have gone.
  static void HintPressed(PlayScript& s, At button, const std::string& name) {
    s.Snapshot(name + "-before").Wait(300).Tap(button).Line("pointer-move 512 600");
    for (int i = 0; i < kShots; ++i) s.Wait(300).Snapshot(name + std::to_string(i));
    s.Settle(6000).Snapshot(name + "-after");
  }
  // Whether a shot of the hint shows the notification panel down (at a
  // point of it left of a short text).
  bool Told(const std::string& name) const {
    constexpr At kPanelBesideText{250, 30};
    for (int i = 0; i < kShots; ++i)
      if (NearRgb(Rgb(Shot(name + std::to_string(i)), kPanelBesideText), kNotificationPanel)) return true;
    return false;
  }
  // The most new sparkles round the item in any of the hint's shots.
  int MostSparkles(const std::string& name, At item) const {
    const vkt::test::PngImage before = Shot(name + "-before");
    int most = 0;
    for (int i = 0; i < kShots; ++i) most = std::max(most, SparklesNear(before, Shot(name + std::to_string(i)), item));
    return most;
  }
};

// A comet drawn round the item: hundreds of gold pixels, where nothing
// sparkled before.
constexpr int kShownSparkles = 150;

TEST_F(HintsDrawn, FreeAndBoughtHintsFlyToTheirItemsInTheAtticAndItsCloseUp) {
  SavedGameAt("attic", {"hintcount = \"2\","});
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  s.Wait(1000);
  HintShown(s, kFreeHint, "free");
  HintShown(s, kBoughtHint, "bought");
  s.Tap(kChest).Wait(1000);
  HintShown(s, kBoughtHint, "closeup");
  Play(s.Close());

  const std::vector<std::string> targets = HintTargets(log);
  ASSERT_EQ(targets.size(), 3u) << log;
  // Both bought hints were spent.
  EXPECT_EQ(UserValue("hintcount"), "0") << Work("user0.txt");
  const char* const names[] = {"free", "bought", "closeup"};
  for (size_t hint = 0; hint < targets.size(); ++hint) {
    const At item = ItemAt("attic", targets[hint]);
    EXPECT_GE(MostSparkles(names[hint], item), kShownSparkles) << names[hint] << " hint at " << targets[hint];
  }
  // The close-up's hint pointed into the close-up.
  EXPECT_TRUE(targets[2] == "HDN-pearl.png" || targets[2] == "PCK-ring.png") << targets[2];
}

TEST_F(HintsDrawn, TheHintOnTheDifferencesFliesToOneNotFound) {
  SavedGameAt("dif_portraits");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  HintShown(s, kFreeHint, "difference");
  Play(s.Close());

  const std::vector<std::string> targets = HintTargets(log);
  ASSERT_EQ(targets.size(), 1u) << log;
  EXPECT_EQ(targets[0].rfind("DIF-diff", 0), 0u) << targets[0];
  EXPECT_GE(MostSparkles("difference", ItemAt("dif_portraits", targets[0])), kShownSparkles) << targets[0];
}

// The attic's chest with its pearl found (and the ring, when it was listed):
// only the locket, which no list names, keeps it open. Neither hint
// button points at anything there, least of all at the chest's own button
// under the open close-up: the player is told there is nothing to hint on,
// and the bought hint is kept.
TEST_F(HintsDrawn, AHintInAnOpenCloseUpWithNothingListedLeftPointsAtNothingUnderIt) {
  constexpr At kRing{392, 404}, kPearl{652, 354};
  constexpr At kInCloseUp{600, 250};  // inside the close-up's picture, clear of its items
  SavedGameAt("attic", {"hintcount = \"2\","});
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  // The ring is found only while listed, and the pearl's place on the list
  // may go to it: it is tapped again after the pearl.
  s.Wait(1000).Snapshot("attic").Tap(kChest).Wait(1000).Tap(kRing).Tap(kPearl).Settle(3000).Tap(kRing).Settle(3000);
  HintPressed(s, kFreeHint, "free");
  HintPressed(s, kBoughtHint, "bought");
  Play(s.Close());

  EXPECT_EQ(HintTargets(log), std::vector<std::string>{}) << log;
  EXPECT_EQ(UserValue("hintcount"), "2") << Work("user0.txt");
  for (const std::string name : {"free", "bought"}) {
    // The close-up still lies over the attic.
    EXPECT_FALSE(NearRgb(Rgb(Shot(name + "-after"), kInCloseUp), Rgb(Shot("attic"), kInCloseUp))) << name;
    EXPECT_LT(MostSparkles(name, kChest), kShownSparkles / 3) << name;
    EXPECT_TRUE(Told(name)) << name << ": no notice of nothing to hint on";
  }
}

// The library as a tester played it: the shelf's close-up opened, the ghost
// lit there, the bought hint pressed there, where nothing listed lies (the
// player is told so, and keeps the hint), then the atlas found, which closes
// the shelf. Back on the library each bought hint, and the free one, flies
// to the item the log names (or to the books that open the close-up holding
// it), where the shots show its sparkles; the three bought ones are spent.
TEST_F(HintsDrawn, InTheLibraryAfterItsShelfEachHintIsSeenAtItsItemAndOnlyTheShownAreSpent) {
  constexpr At kGhost{176, 708};
  SavedGameAt("library", {"hintcount = \"3\","});
  const At books = ItemAt("library", "SUB1.png"), atlas = ItemAt("library", "HOT-atlas.png");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500);
  s.Tap(books).Settle(600).Tap(kGhost).Settle(600);
  HintPressed(s, kBoughtHint, "shelf");
  s.Tap(atlas).Settle(2600);
  const char* const names[] = {"first", "second", "third", "free"};
  for (const char* name : names) HintShown(s, std::string(name) == "free" ? kFreeHint : kBoughtHint, name);
  Play(s.Close());

  // Pressed in the shelf, the hint told the player there was nothing to
  // hint on there.
  EXPECT_TRUE(Told("shelf"));
  const std::vector<std::string> targets = HintTargets(log);
  ASSERT_EQ(targets.size(), 4u) << log;
  EXPECT_EQ(UserValue("hintcount"), "0") << Work("user0.txt");
  for (size_t hint = 0; hint < targets.size(); ++hint)
    EXPECT_GE(MostSparkles(names[hint], ItemAt("library", targets[hint])), kShownSparkles)
        << names[hint] << " hint at " << targets[hint];
}

// The hint buttons on each puzzle level. The top bar's bought hint is spent
// where it gives a hint (a difference of the portraits), kept where no
// puzzle gives one: the count on the button and in the saved profile tell.
// Where nothing is hinted, the bought and the free hint alike tell the
// player so; the free one leaves the bought count alone.
struct PuzzleHintCase {
  const char* level;
  const char* left;
  At button = kBoughtHint;
};

struct PuzzleHint : HintsDrawn, ::testing::WithParamInterface<PuzzleHintCase> {
  // The count's pixels on the button (its text at (12, 16) from the button, 40 x 28).
  int CountPixelsChanged(const std::string& a, const std::string& b) const {
    const vkt::test::PngImage one = Shot(a), two = Shot(b);
    int changed = 0;
    for (int y = kBoughtHint.y + 2; y < kBoughtHint.y + 30; ++y)
      for (int x = kBoughtHint.x - 8; x < kBoughtHint.x + 32; ++x)
        if (!NearRgb(Rgb(one, {x, y}), Rgb(two, {x, y}))) ++changed;
    return changed;
  }
};

TEST_P(PuzzleHint, IsSpentOnlyForAHintGivenAndOtherwiseTellsThePlayer) {
  const PuzzleHintCase& c = GetParam();
  SavedGameAt(c.level, {"hintcount = \"3\","});
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(3000);
  HintPressed(s, c.button, "pressed");
  Play(s.Close());

  EXPECT_EQ(UserValue("hintcount"), c.left) << Work("user0.txt");
  const bool spent = std::string(c.left) != "3";
  EXPECT_EQ(HintTargets(log).size(), spent ? 1u : 0u) << log;
  // Where none was given the player is told so.
  EXPECT_EQ(Told("pressed"), !spent);
  const int changed = CountPixelsChanged("pressed-before", "pressed-after");
  if (spent) EXPECT_GT(changed, 10) << "the count on the button did not change";
  else EXPECT_EQ(changed, 0) << "the count on the button changed";
}

// The comet comes to rest on its item and sparkles there long enough to be
// seen, then goes: the probe plays the level, and every quarter second of
// the game's time notes the game's clock and where the comet is and, every
// half second, reads the frame back. The game steps by the clock, a frame at
// a time, so on a busy machine a quarter second may take a longer step: the
// checks go by the game's clock at each step, not by the count of steps.
// The free hint in the attic and on the portraits' differences, the bought
// one in the library.
struct HintRestCase {
  const char* level;
  At button;
};

struct HintRest : GameFolderRun, ::testing::WithParamInterface<HintRestCase> {
  static constexpr int kSteps = 40;  // ten seconds at least
  static std::string Script(const HintRestCase& c) {
    const std::string at = std::to_string(c.button.x) + " " + std::to_string(c.button.y);
    std::string script = "profile create ann\ndestroy splashScreen\nset user hintCount 1\nseed 7\nscene " +
                         std::string(c.level) + "\nawaitbuilt " + c.level + "\nwait ms 1500\n";
    // The attic's opening conversation, its three lines clicked through.
    if (std::string(c.level) == "attic")
      for (int line = 0; line < 3; ++line) script += "pointer down 812 684\npointer up 812 684\nwait frames 3\n";
    script += "wait ms 500\nread before.rgba\npointer down " + at + "\nwait frames 1\npointer up " + at + "\n";
    for (int step = 0; step < kSteps; ++step) {
      script += "wait ms 250\ndump clock\ndump transform HintEffect\n";
      if (step % 2 == 1) script += "read step" + std::to_string(step) + ".rgba\n";
    }
    return script + "quit\n";
  }
  // At each step the game's clock and the comet's place (its entity's
  // position in the picture), none once it has gone.
  struct Step {
    long ms = -1;
    std::string place;
  };
  std::vector<Step> Steps() const {
    std::vector<Step> steps;
    for (const std::string& line : LinesOf(dump)) {
      if (line.rfind("clock ", 0) == 0) steps.push_back({std::stol(line.substr(6)), ""});
      const std::string word = "transform HintEffect ";
      if (!steps.empty() && line.rfind(word, 0) == 0) {
        std::istringstream in(line.substr(word.size()));
        int scaleX, scaleY, x, y;
        in >> scaleX >> scaleY >> x >> y;
        steps.back().place = std::to_string(x) + "," + std::to_string(y);
      }
    }
    return steps;
  }
  // A frame read back, turned upright.
  vkt::test::PngImage Upright(const std::string& name) const {
    const Frame frame = Read(name);
    vkt::test::PngImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.resize(frame.bytes.size());
    const size_t row = size_t(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(image.rgba.data() + y * row, frame.bytes.data() + (kHeight - 1 - y) * row, row);
    return image;
  }
};

TEST_P(HintRest, TheCometSparklesOnItsItemSecondsAfterItArrives) {
  const HintRestCase& c = GetParam();
  const ProgramResult r = Run(Script(c));
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> targets = HintTargets(log);
  ASSERT_EQ(targets.size(), 1u) << log;
  const At item = PlayedLevel::ItemAt(c.level, targets[0]);
  const std::string rest = std::to_string(item.x - kWidth / 2) + "," + std::to_string(item.y - kHeight / 2);
  const std::vector<Step> steps = Steps();
  ASSERT_EQ(steps.size(), size_t(kSteps)) << dump;
  size_t arrived = 0;
  while (arrived < steps.size() && steps[arrived].place != rest) ++arrived;
  ASSERT_LT(arrived, steps.size()) << "the comet never came to rest on " << targets[0] << " at " << rest << "\n" << dump;
  const long arrivedMs = steps[arrived].ms;

  const vkt::test::PngImage before = Upright("before.rgba");
  // From its arrival the comet sparkles on the item for two and a half
  // seconds of the game's time at least (over the item itself as well, as
  // the item may be gold)...
  int shots = 0;
  for (size_t step = arrived | 1; step < steps.size() && steps[step].ms - arrivedMs <= 2500; step += 2, ++shots)
    EXPECT_GE(SparklesNear(before, Upright("step" + std::to_string(step) + ".rgba"), item, true), kShownSparkles)
        << targets[0] << ", " << steps[step].ms - arrivedMs << " ms after the comet arrived";
  EXPECT_GE(shots, 2) << dump;
  // ... and is gone five seconds after.
  ASSERT_GE(steps.back().ms - arrivedMs, 5000) << dump;
  EXPECT_EQ(steps.back().place, "") << "the hint stays for good";
  EXPECT_LT(SparklesNear(before, Upright("step" + std::to_string(kSteps - 1) + ".rgba"), item), kShownSparkles / 10);
}

// On the stars no hint is given, and the player is told so each time a
// hint button is pressed: pressed again while the notice is still down, it
// stays down for its whole time again. The probe plays the stars by the
// game's own clock: the second press comes 2.5 s after the first, and the
// frame read 1.5 s after that, when the first notice alone would have gone
// up again, still shows the panel with its text.
struct PressedAgain {
  const char* name;
  At first, second;
};

struct NoticeAgain : GameFolderRun, ::testing::WithParamInterface<PressedAgain> {
  static std::string Press(At at) {
    const std::string xy = std::to_string(at.x) + " " + std::to_string(at.y);
    return "pointer move " + xy + "\nwait frames 1\npointer down " + xy + "\nwait frames 1\npointer up " + xy +
           "\npointer move 512 600\n";
  }
  // Pixels of the notice's text band, bright in `shot` and not in `before`.
  static int NewBrightText(const Frame& before, const Frame& shot) {
    int count = 0;
    for (int y = 12; y < 52; ++y)
      for (int x = 312; x < 712; ++x) {
        auto bright = [](uint32_t rgba) { return (rgba >> 24) > 0xd0 && ((rgba >> 16) & 0xff) > 0xd0; };
        if (bright(shot.At(x, y)) && !bright(before.At(x, y))) ++count;
      }
    return count;
  }
};

TEST_P(NoticeAgain, PressedAgainWhileTheNoticeIsDownItStaysItsWholeTime) {
  const PressedAgain& c = GetParam();
  const ProgramResult r = Run("profile create ann\ndestroy splashScreen\nset user hintCount 3\nscene jtd_stars\n"
                              "awaitbuilt jtd_stars\nawaitclear\nwait ms 500\nread before.rgba\n" +
                              Press(c.first) + "wait ms 1000\nread first.rgba\nwait ms 1500\n" + Press(c.second) +
                              "wait ms 1500\nread after.rgba\ndump notifications\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const Frame before = Read("before.rgba"), first = Read("first.rgba"), after = Read("after.rgba");
  // A point of the panel left of its text: the top bar before, the panel
  // after the first press and still after the second.
  constexpr At kPanel{250, 30};
  const auto rgb = [](const Frame& frame, At at) { return frame.At(at.x, at.y) >> 8; };
  EXPECT_FALSE(NearRgb(rgb(before, kPanel), kNotificationPanel)) << std::hex << rgb(before, kPanel);
  EXPECT_TRUE(NearRgb(rgb(first, kPanel), kNotificationPanel)) << std::hex << rgb(first, kPanel);
  EXPECT_GT(NewBrightText(before, first), 100);
  EXPECT_TRUE(NearRgb(rgb(after, kPanel), kNotificationPanel)) << "the notice went up: " << std::hex << rgb(after, kPanel);
  EXPECT_GT(NewBrightText(before, after), 100);
  EXPECT_EQ(Dumped(dump, "notification"), std::vector<std::string>{"Nothing to hint on here."}) << dump;
}

INSTANTIATE_TEST_SUITE_P(Stars, NoticeAgain,
                         ::testing::Values(PressedAgain{"FreeTwice", kFreeHint, kFreeHint},
                                           PressedAgain{"BoughtTwice", kBoughtHint, kBoughtHint},
                                           PressedAgain{"FreeThenBought", kFreeHint, kBoughtHint}),
                         [](const ::testing::TestParamInfo<PressedAgain>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Levels, HintRest,
                         ::testing::Values(HintRestCase{"attic", kFreeHint}, HintRestCase{"dif_portraits", kFreeHint},
                                           HintRestCase{"library", kBoughtHint}),
                         [](const ::testing::TestParamInfo<HintRestCase>& info) { return std::string(info.param.level); });

INSTANTIATE_TEST_SUITE_P(EachPuzzle, PuzzleHint,
                         ::testing::Values(PuzzleHintCase{"jtd_stars", "3"}, PuzzleHintCase{"rot_gears", "3"},
                                           PuzzleHintCase{"flp_window", "3"}, PuzzleHintCase{"sld_tiles", "3"},
                                           PuzzleHintCase{"jig_harbour", "3"}, PuzzleHintCase{"prs_cards", "3"},
                                           PuzzleHintCase{"dif_portraits", "2"}),
                         [](const ::testing::TestParamInfo<PuzzleHintCase>& info) { return std::string(info.param.level); });

// The free hint where no puzzle gives one (on the portraits it flies to a
// difference, as TheHintOnTheDifferencesFliesToOneNotFound shows).
INSTANTIATE_TEST_SUITE_P(EachPuzzleFree, PuzzleHint,
                         ::testing::Values(PuzzleHintCase{"jtd_stars", "3", kFreeHint},
                                           PuzzleHintCase{"rot_gears", "3", kFreeHint},
                                           PuzzleHintCase{"flp_window", "3", kFreeHint},
                                           PuzzleHintCase{"sld_tiles", "3", kFreeHint},
                                           PuzzleHintCase{"jig_harbour", "3", kFreeHint},
                                           PuzzleHintCase{"prs_cards", "3", kFreeHint}),
                         [](const ::testing::TestParamInfo<PuzzleHintCase>& info) { return std::string(info.param.level); });

}  // namespace

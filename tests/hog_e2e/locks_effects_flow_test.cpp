// Collection effects, locks, keys and the instant-inventory cellar of the
// generated game folder, played in the real host by the probe module: items
// activated by the level, its pick lists or the probe as a pick-list entry
// would, taps and drags as pointer messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// "heard <name> <ms>[ <said>]" lines of the dump, as {ms, said}.
struct Heard {
  int ms;
  std::string said;
};
std::vector<Heard> HeardOf(const std::string& dump, const std::string& name) {
  std::vector<Heard> heard;
  for (const std::string& rest : Dumped(dump, "heard " + name)) {
    const size_t blank = rest.find(' ');
    heard.push_back({std::stoi(rest.substr(0, blank)), blank == std::string::npos ? "" : rest.substr(blank + 1)});
  }
  return heard;
}

// The attic's items (window points of their opaque middles).
constexpr int kLampX = 212, kLampY = 368;
constexpr int kFeatherX = 632, kFeatherY = 344;
constexpr int kOwlX = 912, kOwlY = 562;
constexpr int kClockX = 662, kClockY = 174;

struct LocksAndEffects : GameFolderRun {};

// Frames read while the clock's animation plays (150 ms a frame).
constexpr int kClockReads = 6;
std::string ClockReads() {
  std::string script;
  for (int i = 0; i < kClockReads; ++i) script += "wait ms 50\nread clock" + std::to_string(i) + ".rgba\n";
  return script;
}

TEST_F(LocksAndEffects, AtticItemsCollectThroughTheirEffectsAndScores) {
  // The probe listens after the level is built, so it hears the effects'
  // ends before the items do (they stop the delivery). The lamp and the
  // clock are activated right after the level's build, before the HUD's list
  // fills its first slot (100 ms on), so no entry lists them.
  ProgramResult r = Run("profile create alice\ndestroy splashScreen\nscene attic\nawaitbuilt attic\n"
                        "activate REQ-lamp.png\nactivate PCK-clock.png\nwait ms 1200\n"
                        // The opening conversation's three lines, clicked through.
                        "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
                        "listen CollectionEffectComplete\n"
                        "listen scoreCollectionEffectComplete\nlisten CollectableEntityCollected\n" +
                        Tap(kLampX, kLampY) + "dump tree HogLevel\nwait ms 2300\n" +
                        // The feather and the owl wait on the HUD's bonus lists.
                        Tap(kFeatherX, kFeatherY) + "dump tree HogLevel\nwait ms 2300\n" +
                        Tap(kOwlX, kOwlY) + "wait ms 2300\n" +
                        Tap(kClockX, kClockY) + "dump tree HogLevel\n" + ClockReads() +
                        "wait ms 2300\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::string tree = dump;

  // The lamp: the fade beside it and the two flights, three effects.
  const std::vector<Heard> collected = HeardOf(dump, "CollectableEntityCollected");
  ASSERT_EQ(collected.size(), 4u) << dump;
  EXPECT_EQ(collected[0].said, "REQ-lamp.png");
  EXPECT_EQ(collected[1].said, "BNS-feather.png");
  EXPECT_EQ(collected[2].said, "BSL-owl.png");
  EXPECT_EQ(collected[3].said, "PCK-clock.png");
  const std::vector<Heard> ends = HeardOf(dump, "CollectionEffectComplete");
  const std::vector<Heard> scores = HeardOf(dump, "scoreCollectionEffectComplete");
  ASSERT_EQ(scores.size(), 4u) << dump;
  EXPECT_EQ(scores[0].said, "10");
  EXPECT_EQ(scores[1].said, "20");
  EXPECT_EQ(scores[2].said, "50");
  EXPECT_EQ(scores[3].said, "10");
  // Each item's effect ends come before its score, and the item is
  // collected two seconds after its tap at the soonest.
  int lampEnds = 0, lastLampEnd = 0;
  for (const Heard& end : ends)
    if (end.said == "REQ-lamp.png") {
      ++lampEnds;
      lastLampEnd = end.ms;
    }
  EXPECT_EQ(lampEnds, 3) << dump;
  EXPECT_LE(lastLampEnd, scores[0].ms);
  // The lamp's trail with no entry ended at its first update, the others
  // two seconds on.
  EXPECT_GE(collected[0].ms - ends[0].ms, 1900) << dump;
  // No entry of the HUD's pick list shows the lamp, nor had the list
  // activated an item before the run did.
  EXPECT_NE(log.find("Failed to find an entry for Lamp."), std::string::npos) << log;
  EXPECT_EQ(log.find("Already activated."), std::string::npos) << log;
  // The clock plays its own animation instead of the fade.
  EXPECT_EQ(Occurrences(log, "Cannot use looping animations"), 0);
  // Soon after a tap: the effect where the item was and the score trail
  // (the lamp's trail, with no entry to fly to, has ended already); the
  // feather spins towards the recycle list as well.
  EXPECT_EQ(Occurrences(tree, "REQ-lamp.pngCollectionEffect"), 2) << tree;
  EXPECT_EQ(Occurrences(tree, "BNS-feather.pngCollectionEffect"), 3) << tree;
  EXPECT_EQ(Occurrences(tree, "PCK-clock.pngCollectionEffect"), 2) << tree;
  // The clock's animation shows a frame without the upright hand, which
  // the clock (and so a fading copy of it) always has.
  bool turned = false;
  for (int i = 0; i < kClockReads; ++i)
    turned = turned || Near(Read("clock" + std::to_string(i) + ".rgba").At(kClockX, kClockY - 18), 0xfff8e8ff);
  EXPECT_TRUE(turned);
  EXPECT_EQ(Occurrences(log, "ERROR(krCCollection"), 0) << log;
}

// Four items tapped on four frames running: their fades, flights and score
// trails all run at once, begin and end within frames of each other, and
// every one of them still ends, scores and collects its item (the
// sanitizer builds check the memory of it).
TEST_F(LocksAndEffects, ItemsTappedBackToBackAllCollectWhileTheirEffectsOverlap) {
  ProgramResult r = Run("profile create alice\ndestroy splashScreen\nscene attic\nawaitbuilt attic\n"
                        "activate REQ-lamp.png\nactivate PCK-clock.png\nwait ms 1200\n"
                        "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
                        "activate BNS-feather.png\nactivate BSL-owl.png\n"
                        "listen scoreCollectionEffectComplete\nlisten CollectableEntityCollected\n" +
                        Tap(kLampX, kLampY) + Tap(kFeatherX, kFeatherY) + Tap(kOwlX, kOwlY) + Tap(kClockX, kClockY) +
                        "wait ms 3000\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  std::vector<std::string> collected;
  for (const Heard& heard : HeardOf(dump, "CollectableEntityCollected")) collected.push_back(heard.said);
  EXPECT_EQ(collected, (std::vector<std::string>{"REQ-lamp.png", "BNS-feather.png", "BSL-owl.png", "PCK-clock.png"}))
      << dump;
  std::vector<std::string> scores;
  for (const Heard& heard : HeardOf(dump, "scoreCollectionEffectComplete")) scores.push_back(heard.said);
  EXPECT_EQ(scores, (std::vector<std::string>{"10", "20", "50", "10"})) << dump;
  EXPECT_EQ(Occurrences(log, "ERROR(krCCollection"), 0) << log;
}

// The library's crate (hammer and nail) and box (a key, the task open_box).
constexpr int kCrateX = 262, kCrateY = 564;
constexpr int kBoxX = 812, kBoxY = 584;
constexpr int kHammerX = 120, kHammerY = 424;
constexpr int kNailX = 491, kNailY = 364;
constexpr int kKeyX = 912, kKeyY = 364;  // the ring's hole; gold 10 to the right
constexpr int kFloorX = 600, kFloorY = 560;
constexpr uint32_t kHammerHead = 0x707880ff, kKeyGold = 0xe0c060ff;

TEST_F(LocksAndEffects, LibraryKeysOpenTheCrateAndTheBoxCompletesItsTask) {
  ProgramResult r = Run(
      "profile create alice\ndestroy splashScreen\nscene library\nwait ms 1200\nlisten TaskComplete\nlisten tutorialButtonPressed\n"
      "listen CollectableEntityCollected\n" +
      Tap(kCrateX, kCrateY) + "dump notifications\n" + Drag(kHammerX, kHammerY, kFloorX, kFloorY) +
      "read floor.rgba\n" + Drag(kHammerX, kHammerY, kCrateX, kCrateY) + "read used.rgba\n" + Tap(kCrateX, kCrateY) +
      "dump notifications\n" + Drag(kNailX, kNailY, kCrateX, kCrateY) + Drag(kKeyX, kKeyY, kBoxX, kBoxY) +
      "wait ms 4500\nmessage hog replayLevel\nwait frames 3\nread reset.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;

  // The hint follows the keys still missing (the first still shows).
  const std::vector<std::string> notes = Dumped(dump, "notification");
  ASSERT_EQ(notes.size(), 3u) << dump;
  EXPECT_EQ(notes[0], "The crate is nailed shut: a hammer and a nail would open it.");
  EXPECT_EQ(notes[2], "Now a nail for the crate.");
  // On the floor the hammer came back; on the crate it was used up.
  EXPECT_TRUE(Near(Read("floor.rgba").At(kHammerX, kHammerY), kHammerHead)) << std::hex << Read("floor.rgba").At(kHammerX, kHammerY);
  EXPECT_FALSE(Near(Read("used.rgba").At(kHammerX, kHammerY), kHammerHead));
  const std::vector<Heard> pressed = HeardOf(dump, "tutorialButtonPressed");
  ASSERT_EQ(pressed.size(), 3u) << dump;
  EXPECT_EQ(pressed[0].said, "INS-hammer.png");
  EXPECT_EQ(pressed[1].said, "INS-nail.png");
  EXPECT_EQ(pressed[2].said, "INS-key.png");
  // The crate is collected; the box completes its task instead.
  const std::vector<Heard> task = HeardOf(dump, "TaskComplete");
  ASSERT_EQ(task.size(), 1u) << dump;
  EXPECT_EQ(task[0].said, "open_box");
  std::vector<std::string> collected;
  for (const Heard& heard : HeardOf(dump, "CollectableEntityCollected")) collected.push_back(heard.said);
  EXPECT_EQ(collected, (std::vector<std::string>{"PRE-hammer-nail-crate.png", "TSK-open_box.png"})) << dump;
  // The collected crate stays on show with its marker, which plays.
  EXPECT_EQ(log.find("animation file common/postmarker"), std::string::npos) << log;
  EXPECT_EQ(log.find("No timeline"), std::string::npos) << log;
  // A replay needs every key again: they are all back.
  const Frame reset = Read("reset.rgba");
  EXPECT_TRUE(Near(reset.At(kHammerX, kHammerY), kHammerHead)) << std::hex << reset.At(kHammerX, kHammerY);
  EXPECT_TRUE(Near(reset.At(kKeyX + 10, kKeyY), kKeyGold)) << std::hex << reset.At(kKeyX + 10, kKeyY);
}

// The cellar: a barrel (crowbar, the task open_barrel) and a chest (old key,
// the task open_chest).
constexpr int kCrowbarX = 200, kCrowbarY = 234;
constexpr int kOldKeyX = 792, kOldKeyY = 234;
constexpr int kBarrelX = 262, kBarrelY = 484;
constexpr int kChestX = 762, kChestY = 504;
constexpr int kCobwebX = 512, kCobwebY = 184;

// After the congratulations (4 s) the completed cellar unlocks the game's
// end achievements, whose pop-ups hold the round score back; a tap on its
// Continue (centred on this puzzle level) goes on to the end screen.
const std::string kCellarContinued = "await roundScoreContinueButton shown\nwait frames 3\n" +
                                     Tap(kWidth / 2, kHeight / 2 + 150) + "await endScreenGUI\nwait frames 3\n";

// Whichever lock is opened first, the HUD's list is done only with the
// level: it names both locks' tasks, so it never shows complete while the
// level still waits for a lock. The chest opened first has all the time its
// collection takes before the barrel is opened.
TEST_F(LocksAndEffects, TheCellarEndsWhenBothLocksAreOpenNotBefore) {
  const std::string barrel = Drag(kCrowbarX, kCrowbarY, kBarrelX, kBarrelY);
  const std::string chest = Drag(kOldKeyX, kOldKeyY, kChestX, kChestY);
  const struct {
    const char* name;
    std::string drags;
    std::vector<std::string> collected;
  } cases[] = {
      {"the barrel first", barrel + chest, {"HOT-cobweb.png", "TSK-open_barrel.png", "TSK-open_chest.png"}},
      {"the chest first, the barrel long after", chest + "wait ms 4000\n" + barrel,
       {"HOT-cobweb.png", "TSK-open_chest.png", "TSK-open_barrel.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path)) fs::remove_all(entry.path());
    ProgramResult r = Run(
        "profile create alice\ndestroy splashScreen\nscene ins_cellar\nwait ms 1200\nlisten CompletionRequirementMet\n"
        "listen LevelComplete\nlisten CollectableEntityCollected\n" +
        Tap(kCobwebX, kCobwebY) + "wait ms 2300\n" + c.drags + kCellarContinued + "quit\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
    std::vector<std::string> collected;
    for (const Heard& heard : HeardOf(dump, "CollectableEntityCollected")) collected.push_back(heard.said);
    EXPECT_EQ(collected, c.collected) << dump;
    // Both requirements are met by the last lock only: the level's locks and
    // the HUD's list.
    const std::vector<Heard> met = HeardOf(dump, "CompletionRequirementMet");
    std::vector<std::string> metBy;
    for (const Heard& heard : met) {
      metBy.push_back(heard.said);
      EXPECT_GE(heard.ms, HeardOf(dump, "CollectableEntityCollected").back().ms) << heard.said;
    }
    std::sort(metBy.begin(), metBy.end());
    EXPECT_EQ(metBy, (std::vector<std::string>{"HogLevel", "hogPickList"})) << dump;
    ASSERT_EQ(HeardOf(dump, "LevelComplete").size(), 1u) << dump;
    const std::vector<std::string> built = Dumped(dump, "built");
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.back().rfind("end ", 0), 0u) << dump;
  }
}

// A lock's message stays on the panel its whole time by the game's own
// clock, whatever the player does beside it: a look 1 s after the tap, and one
// 2.7 s after, each find the panel down with the barrel's text while it is
// due to be (3.2 s); 3.7 s on it is gone, or shows the next lock's text.
const char kBarrelText[] = "A crowbar would prise the barrel open.";
struct LockMessageCase {
  const char* name;
  std::string after;  // what the player does right after tapping the barrel
  std::string next;   // the text the panel shows after the barrel's, or ""
};
void PrintTo(const LockMessageCase& c, std::ostream* out) { *out << c.name; }
struct LockMessageStays : GameFolderRun, ::testing::WithParamInterface<LockMessageCase> {};

// The notification panel's colour beside its text, and a point of it there.
constexpr uint32_t kPanelBrown = 0x392c10ff;
constexpr int kPanelX = 420, kPanelY = 30;
constexpr int kPanelDownMs = 3200;

TEST_P(LockMessageStays, OnThePanelItsWholeTime) {
  const LockMessageCase& c = GetParam();
  // Each look: the game's clock, the frame, the panel's text then those waiting.
  const auto look = [](const std::string& name) {
    return "dump clock\nread " + name + ".rgba\ndump notifications\n";
  };
  ProgramResult r = Run("profile create alice\ndestroy splashScreen\nscene ins_cellar\nwait ms 1200\n" + look("before") +
                        Tap(kBarrelX, kBarrelY) + "dump clock\n" + c.after + "wait ms 1000\n" + look("early") +
                        "wait ms 1700\n" + look("late") + "wait ms 1000\n" + look("gone") + "quit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  // The clock of each look and of the tap, with the notes dumped after it.
  const std::vector<std::string> names = {"before", "tap", "early", "late", "gone"};
  std::map<std::string, std::vector<std::string>> notes;
  std::vector<int> clocks;
  for (const std::string& line : LinesOf(dump)) {
    if (line.rfind("clock ", 0) == 0) clocks.push_back(std::stoi(line.substr(6)));
    if (line.rfind("notification ", 0) == 0 && !clocks.empty() && clocks.size() <= names.size())
      notes[names[clocks.size() - 1]].push_back(line.substr(13));
  }
  ASSERT_EQ(clocks.size(), 5u) << dump;
  const int tapped = clocks[1];
  EXPECT_FALSE(Near(Read("before.rgba").At(kPanelX, kPanelY), kPanelBrown));
  EXPECT_TRUE(notes["before"].empty()) << dump;
  const std::vector<std::pair<std::string, int>> looks = {{"early", clocks[2]}, {"late", clocks[3]}};
  for (const auto& [name, at] : looks) {
    // A machine that ran the player's moves slowly may have let the time pass.
    if (at - tapped >= kPanelDownMs - 100) continue;
    EXPECT_TRUE(Near(Read(name + ".rgba").At(kPanelX, kPanelY), kPanelBrown))
        << name << " " << at - tapped << " ms after the tap " << std::hex << Read(name + ".rgba").At(kPanelX, kPanelY);
    ASSERT_FALSE(notes[name].empty()) << name << dump;
    EXPECT_EQ(notes[name][0], kBarrelText) << name;
  }
  EXPECT_GE(clocks[3] - tapped, 2700);
  if (c.next.empty()) {
    EXPECT_TRUE(notes["gone"].empty()) << dump;
    EXPECT_FALSE(Near(Read("gone.rgba").At(kPanelX, kPanelY), kPanelBrown));
  } else {
    ASSERT_FALSE(notes["gone"].empty()) << dump;
    EXPECT_EQ(notes["gone"][0], c.next);
  }
}

INSTANTIATE_TEST_SUITE_P(Cellar, LockMessageStays,
                         ::testing::Values(LockMessageCase{"Tapped", "", ""},
                                           LockMessageCase{"TappedTwice", Tap(kBarrelX, kBarrelY), ""},
                                           LockMessageCase{"CrowbarDroppedOnTheFloor",
                                                           Drag(kCrowbarX, kCrowbarY, 512, 400), ""},
                                           LockMessageCase{"ThenTheChest", Tap(kChestX, kChestY),
                                                           "An old key must fit this chest."}),
                         [](const ::testing::TestParamInfo<LockMessageCase>& info) { return std::string(info.param.name); });

TEST_F(LocksAndEffects, TheCheatKeySkipsTheCellar) {
  ProgramResult r = Run("profile create 4mvhzdk4\ndestroy splashScreen\nscene ins_cellar\nwait ms 1200\nlisten CompletionRequirementMet\n"
                        "listen LevelComplete\nread before.rgba\nchar s\nwait frames 3\nread skipped.rgba\n"
                        // A skipped puzzle's round score never shows and goes on by itself.
                        "await endScreenGUI\nwait frames 3\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const Frame before = Read("before.rgba"), skipped = Read("skipped.rgba");
  // Both keys were there and are gone.
  EXPECT_FALSE(Near(before.At(kOldKeyX, kOldKeyY), skipped.At(kOldKeyX, kOldKeyY)));
  EXPECT_FALSE(Near(before.At(kCrowbarX, kCrowbarY), skipped.At(kCrowbarX, kCrowbarY)));
  // The forced locks open both locks' tasks too, so the HUD's list is done.
  EXPECT_EQ(HeardOf(dump, "CompletionRequirementMet").size(), 2u) << dump;
  EXPECT_EQ(HeardOf(dump, "LevelComplete").size(), 1u) << dump;
  EXPECT_EQ(Dumped(dump, "built").back().rfind("end ", 0), 0u) << dump;
}

}  // namespace

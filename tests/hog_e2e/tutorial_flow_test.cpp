// The guided tutorial of a casual player, played in the real host by the
// probe module on the generated game folder: the attic's door and close-up
// steps, one at a time once its opening conversation is read, the library's
// hammer step (out of sight under the shelf, no mark left once done), a
// reload in the middle of the chain, a player who is not casual, and a
// missing dialogue layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The names said by "heard <message> <ms> <name>" lines.
std::vector<std::string> HeardNames(const std::string& dump, const std::string& message) {
  std::vector<std::string> names;
  for (const std::string& rest : Dumped(dump, "heard " + message)) {
    const size_t blank = rest.find(' ');
    names.push_back(blank == std::string::npos ? "" : rest.substr(blank + 1));
  }
  return names;
}

// Canvas pixels (the canvas centre is 512, 384).
constexpr int kDoorX = 912, kDoorY = 324;    // HOT-door.png at (400, -60)
constexpr int kChestX = 412, kChestY = 494;  // SUB1.png at (-100, 110)
constexpr int kCupX = 732, kCupY = 444;      // PCK-cup.png at (220, 60)
constexpr int kIconX = 264, kIconY = 148;    // the dialogue's icon at (-248, -236)
constexpr int kHammerX = 120, kHammerY = 424;
constexpr int kCrateX = 262, kCrateY = 564;
// A pixel of each step's marker, an arrow by the door and one over the chest.
constexpr int kDoorArrowX = 790, kDoorArrowY = 324, kChestArrowX = 412, kChestArrowY = 428;
// A pixel of the chest's arrow in both frames of its nudge.
constexpr int kChestArrowOnY = 434;
constexpr uint32_t kArrow = 0xf8e070ff;
// The middle of each step's icon: the door's brown, the chest's gold lock.
constexpr uint32_t kDoorIcon = 0x5a3a1aff, kChestIcon = 0xd4a017ff;

const char kDoorText[] = "Tap the door to look behind it.";
const char kChestText[] = "Something glints in the old chest. Tap it for a closer look.";
const char kHammerText[] = "Drag the hammer onto the crate to pull out its nails.";

// A casual player's first visit of a level: its opening conversation closed.
// The step, held while the conversation is on, shows at the first update
// after the conversation has gone.
std::string CasualVisit(const std::string& level) {
  return "profile create-casual cara\ndestroy splashScreen\nscene " + level +
         "\nwait ms 1200\ndestroy conversationGui\nwait frames 3\n";
}

using Tutorial = GameFolderRun;

TEST_F(Tutorial, AtticStepsPointAtTheDoorThenTheChestAndSwallowEveryOtherTap) {
  ProgramResult r = Run(
      CasualVisit("attic") + "listen CollectableEntityCollected\nactivate PCK-cup.png\n"
      "dump gui tutorialDialogueTextBox\ndump shown scenes/attic/TUT-door.xml\nread door.rgba\n" + Tap(kCupX, kCupY) + Tap(kChestX, kChestY) +
      "wait ms 2500\ndump gui tutorialDialogueTextBox\ndump shown SubScene1\n" + Tap(kDoorX, kDoorY) +
      "wait ms 2500\ndump gui tutorialDialogueTextBox\ndump shown scenes/attic/TUT-door.xml\nread chest.rgba\n" + Tap(kChestX, kChestY) +
      "wait ms 600\ndump shown SubScene1\ndump gui tutorialDialogueTextBox\ndump shown TUT-SUB1.png\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;

  const std::vector<std::string> shown = Dumped(dump, "gui tutorialDialogueTextBox");
  ASSERT_EQ(shown.size(), 4u) << dump;
  // The first step: the default dialogue with its text and the door's icon.
  EXPECT_EQ(shown[0].substr(0, 2), "1 ") << shown[0];
  EXPECT_NE(shown[0].find(kDoorText), std::string::npos) << shown[0];
  EXPECT_TRUE(Near(Read("door.rgba").At(kIconX, kIconY), kDoorIcon)) << std::hex << Read("door.rgba").At(kIconX, kIconY) << log;
  // The door's step has its pointer animation (scenes/attic/TUT-door.xml).
  EXPECT_EQ(Dumped(dump, "shown scenes/attic/TUT-door.xml"), (std::vector<std::string>{"1", "0"})) << dump;
  // A tap on the cup (activated, findable) and one on the chest did nothing:
  // the step still points at the door and the close-up stayed shut.
  EXPECT_NE(shown[1].find(kDoorText), std::string::npos) << shown[1];
  const std::vector<std::string> closeUp = Dumped(dump, "shown SubScene1");
  ASSERT_EQ(closeUp.size(), 2u) << dump;
  EXPECT_EQ(closeUp[0], "0");
  // The door's tap collected the door and the step; the chest's step shows.
  const std::vector<std::string> collected = HeardNames(dump, "CollectableEntityCollected");
  EXPECT_EQ(std::count(collected.begin(), collected.end(), "PCK-cup.png"), 0) << dump;
  EXPECT_EQ(std::count(collected.begin(), collected.end(), "HOT-door.png"), 1) << dump;
  EXPECT_EQ(std::count(collected.begin(), collected.end(), "TUT-HOT-door.png"), 1) << dump;
  EXPECT_NE(shown[2].find(kChestText), std::string::npos) << shown[2];
  EXPECT_TRUE(Near(Read("chest.rgba").At(kIconX, kIconY), kChestIcon)) << std::hex << Read("chest.rgba").At(kIconX, kIconY);
  // The chest's tap opened the close-up; the last step done, the dialogue
  // and the step's marker are hidden.
  EXPECT_EQ(closeUp[1], "1");
  EXPECT_EQ(shown[3].substr(0, 2), "0 ") << shown[3];
  EXPECT_EQ(Dumped(dump, "shown TUT-SUB1.png"), std::vector<std::string>{"0"}) << dump;
  EXPECT_EQ(log.find("ERROR(krCTutorial"), std::string::npos) << log;
}

// A new casual player's first seconds in the attic: the opening conversation
// alone, its lines clicked through as a player does; then the door's step,
// its dialogue and its arrow only; then the chest's, with the door's arrow gone.
TEST_F(Tutorial, ANewCasualPlayerReadsTheOpeningConversationFirstThenMeetsOneStepAtATime) {
  const std::string look =
      "dump shown conversationGui\ndump shown tutorialDialogueGui\ndump gui tutorialDialogueTextBox\n";
  const std::string line = "pointer down 812 684\nwait frames 1\npointer up 812 684\nwait ms 400\n";
  ProgramResult r = Run("profile create-casual cara\ndestroy splashScreen\nscene attic\nwait ms 1200\n" + look +
                        "read talk.rgba\n" + line + line + line + "wait ms 600\n" + look + "read door.rgba\n" +
                        Tap(kDoorX, kDoorY) + "wait ms 2500\n" + look + "read chest.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;

  const std::vector<std::string> conversation = Dumped(dump, "shown conversationGui");
  const std::vector<std::string> dialogue = Dumped(dump, "shown tutorialDialogueGui");
  const std::vector<std::string> text = Dumped(dump, "gui tutorialDialogueTextBox");
  ASSERT_EQ(conversation.size(), 3u) << dump;
  ASSERT_EQ(dialogue.size(), 3u) << dump;
  ASSERT_EQ(text.size(), 3u) << dump;
  // What is on the screen at each look: the conversation, the step's
  // dialogue, the door's arrow and the chest's arrow.
  struct Look {
    const char* frame;
    bool conversation, dialogue, doorArrow, chestArrow;
    const char* text;
  };
  const Look looks[] = {
      {"talk.rgba", true, false, false, false, kDoorText},
      {"door.rgba", false, true, true, false, kDoorText},
      {"chest.rgba", false, true, false, true, kChestText},
  };
  for (size_t i = 0; i < 3; ++i) {
    const Look& at = looks[i];
    SCOPED_TRACE(at.frame);
    EXPECT_EQ(conversation[i], at.conversation ? "1" : "0") << dump;
    EXPECT_EQ(dialogue[i], at.dialogue ? "1" : "0") << dump;
    EXPECT_NE(text[i].find(at.text), std::string::npos) << text[i];
    const Frame frame = Read(at.frame);
    EXPECT_EQ(Near(frame.At(kDoorArrowX, kDoorArrowY), kArrow), at.doorArrow)
        << std::hex << frame.At(kDoorArrowX, kDoorArrowY);
    EXPECT_EQ(Near(frame.At(kChestArrowX, kChestArrowOnY), kArrow), at.chestArrow)
        << std::hex << frame.At(kChestArrowX, kChestArrowOnY);
  }
  EXPECT_EQ(log.find("ERROR(krCTutorial"), std::string::npos) << log;
}

TEST_F(Tutorial, AReloadedLevelGoesOnAtTheFirstStepNotDone) {
  ProgramResult r = Run(CasualVisit("attic") + Tap(kDoorX, kDoorY) +
                        "wait ms 2500\nscene library\nwait ms 2500\nscene attic\nwait ms 2500\n"
                        "dump gui tutorialDialogueTextBox\nread reloaded.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> shown = Dumped(dump, "gui tutorialDialogueTextBox");
  ASSERT_EQ(shown.size(), 1u) << dump;
  EXPECT_EQ(shown[0].substr(0, 2), "1 ") << shown[0];
  EXPECT_NE(shown[0].find(kChestText), std::string::npos) << shown[0];
  const uint32_t icon = Read("reloaded.rgba").At(kIconX, kIconY);
  EXPECT_TRUE(Near(icon, kChestIcon)) << std::hex << icon;
  // One dialogue: the one of the first visit's state gave way to the new one.
  EXPECT_EQ(log.find("ERROR(krCTutorial"), std::string::npos) << log;
}

TEST_F(Tutorial, TheLibrarysHammerIsDraggedThroughAndItsUseOnTheCrateEndsTheStep) {
  ProgramResult r = Run(
      "profile create-casual cara\ndestroy splashScreen\nscene library\nwait ms 1200\n"
      "listen tutorialButtonPressed\ndump gui tutorialDialogueTextBox\n"
      // A button's name that is no part of the target's leaves the step.
      "message gui tutorialButtonPressed INS-nail.png\nwait frames 1\ndump gui tutorialDialogueTextBox\n" +
      Drag(kHammerX, kHammerY, kCrateX, kCrateY) + "wait frames 2\ndump gui tutorialDialogueTextBox\n"
      "dump shown TUT-INS-hammer.png\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> shown = Dumped(dump, "gui tutorialDialogueTextBox");
  ASSERT_EQ(shown.size(), 3u) << dump;
  EXPECT_EQ(shown[0].substr(0, 2), "1 ") << shown[0];
  EXPECT_NE(shown[0].find(kHammerText), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1].substr(0, 2), "1 ") << shown[1];
  // The drag reached the key, whose use on the crate named it.
  const std::vector<std::string> pressed = HeardNames(dump, "tutorialButtonPressed");
  ASSERT_EQ(pressed.size(), 2u) << dump;
  EXPECT_EQ(pressed[1], "INS-hammer.png");
  EXPECT_EQ(shown[2].substr(0, 2), "0 ") << shown[2];
  EXPECT_EQ(Dumped(dump, "shown TUT-INS-hammer.png"), std::vector<std::string>{"0"}) << dump;
}

// The hammer's step (its marker at (-420, -12), above the hammer) in a
// library whose found things stay marked: while the full-canvas shelf is
// open nothing of the step is in view, neither the dialogue nor the arrow;
// done, the step leaves no mark where it pointed, nor when the level is
// played again from its round score or built again from its store.
TEST_F(Tutorial, TheHammersStepWaitsUnderTheShelfAndLeavesNoMarkWhereItPointed) {
  constexpr int kStepX = 92, kStepY = 372;
  constexpr int kShelfX = 132, kShelfY = 584;  // SUB1.png at (-380, 200)
  constexpr int kExitX = 960, kExitY = 128;    // the HUD's close-up exit button
  // The dialogue's icon: the hammer's brown handle at its middle.
  constexpr uint32_t kHammerIcon = 0x8a5a2aff;
  const std::string look = "dump shown tutorialDialogueGui\ndump shown scenes/library/TUT-hammer.xml\n";
  ProgramResult r = Run("profile create-casual cara\ndestroy splashScreen\nscene library\nwait ms 1500\n" + look +
                        "read step.rgba\n" + Tap(kShelfX, kShelfY) + "wait ms 800\n" + look + "read shelf.rgba\n" +
                        Tap(kExitX, kExitY) + "wait ms 800\n" + look + "read back.rgba\n" +
                        Drag(kHammerX, kHammerY, kCrateX, kCrateY) + "wait ms 3000\ndump shown tutorialDialogueGui\n"
                        "read done.rgba\nmessage hog LevelComplete\nawait roundScoreGui shown\nwait ms 4000\n"
                        "press roundScoreReplayButton\nwait ms 2500\nread replay.rgba\n"
                        "scene attic\nwait ms 2500\nscene library\nwait ms 2500\nread again.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  // Shown, hidden under the shelf, shown again once it is closed, then done.
  EXPECT_EQ(Dumped(dump, "shown tutorialDialogueGui"), (std::vector<std::string>{"1", "0", "1", "0"})) << dump;
  EXPECT_EQ(Dumped(dump, "shown scenes/library/TUT-hammer.xml"), (std::vector<std::string>{"1", "0", "1"})) << dump;
  struct Look {
    const char* frame;
    bool dialogue;
  };
  for (const Look& at : {Look{"step.rgba", true}, Look{"shelf.rgba", false}, Look{"back.rgba", true}}) {
    const uint32_t icon = Read(at.frame).At(kIconX, kIconY);
    EXPECT_EQ(Near(icon, kHammerIcon), at.dialogue) << at.frame << std::hex << " " << icon;
  }
  // The step's place shows the library as it is: no glowing mark.
  for (const char* frame : {"done.rgba", "replay.rgba", "again.rgba"}) {
    const Frame shot = Read(frame);
    int glowing = 0;
    for (int y = kStepY - 24; y <= kStepY + 24; ++y)
      for (int x = kStepX - 24; x <= kStepX + 24; ++x) {
        const uint32_t p = shot.At(x, y);
        if ((p >> 24) >= 0xe0 && ((p >> 16) & 0xff) >= 0xb0) ++glowing;
      }
    EXPECT_EQ(glowing, 0) << frame << ": a mark where the step pointed";
  }
  EXPECT_EQ(log.find("ERROR(krCTutorial"), std::string::npos) << log;
}

// A player's saved attic whose dialogue was stored out of sight, as a game
// left while the opening conversation held the step did store it: the
// attic built from it shows the door's step with its text, as its arrow.
TEST_F(Tutorial, AStepStoredOutOfSightShowsItsTextWhenTheLevelIsBuiltAgain) {
  ProgramResult r = Run(CasualVisit("attic") + "scene library\nfadeout 500\nawaitbuilt library\nwait ms 500\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  // The dialogue's root block in the stored attic: its header (the name's
  // hash, h * 33 + byte, as eight hexadecimal digits and "{"), then its
  // visible flag, turned to 0.
  uint32_t hash = 0;
  for (const char byte : std::string("dialogueRoot")) hash = hash * 33u + static_cast<uint8_t>(byte);
  char header[16];
  std::snprintf(header, sizeof header, "%08x{", hash);
  std::string user = ReadWholeFile(work.path / "user0.txt");
  const size_t attic = user.find("levdat:attic = \"");
  ASSERT_NE(attic, std::string::npos) << user;
  const size_t root = user.find(header, attic);
  ASSERT_NE(root, std::string::npos) << user;
  ASSERT_EQ(user.compare(root + 9, 2, "1,"), 0) << user.substr(root, 40);
  user[root + 9] = '0';
  std::ofstream(work.path / "user0.txt", std::ios::binary) << user;

  r = Run("destroy splashScreen\nscene attic\nawaitbuilt attic\nwait ms 1500\ndump shown conversationGui\n"
          "dump shown tutorialDialogueGui\ndump gui tutorialDialogueTextBox\ndump shown scenes/attic/TUT-door.xml\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_EQ(Dumped(dump, "shown conversationGui"), std::vector<std::string>{"0"}) << dump;
  EXPECT_EQ(Dumped(dump, "shown tutorialDialogueGui"), std::vector<std::string>{"1"}) << dump;
  const std::vector<std::string> shown = Dumped(dump, "gui tutorialDialogueTextBox");
  ASSERT_EQ(shown.size(), 1u) << dump;
  EXPECT_NE(shown[0].find(kDoorText), std::string::npos) << shown[0];
  EXPECT_EQ(Dumped(dump, "shown scenes/attic/TUT-door.xml"), std::vector<std::string>{"1"}) << dump;
}

TEST_F(Tutorial, APlayerWhoIsNotCasualHasNoSequencerNoStepMarkersAndTapsReachTheScene) {
  // The library and back: the attic built again from its store.
  ProgramResult r = Run("profile create bob\ndestroy splashScreen\nscene attic\nwait ms 1200\n"
                        "destroy conversationGui\nwait frames 2\nlisten CollectableEntityCollected\n"
                        "dump tree HogLevel\ndump shown TUT-HOT-door.png\ndump shown TUT-SUB1.png\nread first.rgba\n" +
                        Tap(kDoorX, kDoorY) + "wait ms 2500\nscene library\nfadeout 500\nawaitbuilt library\n"
                        "wait ms 1200\nscene attic\nfadeout 500\nawaitbuilt attic\nwait ms 1200\n"
                        "dump shown TUT-SUB1.png\nread again.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_NE(dump.find("tree "), std::string::npos) << dump;
  EXPECT_EQ(dump.find("dialogueRoot"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("tutorialDialogueGui"), std::string::npos) << dump;
  EXPECT_EQ(HeardNames(dump, "CollectableEntityCollected"), std::vector<std::string>{"HOT-door.png"}) << dump;
  // Neither step's marker shows: not the arrow by the door, not the one over
  // the chest, on the first visit or the next.
  EXPECT_EQ(Dumped(dump, "shown TUT-HOT-door.png"), std::vector<std::string>{"0"}) << dump;
  EXPECT_EQ(Dumped(dump, "shown TUT-SUB1.png"), (std::vector<std::string>{"0", "0"})) << dump;
  for (const char* frame : {"first.rgba", "again.rgba"}) {
    EXPECT_FALSE(Near(Read(frame).At(kChestArrowX, kChestArrowY), kArrow)) << frame;
    if (std::string(frame) == "first.rgba") {
      EXPECT_FALSE(Near(Read(frame).At(kDoorArrowX, kDoorArrowY), kArrow));
    }
  }
}

TEST_F(Tutorial, AMissingDialogueLayoutIsReportedAndTheStepsStillRun) {
  fs::remove(data.path / "gui" / "tutorialdialogue" / "tutorialdialogue.txt");
  ProgramResult r = Run(CasualVisit("attic") + "listen CollectableEntityCollected\n" + Tap(kDoorX, kDoorY) +
                        "wait ms 2500\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_GE(Occurrences(log, "could not be built"), 1) << log;
  EXPECT_NE(log.find("krCTutorialSequencerComponent::dialogueShow"), std::string::npos) << log;
  const std::vector<std::string> collected = HeardNames(dump, "CollectableEntityCollected");
  EXPECT_EQ(std::count(collected.begin(), collected.end(), "HOT-door.png"), 1) << dump;
  EXPECT_EQ(std::count(collected.begin(), collected.end(), "TUT-HOT-door.png"), 1) << dump;
}

}  // namespace

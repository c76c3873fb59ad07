// The game folder's screens driven by the host's own input script (the
// window's events, as a person's keys and clicks arrive), with the probe
// module only setting the scene and reading what came of it: Escape, the
// back key, ends the game from a level and from the map with their state
// kept; a click whose press and release arrive between the same two frames
// still presses its button.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

struct HostInput : GameFolderRun {
  // The probe's script and the host's input script; the probe waits long
  // after its last step, so a run that ends early was ended by the input.
  ProgramResult RunWith(const std::string& probe, const std::string& input) {
    data.Write("input.txt", input);
    std::ofstream(data.path / "vkt.kcf", std::ios::app) << "InputScript = \"rom://input.txt\"\n";
    return Run(probe + "wait ms 30000\ndump key user CurrLev\nquit\n");
  }
  std::string User() const { return ReadWholeFile(work.path / "user0.txt"); }
};

// A few seconds for the scene to come up, a few frames more, then the key,
// held for a few frames as a person holds it.
const std::string kEscapeLater =
    "1 wait 5000\n2 wait-frames 5\n3 key-down escape\n4 wait-frames 3\n5 key-up escape\n";

TEST_F(HostInput, EscapeInALevelEndsTheGameAndTheLevelKeepsItsState) {
  ProgramResult r = RunWith("profile create Bob\ndestroy splashScreen\nscene attic\nawaitbuilt attic\n", kEscapeLater);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump.find("CurrLev"), std::string::npos) << "the game went on after Escape\n" << dump;
  EXPECT_NE(User().find("levdat:attic = \""), std::string::npos) << User();
}

TEST_F(HostInput, EscapeOnTheMapEndsTheGameAndTheMapKeepsItsState) {
  ProgramResult r =
      RunWith("profile create Bob\ndestroy splashScreen\nset user mapLev library\nscene map\nawaitbuilt map\n", kEscapeLater);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump.find("CurrLev"), std::string::npos) << "the game went on after Escape\n" << dump;
  EXPECT_NE(User().find("levdat:map = \""), std::string::npos) << User();
}

// A quick Escape, pressed and let go between two frames, ends the game too.
TEST_F(HostInput, AQuickEscapeBetweenTwoFramesStillEndsTheGame) {
  ProgramResult r = RunWith("profile create Bob\ndestroy splashScreen\nscene attic\nawaitbuilt attic\n",
                            "1 wait 5000\n2 wait-frames 5\n3 key-down escape\n3 key-up escape\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump.find("CurrLev"), std::string::npos) << "the game went on after Escape\n" << dump;
}

// The main menu's Quit (0, 160 from the centre) pressed and released between
// two frames, as a quick click lands while a frame takes long.
TEST_F(HostInput, AClickWhosePressAndReleaseCameBetweenTwoFramesStillPressesItsButton) {
  ProgramResult r = RunWith("profile create Bob\ndestroy splashScreen\nscene gui/mainMenu/mainMenu.txt\n",
                            "1 wait 5000\n2 wait-frames 5\n3 pointer-move 512 544\n5 pointer-down 1 512 544\n"
                            "5 pointer-up 1 512 544\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump.find("CurrLev"), std::string::npos) << "Quit was not pressed\n" << dump;
}

}  // namespace

// The automatic level robots in the real host on the game folder: the trigger
// profile names and their settings and the profile a run leaves behind. The
// robots' runs over the levels are in tests/hog_robots (label "long").

#include "tests/hog_e2e/game_folder_run.h"

namespace hog_game {
namespace {

struct AutoTestRun : GameFolderRun {
  // Appends settings after the folder's own; a later line wins.
  void Settings(const std::string& lines) {
    std::ofstream(data.path / "appsettings.txt", std::ios::app) << "\n" << lines << "\n";
  }
  std::string Global() const { return ReadWholeFile(work.path / "global.txt"); }
};

TEST_F(AutoTestRun, TriggerNameStartsTheLoadRobotOnceAndSecondCodeAddsNothing) {
  ProgramResult r = Run("profile create 7pqwmnv7\nwait frames 2\nprofile create 8jfkbgx8\nwait frames 2\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Occurrences(log, "Running krCAutoTestLevelLoadComponent"), 1) << log;
  EXPECT_EQ(Occurrences(log, "Running krCAutoTestLevelPlayComponent"), 0) << log;
  EXPECT_NE(log.find("LOG(krCAutoTestLevelLoadComponent::~krCAutoTestLevelLoadComponent) Destroyin krCAutoTestLevelLoadComponent"),
            std::string::npos)
      << log;
  // The run's trigger profile is no longer last, so nothing is deleted.
  EXPECT_NE(Global().find("8jfkbgx8"), std::string::npos) << Global();
  EXPECT_NE(Global().find("7pqwmnv7"), std::string::npos) << Global();
}

TEST_F(AutoTestRun, TheTriggerThatStartedTheRunIsDeletedAtShutdown) {
  ProgramResult r = Run("profile create 8jfkbgx8\nwait frames 2\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Occurrences(log, "Running krCAutoTestLevelPlayComponent"), 1) << log;
  EXPECT_NE(log.find("Destroying krCAutoTestLevelPlayComponent"), std::string::npos) << log;
  EXPECT_EQ(Global().find("8jfkbgx8"), std::string::npos) << Global();
}

TEST_F(AutoTestRun, EmptyTriggerSettingTurnsTheCodeOff) {
  Settings("autoTestLoadProfileName = \"\",");
  ProgramResult r = Run("profile create 7pqwmnv7\nwait frames 2\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(log.find("Running krCAutoTest"), std::string::npos) << log;
  EXPECT_NE(Global().find("7pqwmnv7"), std::string::npos) << Global();
}

TEST_F(AutoTestRun, PlayersOwnProfileNamedLikeTheRobotsSurvivesARunWithoutTest) {
  ProgramResult r = Run("profile create mirbak\nwait frames 2\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(log.find("Running krCAutoTest"), std::string::npos) << log;
  EXPECT_NE(Global().find("mirbak"), std::string::npos) << Global();
}

}  // namespace
}  // namespace hog_game

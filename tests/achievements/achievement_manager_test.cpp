// The achievement store: completeness, recorded unlocks shown once, counted
// entries moved to the end, whole-entry matching, the dictionary, and the
// category values surviving the player's file.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "hog_fixture.h"
#include "krachievements/krCAchievementManager.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/krCSavedData.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {

using hogtest::HogCore;

// Gives each test fresh user data and a fresh manager whose callback logs every shown achievement
// as text, such as "hawkEye@5,6", so name, position and order can be compared in one go.
struct Achievements : HogCore {
  void SetUp() override {
    HogCore::SetUp();
    SettingsUse("");
    krCHogUserSavedData::create();
    user = krCHogUserSavedData::instanceGet();
    krCAchievementManager::create();
    manager = krCAchievementManager::instanceGet();
    manager->showCallbackSet([this](const krStr& name, const krPoint& at) {
      shown.push_back(name + "@" + krStr::s32ToStr(at.x) + "," + krStr::s32ToStr(at.y));
    });
  }
  void TearDown() override {
    // The callback captures this fixture, so the manager goes before the fixture does. One test
    // has already destroyed it by now, so destroy must also accept having no instance.
    krCAchievementManager::destroy();
    HogCore::TearDown();
  }
  // Builds a record that is complete when the user value under saveKey equals saveCount. Ownership
  // passes to the manager.
  void Define(const char* name, const char* saveKey, s32 saveCount) {
    auto record = std::make_unique<krAchievementRecord>();
    record->name = name;
    record->saveKey = saveKey;
    record->saveCount = saveCount;
    manager->achievementAdd(std::move(record));
  }

  krCHogUserSavedData* user = nullptr;
  krCAchievementManager* manager = nullptr;
  std::vector<std::string> shown;
};

TEST_F(Achievements, CompleteOnlyAtTheSaveCountAskingAboutTheLastPathPart) {
  Define("hawkEye", "succesiveHintFreeLevel", 3);
  Define("free", "", 0);
  Define("zeroGoal", "neverWritten", 0);
  // The counter must equal the goal: 3 passes, while 2 and 4 both fail. Only the text after the
  // last slash is looked up, so "a/b/" asks for an empty name and fails, and case matters. The key
  // of zeroGoal is never written and reads as 0, which meets its goal of 0.
  struct Case {
    s32 counter;
    const char* asked;
    bool complete;
  } cases[] = {
      {2, "hawkEye", false},       {3, "hawkEye", true},          {4, "hawkEye", false},
      {3, "a/b/hawkEye", true},    {3, "hawkEye/b", false},       {3, "a/b/", false},
      {0, "free", true},           {0, "x/free", true},           {0, "zeroGoal", true},
      {3, "HawkEye", false},       {3, "unknown", false},         {3, "", false},
  };
  for (const Case& c : cases) {
    user->s32Set("succesiveHintFreeLevel", c.counter);
    EXPECT_EQ(manager->isComplete(c.asked), c.complete) << c.asked << " at " << c.counter;
  }
  // Unknown and empty names are ordinary questions that answer false without any report.
  EXPECT_EQ(Reports(), "");
}

TEST_F(Achievements, ADefinedAchievementIsRecordedAndShownOnceWhenComplete) {
  Define("hawkEye", "succesiveHintFreeLevel", 1);
  // The counter has not been written yet, so it misses the goal of 1, and the attempt must leave
  // neither an entry nor a shown achievement.
  manager->achievementUnlock("achievement", "hawkEye", krPoint(5, 6));
  EXPECT_FALSE(user->exists("achievement"));
  EXPECT_TRUE(shown.empty());

  user->s32Set("succesiveHintFreeLevel", 1);
  manager->achievementUnlock("achievement", "hawkEye", krPoint(5, 6));
  // The different position would reveal a second showing; the list below must hold only the first
  // one.
  manager->achievementUnlock("achievement", "hawkEye", krPoint(7, 8));
  EXPECT_EQ(user->strGet("achievement"), "hawkEye;");
  EXPECT_EQ(shown, std::vector<std::string>{"hawkEye@5,6"});
  EXPECT_TRUE(manager->isUnlocked("hawkEye", "achievement"));
  EXPECT_FALSE(manager->isUnlocked("hawkEye", "wildlife"));

  // No path stripping when unlocking: the path names no definition, so it is counted.
  manager->achievementUnlock("achievement", "a/hawkEye", krPoint(0, 0));
  // An entry for a defined achievement is the bare name, while an undefined one carries a count,
  // here 1, directly after the name.
  EXPECT_EQ(user->strGet("achievement"), "hawkEye;a/hawkEye1;");
  EXPECT_EQ(Reports(), "");
}

TEST_F(Achievements, CountedEntriesRiseAndMoveToTheEndAsWholeEntries) {
  // Each row starts from a stored string. The matching entry is taken out and added at the end
  // with its count raised, so "owl2;fox1;" becomes "fox1;owl3;". "cat" must not touch "bobcat3", 9
  // to 10 adds a digit, and the largest s32 stays where it is instead of wrapping.
  struct Case {
    const char* before;
    const char* name;
    int unlocks;
    const char* after;
  } cases[] = {
      {"", "owl", 3, "owl3;"},
      {"owl2;fox1;", "owl", 1, "fox1;owl3;"},
      {"bobcat3;", "cat", 1, "bobcat3;cat1;"},
      {"cat1;bobcat3;", "bobcat", 1, "cat1;bobcat4;"},
      {"cat1;bobcat3;", "cat", 2, "bobcat3;cat3;"},
      {"owl9;", "owl", 1, "owl10;"},
      {"owl2", "fox", 1, "owl2;fox1;"},  // a last entry without its ';' is kept whole
      {"owl2147483647;", "owl", 1, "owl2147483647;"},
  };
  for (const Case& c : cases) {
    // The rows share one fixture, so what earlier rows showed has to be dropped before counting.
    shown.clear();
    user->strSet("wildlife", c.before);
    for (int i = 0; i < c.unlocks; ++i) manager->achievementUnlock("wildlife", c.name, krPoint(1, 2));
    EXPECT_EQ(user->strGet("wildlife"), c.after) << c.before << " + " << c.name;
    // Counted entries are shown on every unlock, even when the count can rise no further.
    EXPECT_EQ(shown.size(), static_cast<size_t>(c.unlocks)) << c.before << " + " << c.name;
  }
  // Reads the string left by the last row, whose count is already at the limit.
  EXPECT_EQ(manager->progressCountGet("wildlife", "owl"), INT_MAX);
}

TEST_F(Achievements, AShorterNameIsNeverFoundInsideALongerEntry) {
  // A name matches when the rest of the entry is only digits, so "owl12" answers both to "owl"
  // with 12 and to "owl1" with 2. An entry equal to the whole name is unlocked but has no count,
  // giving an empty entry and 0. The empty name matches nothing, although "5" consists of digits
  // alone.
  struct Case {
    const char* name;
    bool unlocked;
    const char* entry;
    s32 count;
  } cases[] = {
      {"cat", false, "", 0},       {"bobcat", true, "bobcat3", 3}, {"bob", false, "", 0},
      {"owl", true, "owl12", 12},  {"owl1", true, "owl12", 2},     {"hawkEye", true, "", 0},
      {"hawk", false, "", 0},      {"", false, "", 0},             {"bobcat3", true, "", 0},
  };
  user->strSet("wildlife", "bobcat3;owl12;hawkEye;5;");
  for (const Case& c : cases) {
    EXPECT_EQ(manager->isUnlocked(c.name, "wildlife"), c.unlocked) << c.name;
    EXPECT_EQ(manager->progressEntryGet("wildlife", c.name), c.entry) << c.name;
    EXPECT_EQ(manager->progressCountGet("wildlife", c.name), c.count) << c.name;
  }
  EXPECT_FALSE(manager->isUnlocked("owl", "absentCategory"));
}

TEST_F(Achievements, WithoutACallbackTheUnlockIsRecordedAndReported) {
  // Covers both kinds of unlock, one defined and one counted. Each must still be written to the
  // user data and each must report the absent callback, hence the two counts of 2.
  manager->showCallbackSet(nullptr);
  Define("free", "", 0);
  manager->achievementUnlock("achievement", "free", krPoint(0, 0));
  manager->achievementUnlock("wildlife", "owl", krPoint(0, 0));
  EXPECT_EQ(user->strGet("achievement"), "free;");
  EXPECT_EQ(user->strGet("wildlife"), "owl1;");
  EXPECT_EQ(ReportCount("ERROR(krCAchievementManager::achievementUnlock) ASSERT failure"), 2);
  EXPECT_EQ(ReportCount("Callback needs to be registered so we know how to show off the achievement"), 2);
}

TEST_F(Achievements, TheDictionaryMergesFilesAndAMissingOneAddsNothing) {
  enginehost::WriteFile(Rom("dict1.txt"), "hawkEye = \"Hawk eye\",\r\nowl = \"An owl\",\r\n");
  enginehost::WriteFile(Rom("dict2.txt"), "owl = \"A barn owl\",\r\nfox = \"A fox\",\r\n");
  manager->dictionaryLoad("dict1.txt");
  // The second file replaces the text of "owl" and leaves "hawkEye" from the first in place, so
  // the load order decides which text wins.
  manager->dictionaryLoad("dict2.txt");
  manager->dictionaryLoad("missing.txt");
  EXPECT_EQ(manager->dictionaryTextGet("hawkEye"), "Hawk eye");
  EXPECT_EQ(manager->dictionaryTextGet("owl"), "A barn owl");
  EXPECT_EQ(manager->dictionaryTextGet("fox"), "A fox");
  // A key that no file defines gives an empty text.
  EXPECT_EQ(manager->dictionaryTextGet("badger"), "");
}

TEST_F(Achievements, ASecondCreateReportsAndReplaces) {
  Define("free", "", 0);
  krCAchievementManager::create();
  EXPECT_EQ(ReportCount("Already created krCAchievementManager."), 1);
  // The replacement starts without the definitions of the earlier manager. It is fetched through
  // instanceGet because the fixture's pointer was taken before the second create.
  EXPECT_EQ(krCAchievementManager::instanceGet()->recordFind("free"), nullptr);
  krCAchievementManager::destroy();
  EXPECT_EQ(krCAchievementManager::instanceGet(), nullptr);
}

TEST_F(Achievements, CategoryValuesComeBackFromThePlayersFile) {
  krCHogGlobalSavedData::create();
  krCProfileManager::create();
  krCProfileManager::instanceGet()->profileCreate("Ann");
  Define("hawkEye", "", 0);
  // An empty save key with a goal of 0 counts as complete, so this is stored as a bare name. The
  // two owl unlocks store a counted entry, which puts both forms through the file.
  manager->achievementUnlock("achievement", "hawkEye", krPoint(0, 0));
  manager->achievementUnlock("wildlife", "owl", krPoint(0, 0));
  manager->achievementUnlock("wildlife", "owl", krPoint(0, 0));
  krCProfileManager::destroy();  // saves both files and deletes the saved data
  EXPECT_NE(RamText("user0.txt").find("achievement = \"hawkEye;\""), std::string::npos) << RamText("user0.txt");

  // The fixture's user pointer refers to deleted data from here on, so the new store is reached
  // through instanceGet.
  krCHogGlobalSavedData::create();
  krCHogUserSavedData::create();
  krCProfileManager::create();
  EXPECT_EQ(krCHogUserSavedData::instanceGet()->strGet("wildlife"), "owl2;");
  // The manager outlived the saved data, so this also shows that it looks up the current store on
  // each question instead of keeping the old one.
  EXPECT_TRUE(manager->isUnlocked("hawkEye", "achievement"));
  krCProfileManager::destroy();
}

}  // namespace

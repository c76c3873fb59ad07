// Player profiles through real global.txt and user files in the ram folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hog_fixture.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {

namespace fs = std::filesystem;
using hogtest::HogCore;

struct Profiles : HogCore {
  void SetUp() override {
    HogCore::SetUp();
    SettingsUse("");
  }
  void TearDown() override {
    if (running) Stop();
    HogCore::TearDown();
  }
  // As the start sequence does: saved data (told the counts data names),
  // then the manager that loads it.
  void Start(const std::vector<std::string>& dataCounts = {}) {
    krCHogGlobalSavedData::create();
    krCHogUserSavedData::create();
    for (const std::string& key : dataCounts) User()->countKeyAdd(krStr(key));
    krCProfileManager::create();
    running = true;
  }
  void Stop() {
    krCProfileManager::destroy();
    running = false;
  }
  void Restart() {
    Stop();
    Start();
  }
  static krCProfileManager* Manager() { return krCProfileManager::instanceGet(); }
  static krCHogGlobalSavedData* Global() { return krCHogGlobalSavedData::instanceGet(); }
  static krCHogUserSavedData* User() { return krCHogUserSavedData::instanceGet(); }
  bool RamHas(const std::string& name) const { return fs::exists(Ram(name)); }
  // The entries of a saved file as the reader sees them.
  krCVariableTable RamTable(const std::string& name) const {
    krCVariableTable table;
    const std::string text = RamText(name);
    table.textParse(text.data(), text.size());
    return table;
  }

  bool running = false;
};

TEST_F(Profiles, WithoutSavedDataNothingButTheEmptyListIsWritten) {
  Start();
  EXPECT_EQ(Global()->numProfilesGet(), 0);
  EXPECT_EQ(Global()->currentProfileGet(), -1);
  EXPECT_TRUE(Manager()->profileNameIsFree("anyone"));
  Stop();
  EXPECT_EQ(RamText("global.txt"), "currprofile = \"-1\",\r\nnumprofiles = \"0\",\r\n");
  EXPECT_FALSE(RamHas("user0.txt"));
  EXPECT_EQ(Reports(), "");
}

TEST_F(Profiles, CreateCarryOptionsDeleteAndRestart) {
  Start();
  Manager()->profileCreate("alice");
  krCVariableTable alice = RamTable("user0.txt");
  EXPECT_EQ(alice.entryCountGet(), 16u);
  EXPECT_TRUE(alice.exists("currlev") && alice.strGet("currlev").empty());
  EXPECT_TRUE(alice.exists("maplev") && alice.strGet("maplev").empty());
  EXPECT_FLOAT_EQ(alice.floatGet("musicvolume"), 0.75f);
  EXPECT_FALSE(alice.boolGet("cheat"));
  EXPECT_FALSE(Manager()->profileNameIsFree("alice"));
  EXPECT_FALSE(Manager()->profileNameIsFree("Alice"));

  User()->floatSet(krNText::MusicVolume, 0.3f);
  User()->boolSet(krNText::MuteAll, true);
  User()->s32Set(krNText::currency, 40);
  Manager()->profileCreate("bob");
  EXPECT_EQ(Global()->currentProfileGet(), 1);
  EXPECT_FLOAT_EQ(User()->floatGet(krNText::MusicVolume), 0.3f);
  EXPECT_TRUE(User()->boolGet(krNText::MuteAll));
  EXPECT_EQ(User()->s32Get(krNText::currency), 0);
  EXPECT_EQ(Global()->strGet("ProfileFileName1"), "user1.txt");
  // Alice's file was written before bob took over.
  EXPECT_EQ(RamTable("user0.txt").s32Get("currency"), 40);
  EXPECT_TRUE(RamTable("user1.txt").boolGet("muteall"));

  Manager()->profileDelete(0);
  krCVariableTable global = RamTable("global.txt");
  EXPECT_EQ(global.strGet("profilename0"), "bob");
  EXPECT_EQ(global.strGet("profilefilename0"), "user1.txt");
  EXPECT_EQ(global.s32Get("currprofile"), 0);
  EXPECT_EQ(global.s32Get("numprofiles"), 1);
  EXPECT_FALSE(global.exists("profilename1"));
  EXPECT_FALSE(global.exists("profilefilename1"));
  EXPECT_FALSE(RamHas("user0.txt"));

  // Bob's options come back with bob.
  User()->floatSet(krNText::EffectsVolume, 0.2f);
  Restart();
  EXPECT_EQ(Global()->currentProfileGet(), 0);
  EXPECT_FLOAT_EQ(User()->floatGet(krNText::MusicVolume), 0.3f);
  EXPECT_FLOAT_EQ(User()->floatGet(krNText::EffectsVolume), 0.2f);
  EXPECT_TRUE(User()->boolGet(krNText::MuteAll));

  // The free name after user1.txt is user0.txt again.
  Manager()->profileCreate("carol");
  EXPECT_EQ(Global()->strGet("ProfileFileName1"), "user0.txt");
  EXPECT_EQ(Reports(), "");
}

TEST_F(Profiles, DeletingBelowOrAtTheCurrentProfile) {
  Start();
  for (const char* name : {"a", "b", "c"}) Manager()->profileCreate(name);
  User()->s32Set(krNText::currency, 7);
  Manager()->profileDelete(0);
  EXPECT_EQ(Global()->currentProfileGet(), 1);
  EXPECT_EQ(Global()->strGet("ProfileName0"), "b");
  EXPECT_EQ(Global()->strGet("ProfileFileName1"), "user2.txt");
  EXPECT_EQ(User()->s32Get(krNText::currency), 7);

  // The current one: no profile afterwards, defaults, and nothing written
  // to the deleted file.
  Manager()->profileDelete(1);
  EXPECT_EQ(Global()->currentProfileGet(), -1);
  EXPECT_EQ(User()->s32Get(krNText::currency), 0);
  EXPECT_FLOAT_EQ(User()->floatGet(krNText::MusicVolume), 0.75f);
  Stop();
  EXPECT_FALSE(RamHas("user2.txt"));
  EXPECT_TRUE(RamHas("user1.txt"));

  // The profile whose user file is missing gets an empty table.
  fs::remove(Ram("user1.txt"));
  Start();
  Manager()->profileSelect(0);
  EXPECT_EQ(User()->entryCountGet(), 0u);
  EXPECT_EQ(Reports(), "");
}

TEST_F(Profiles, TheCheatNameComesFromTheSettings) {
  struct Case {
    const char* settings;
    const char* name;
    bool cheat;
  };
  const Case cases[] = {
      {"", "4mvhzdk4", true},
      {"", "4MVHZDK4", false},
      {"", "4mvhzdk4 ", false},
      {"cheatProfileName = \"\",\r\n", "4mvhzdk4", false},
      {"cheatProfileName = \"\",\r\n", "", false},
      {"cheatProfileName = \"tester\",\r\n", "tester", true},
      {"cheatProfileName = \"tester\",\r\n", "4mvhzdk4", false},
  };
  for (const Case& c : cases) {
    // Each case a first start: no list, and no player's file it would keep.
    fs::remove(Ram("global.txt"));
    fs::remove(Ram("user0.txt"));
    SettingsUse(c.settings);
    Start();
    Manager()->profileCreate(c.name);
    EXPECT_EQ(User()->boolGet(krNText::cheat), c.cheat) << c.settings << " " << c.name;
    EXPECT_EQ(RamTable("user0.txt").strGet("cheat"), c.cheat ? "1" : "0") << c.settings << " " << c.name;
    Stop();
  }
}

TEST_F(Profiles, ADamagedProfileListIsRepairedAndLosesNothingElse) {
  // A file name that leaves the ram folder, one that is not a user file, a
  // count that cannot be true and a current profile outside the list.
  enginehost::WriteFile(Ram("keep.txt"), "precious");
  enginehost::WriteFile(Ram("user1.txt"), "currency = \"12\",\r\n");
  enginehost::WriteFile(Ram("global.txt"),
                        "numprofiles = \"2147483647\",\r\ncurrprofile = \"7\",\r\n"
                        "profilename0 = \"eve\",\r\nprofilefilename0 = \"../x.txt\",\r\n"
                        "profilename1 = \"dan\",\r\nprofilefilename1 = \"user1.txt\",\r\n"
                        "profilename2 = \"fay\",\r\nprofilefilename2 = \"keep.txt\",\r\n");
  Start();
  EXPECT_EQ(Global()->numProfilesGet(), 3);
  EXPECT_EQ(Global()->currentProfileGet(), -1);
  EXPECT_EQ(Global()->strGet("ProfileFileName0"), "user0.txt");
  EXPECT_EQ(Global()->strGet("ProfileFileName1"), "user1.txt");
  EXPECT_EQ(Global()->strGet("ProfileFileName2"), "user2.txt");
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::profileListRepair) NumProfiles 2147483647 is impossible; 3 "
                        "profiles kept."),
            1)
      << Reports();
  EXPECT_EQ(ReportCount("Profile 0 names no user file (../x.txt); it uses user0.txt."), 1) << Reports();
  EXPECT_EQ(ReportCount("Profile 2 names no user file (keep.txt); it uses user2.txt."), 1) << Reports();
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::profileListRepair) CurrProfile 7 is not a profile."), 1);

  Manager()->profileSelect(1);
  EXPECT_EQ(User()->s32Get(krNText::currency), 12);
  Manager()->profileDelete(2);
  EXPECT_EQ(RamText("keep.txt"), "precious");

  // Indices outside the list are refused, and change nothing.
  frameworktest::DebugOutput().clear();
  const std::string before = Global()->textBuild();
  Manager()->profileSelect(2);
  Manager()->profileSelect(-1);
  Manager()->profileDelete(5);
  EXPECT_EQ(Global()->textBuild(), before);
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::profileSelect) No profile 2 to select."), 1) << Reports();
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::profileSelect) No profile -1 to select."), 1);
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::profileDelete) No profile 5 to delete."), 1);
}

// Every number of the players' files is held within its bounds when the file
// is read, before any screen reads it: told once, and stored as the number
// used. A count that data names (the shop's "hintCount") is 0 to the 32-bit
// top; one whose bounds the table sets itself keeps them (the run of
// hint-free levels goes down to -1).
TEST_F(Profiles, EveryStoredNumberIsHeldToItsBoundsWhenItsFileIsRead) {
  const struct {
    const char* file;
    const char* key;
    const char* stored;
    const char* kept;
    const char* told;  // empty: nothing is
  } cases[] = {
      {"user0.txt", "musicvolume", "1.5", "1",
       "ERROR(krCUserSavedData::storedNumbersBound) saved game: musicvolume=\"1.5\" is outside 0 to 1; 1 is used."},
      {"user0.txt", "effectsvolume", "-0.25", "0",
       "ERROR(krCUserSavedData::storedNumbersBound) saved game: effectsvolume=\"-0.25\" is outside 0 to 1; 0 is "
       "used."},
      {"user0.txt", "musicvolume", "loud", "0",
       "ERROR(krCUserSavedData::storedNumbersBound) saved game: musicvolume=\"loud\" is no number; 0 is used."},
      {"user0.txt", "effectsvolume", "nan", "0",
       "ERROR(krCUserSavedData::storedNumbersBound) saved game: effectsvolume=\"nan\" is no number; 0 is used."},
      {"user0.txt", "musicvolume", "0.5", "0.5", ""},
      {"user0.txt", "hintcount", "1.5", "1",
       "ERROR(krCUserSavedData::storedNumbersBound) saved game: hintcount=\"1.5\" is not written as a whole number; "
       "1 is used."},
      {"user0.txt", "hintcount", "4294967296", "2147483647",
       "ERROR(krCUserSavedData::storedNumbersBound) saved game: hintcount=\"4294967296\" is above 2147483647; "
       "2147483647 is used."},
      {"user0.txt", "succesivehintfreelevel", "-1", "-1", ""},
      {"global.txt", "numprofiles", "1.5", "1",
       "ERROR(krCGlobalSavedData::storedNumbersBound) saved game: numprofiles=\"1.5\" is not written as a whole "
       "number; 1 is used."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    const std::string entry = std::string(c.key) + " = \"" + c.stored + "\",\r\n";
    const std::string global =
        "currprofile = \"0\",\r\nprofilefilename0 = \"user0.txt\",\r\nprofilename0 = \"ann\",\r\n";
    const std::string file = c.file;
    enginehost::WriteFile(Ram("global.txt"), global + (file == "global.txt" ? entry : "numprofiles = \"1\",\r\n"));
    enginehost::WriteFile(Ram("user0.txt"), "currency = \"5\",\r\n" + (file == "user0.txt" ? entry : ""));
    frameworktest::DebugOutput().clear();
    Start({"hintCount", "succesiveHintFreeLevel"});
    Stop();
    if (*c.told) {
      EXPECT_EQ(ReportCount(c.told), 1) << Reports();
    }
    EXPECT_EQ(ReportCount("saved game:"), *c.told ? 1 : 0) << Reports();
    EXPECT_EQ(RamTable(file).strGet(c.key), c.kept) << RamText(file);
    // Stored so, it is told no more.
    frameworktest::DebugOutput().clear();
    Start({"hintCount", "succesiveHintFreeLevel"});
    Stop();
    EXPECT_EQ(ReportCount("saved game:"), 0) << Reports();
    EXPECT_EQ(RamTable("user0.txt").strGet("currency"), "5") << RamText("user0.txt");
  }
}

TEST_F(Profiles, ANameWithAControlCharacterIsRefusedAndAnyOtherIsKeptAsTyped) {
  Start();
  Manager()->profileCreate("ann");
  const std::string global = RamText("global.txt");
  for (const char* name : {"two\nlines", "tab\there", "bell\x7f"}) {
    Manager()->profileCreate(name);
    EXPECT_EQ(Global()->numProfilesGet(), 1) << name;
  }
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::profileCreate) A profile name may not hold a control character."), 3)
      << Reports();
  EXPECT_EQ(RamText("global.txt"), global);
  EXPECT_FALSE(RamHas("user1.txt"));
  // Any other text, UTF-8 and quotes before a comma or a backslash included,
  // is a name, and comes back whole with the entries after it.
  const char* const kept[] = {"Zoë, 'the' <best>", "Q \"x\", = y", "\"\\\"", "end\""};
  for (const char* name : kept) Manager()->profileCreate(name);
  Restart();
  ASSERT_EQ(Global()->numProfilesGet(), 5) << RamText("global.txt");
  for (s32 i = 0; i < 4; ++i)
    EXPECT_EQ(Global()->strGet("ProfileName" + std::to_string(i + 1)), kept[i]) << RamText("global.txt");
  EXPECT_EQ(Global()->strGet("ProfileFileName4"), "user4.txt") << RamText("global.txt");
  EXPECT_EQ(Global()->currentProfileGet(), 4);
}

// A name that differs from a player's only in letter case would read as the
// same player in the list: it is not free. ASCII and the letters of the
// scripts the framework folds count alike.
TEST_F(Profiles, ANameIsFreeOnlyWhenNoPlayerHasItInAnyLetterCase) {
  Start();
  EXPECT_TRUE(Manager()->profileNameIsFree("anyone"));
  for (const char* name : {"P", "Zo\xC3\xAB", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"}) Manager()->profileCreate(name);
  const struct {
    const char* name;
    bool free;
  } cases[] = {
      {"P", false}, {"p", false}, {"ZO\xC3\x8B", false}, {"zo\xC3\xAB", false}, {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", false},
      {"Zoe", true}, {"P ", true}, {"Pp", true}, {"\xD0\x98\xD0\xB2\xD0\xB0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Manager()->profileNameIsFree(c.name), c.free) << c.name;
}

TEST_F(Profiles, TheManagerIsOneSingleton) {
  EXPECT_EQ(krCProfileManager::instanceGet(), nullptr);
  krCProfileManager::destroy();
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::instanceGet) Not created."), 1);
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::destroy) Not created."), 1);
  Start();
  krCProfileManager::create();
  EXPECT_EQ(ReportCount("ERROR(krCProfileManager::create) Already created krCProfileManager."), 1) << Reports();
  // The saved data outlives the replaced manager.
  ASSERT_NE(krCProfileManager::instanceGet(), nullptr);
  Manager()->profileCreate("gil");
  EXPECT_EQ(Global()->numProfilesGet(), 1);
  Stop();
  EXPECT_NE(RamText("global.txt").find("gil"), std::string::npos);
}

}  // namespace

namespace {

// "user", decimal digits, ".txt".
bool IsUserFile(const std::string& name) {
  if (name.size() < 9 || name.compare(0, 4, "user") != 0 || name.compare(name.size() - 4, 4, ".txt") != 0)
    return false;
  return name.find_first_not_of("0123456789", 4) == name.size() - 4;
}

// Damaged and hostile profile lists, then random play: whatever the file held,
// the list written back is whole, names only user files, and no other file of
// the folder is touched.
TEST_F(Profiles, AnyGlobalFileLeavesAWholeListAndOtherFilesAlone) {
  std::mt19937 random(47);
  const char* fileNames[] = {"user0.txt", "user1.txt", "user7.txt", "../x.txt", "/etc/passwd", "keep.txt",
                             "user.txt",  "USER2.TXT", "user-1.txt", "user1.txt/..", "", "user99999999999.txt"};
  const char* numbers[] = {"0", "1", "2", "3", "-1", "-7", "2147483647", "99", "x", ""};
  for (int round = 0; round < 150; ++round) {
    enginehost::WriteFile(Ram("keep.txt"), "precious");
    std::string text = "numprofiles = \"" + std::string(numbers[random() % 10]) + "\",\r\ncurrprofile = \"" +
                       numbers[random() % 10] + "\",\r\n";
    for (int i = 0; i < static_cast<int>(random() % 5); ++i)
      text += "profilename" + std::to_string(random() % 4) + " = \"p" + std::to_string(i) + "\",\r\nprofilefilename" +
              std::to_string(random() % 4) + " = \"" + fileNames[random() % 12] + "\",\r\n";
    // Cut short, or a byte changed, now and then.
    if (random() % 4 == 0) text.resize(random() % (text.size() + 1));
    if (random() % 4 == 0 && !text.empty()) text[random() % text.size()] = static_cast<char>(random() % 256);
    enginehost::WriteFile(Ram("global.txt"), text);

    Start();
    for (int step = 0; step < 4; ++step) {
      const s32 index = static_cast<s32>(random() % 5) - 1;
      switch (random() % 3) {
        case 0: Manager()->profileCreate("n" + std::to_string(step)); break;
        case 1: Manager()->profileSelect(index); break;
        default: Manager()->profileDelete(index); break;
      }
    }
    Stop();

    krCVariableTable global = RamTable("global.txt");
    const s32 count = global.s32Get("numprofiles");
    const s32 current = global.s32Get("currprofile");
    ASSERT_GE(count, 0) << text;
    ASSERT_LE(count, 9) << text;
    EXPECT_TRUE(current == -1 || (current >= 0 && current < count)) << text;
    for (s32 i = 0; i < count; ++i) {
      const std::string name = global.strGet("profilefilename" + std::to_string(i));
      EXPECT_TRUE(IsUserFile(name)) << name << " in " << text;
    }
    EXPECT_EQ(RamText("keep.txt"), "precious") << text;
    for (const auto& entry : fs::directory_iterator(enginehost::RamFolder())) {
      const std::string name = entry.path().filename().string();
      // A global file without its count is kept aside, under a name of its own.
      const bool unreadableKept = name.rfind("global-unreadable", 0) == 0 && name.size() > 4 &&
                                  name.compare(name.size() - 4, 4, ".txt") == 0;
      EXPECT_TRUE(IsUserFile(name) || name == "global.txt" || name == "keep.txt" || unreadableKept)
          << name << " after " << text;
    }
  }
}

}  // namespace

// The game's global and user saved data: defaults, resets and the high-score
// table from the settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hog_fixture.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {

using hogtest::HogCore;
using SavedData = HogCore;

// Drives the game's two saved-data singletons through their public calls and compares the values,
// the text they write and the errors they report. SettingsUse comes before create in each test,
// because the global data takes its high-score defaults from the settings. A test that needs a
// fresh instance destroys the old one through the framework's base class and creates it again. The
// user data goes through sets and two kinds of reset; the global table goes through submits, a
// round trip as text and the removal of a player.
TEST_F(SavedData, BothSingletonsTakeTheFrameworksSlotsWithTheirDefaults) {
  SettingsUse("");
  krCHogGlobalSavedData::create();
  krCHogUserSavedData::create();
  EXPECT_EQ(krCGlobalSavedData::instanceGet(), krCHogGlobalSavedData::instanceGet());
  EXPECT_EQ(krCUserSavedData::instanceGet(), krCHogUserSavedData::instanceGet());
  // Keys are written in lower case and alphabetical order, with each value quoted, numbers
  // included, and each line ended by a comma and CRLF.
  EXPECT_EQ(krCHogGlobalSavedData::instanceGet()->textBuild(), "currprofile = \"-1\",\r\nnumprofiles = \"0\",\r\n");
  EXPECT_EQ(krCHogUserSavedData::instanceGet()->textBuild(),
            "casual = \"1\",\r\ncheat = \"0\",\r\ncurrency = \"0\",\r\ncurrlev = \"\",\r\n"
            "customcursors = \"1\",\r\neffectsvolume = \"0.75\",\r\nfullscreen = \"1\",\r\n"
            "lostandfoundcount = \"0\",\r\nmale = \"0\",\r\nmaplev = \"\",\r\nminigamecount = \"0\",\r\n"
            "musicvolume = \"0.75\",\r\nmuteall = \"0\",\r\nsuccesivehintfreelevel = \"0\",\r\n"
            "time = \"0\",\r\ntrashcount = \"0\",\r\n");
  EXPECT_FALSE(krCHogUserSavedData::instanceGet()->currentLevelExists());
  EXPECT_EQ(Reports(), "");

  // The derived class refuses a second create before the framework's own check is reached, so its
  // report appears once and the base class's not at all.
  krCHogUserSavedData::create();
  EXPECT_EQ(ReportCount("ERROR(krCHogUserSavedData::create) Already created krCHogUserSavedData."), 1);
  EXPECT_EQ(ReportCount("Already created krCUserSavedData."), 0);
  // Destroying through the base class empties the derived class's slot too. The instanceGet on the
  // next line then returns null and makes the one report counted after it.
  krCUserSavedData::destroy();
  EXPECT_EQ(krCHogUserSavedData::instanceGet(), nullptr);
  EXPECT_EQ(ReportCount("ERROR(krCHogUserSavedData::instanceGet) Not created."), 1);
}

TEST_F(SavedData, ANewGameForgetsTheLevelsAndKeepsEverythingElse) {
  SettingsUse("");
  krCHogUserSavedData::create();
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  user->s32Set(krNText::currency, 250);
  user->strSet("LevDat:a", "0000{}");
  user->strSet("LevDat:map", "1");
  // The level marker stands inside this key, not at its start; the reset must drop the entry all
  // the same.
  user->strSet("xLevDat:y", "2");
  user->strSet(krNText::CurrLev, "attic");
  user->strSet(krNText::mapLev, "cellar");
  user->strSet(krNText::souvenir, "shell");
  user->boolSet(krNText::cheat, true);
  EXPECT_TRUE(user->levelDataExists("a"));
  EXPECT_FALSE(user->levelDataExists("b"));
  EXPECT_TRUE(user->currentLevelExists());
  user->s32Increment("trashCount");
  // This key has no default: the first increment creates the entry at 1, the second makes it 2.
  user->s32Increment("purchasedHints");
  user->s32Increment("purchasedHints");

  user->newGameReset();
  EXPECT_EQ(user->s32Get(krNText::currency), 250);
  EXPECT_FALSE(user->exists("LevDat:a"));
  EXPECT_FALSE(user->exists("LevDat:map"));
  EXPECT_FALSE(user->exists("xLevDat:y"));
  EXPECT_FALSE(user->levelDataExists("a"));
  // The current and map level entries stay, emptied to their defaults, where the level data
  // entries are removed outright.
  EXPECT_TRUE(user->exists(krNText::CurrLev));
  EXPECT_EQ(user->strGet(krNText::CurrLev), "");
  EXPECT_EQ(user->strGet(krNText::mapLev), "");
  EXPECT_EQ(user->strGet(krNText::souvenir), "shell");
  // Incremented as trashCount and read as trashcount: the lookup of a key ignores case.
  EXPECT_EQ(user->s32Get("trashcount"), 1);
  EXPECT_EQ(user->s32Get("purchasedHints"), 2);
  EXPECT_TRUE(user->boolGet(krNText::cheat));

  // Casual is moved off its default of 1 first, so that reading true after the reset proves a
  // restore and not a leftover.
  user->boolSet(krNText::Casual, false);
  user->profileReset();
  EXPECT_FALSE(user->boolGet(krNText::cheat));
  EXPECT_TRUE(user->boolGet(krNText::Casual));
  EXPECT_EQ(user->s32Get(krNText::currency), 0);
  EXPECT_FALSE(user->exists(krNText::souvenir));
  // The sixteen defaults written out in the first test; souvenir and purchasedHints, which have
  // none, are gone.
  EXPECT_EQ(user->entryCountGet(), 16u);
}

TEST_F(SavedData, TheHighScoreTableComesFromTheSettingsUpToTheFirstGap) {
  struct Case {
    const char* settings;
    std::vector<std::pair<s32, std::string>> table;
    int reports;
  };
  // Pairs are read from index 0 until a name is missing, then ordered by falling score. In the
  // second case index 2 is absent, so Cy at index 3 is not reached. In the last, Ann has no score
  // and gets -1 while Bo keeps -5: both negative scores are reported, yet both entries stay, -1
  // above -5.
  const Case cases[] = {
      {"", {}, 0},
      {"highName0 = \"Ann\",\r\nhighScore0 = \"500\",\r\nhighName1 = \"Bo\",\r\nhighScore1 = \"900\",\r\n"
       "highName3 = \"Cy\",\r\nhighScore3 = \"700\",\r\n",
       {{900, "Bo"}, {500, "Ann"}},
       0},
      {"highName0 = \"Ann\",\r\nhighScore0 = \"500\",\r\nhighName1 = \"Bo\",\r\nhighScore1 = \"900\",\r\n"
       "highName2 = \"Cy\",\r\nhighScore2 = \"700\",\r\n",
       {{900, "Bo"}, {700, "Cy"}, {500, "Ann"}},
       0},
      {"highName0 = \"Ann\",\r\nhighName1 = \"Bo\",\r\nhighScore1 = \"-5\",\r\n", {{-1, "Ann"}, {-5, "Bo"}}, 2},
  };
  for (const Case& c : cases) {
    // Keeps the report count below to this case alone.
    frameworktest::DebugOutput().clear();
    SettingsUse(c.settings);
    krCHogGlobalSavedData::create();
    krCHogGlobalSavedData* global = krCHogGlobalSavedData::instanceGet();
    ASSERT_EQ(global->highScoreCountGet(), static_cast<s32>(c.table.size())) << c.settings;
    for (size_t i = 0; i < c.table.size(); ++i) {
      EXPECT_EQ(global->highScoreGet(static_cast<s32>(i)), c.table[i].first) << c.settings;
      EXPECT_EQ(global->highScoreNameGet(static_cast<s32>(i)), c.table[i].second) << c.settings;
    }
    // An index below zero or at the count gives 0 or an empty name.
    EXPECT_EQ(global->highScoreGet(-1), 0);
    EXPECT_EQ(global->highScoreGet(global->highScoreCountGet()), 0);
    EXPECT_EQ(global->highScoreNameGet(global->highScoreCountGet()), "");
    EXPECT_EQ(ReportCount("Expected a highScore"), c.reports) << Reports();
    // Never part of global.txt.
    EXPECT_EQ(global->entryCountGet(), 2u);
    krCGlobalSavedData::destroy();
  }
  // Reads the output the last round left, so the case without a highScore0 has to stay last in the
  // list.
  EXPECT_NE(Reports().find("ERROR(krCHogGlobalSavedData::highScoresInitialise) Expected a highScore0 value in "
                           "appSettings.txt"),
            std::string::npos);
}

// Players join the defaults with their best score, once each; the entries
// they earned are part of the global table (so global.txt keeps them), and
// a file read back gives the same table.
TEST_F(SavedData, PlayersJoinTheHighScoresWithTheirBestScoreAndTheTableKeepsThem) {
  SettingsUse("highName0 = \"Ada\",\r\nhighScore0 = \"3000\",\r\nhighName1 = \"Bram\",\r\nhighScore1 = \"1000\",\r\n");
  krCHogGlobalSavedData::create();
  krCHogGlobalSavedData* global = krCHogGlobalSavedData::instanceGet();
  struct Step {
    const char* name;
    s32 score;
    std::vector<std::pair<s32, std::string>> table;
  };
  // The steps build on one table, so each expected table is the result of the submits up to and
  // including its own.
  const Step steps[] = {
      {"Ann", 500, {{3000, "Ada"}, {1000, "Bram"}, {500, "Ann"}}},
      {"Ann", 400, {{3000, "Ada"}, {1000, "Bram"}, {500, "Ann"}}},       // not her best
      {"Ann", 1000, {{3000, "Ada"}, {1000, "Bram"}, {1000, "Ann"}}},     // a default first at a tie
      {"Bob", 3500, {{3500, "Bob"}, {3000, "Ada"}, {1000, "Bram"}, {1000, "Ann"}}},
      {"", 9000, {{3500, "Bob"}, {3000, "Ada"}, {1000, "Bram"}, {1000, "Ann"}}},  // no player
      {"Cy", 0, {{3500, "Bob"}, {3000, "Ada"}, {1000, "Bram"}, {1000, "Ann"}}},   // nothing earned
  };
  for (const Step& step : steps) {
    global->highScoreSubmit(step.name, step.score);
    ASSERT_EQ(global->highScoreCountGet(), static_cast<s32>(step.table.size())) << step.name << step.score;
    for (size_t i = 0; i < step.table.size(); ++i) {
      EXPECT_EQ(global->highScoreGet(static_cast<s32>(i)), step.table[i].first) << step.name << step.score << " " << i;
      EXPECT_EQ(global->highScoreNameGet(static_cast<s32>(i)), step.table[i].second) << step.name << step.score;
    }
  }
  const krStr saved = global->textBuild();
  // Players' entries are numbered by rank: Bob gets index 0 although Ann joined before him.
  EXPECT_NE(saved.find("playerhighname0 = \"Bob\""), std::string::npos) << saved;

  // Twelve players: the table keeps the best ten entries in all.
  for (int n = 0; n < 12; ++n) global->highScoreSubmit(krStr("P") + krStr::s32ToStr(n), 100 + n);
  ASSERT_EQ(global->highScoreCountGet(), krCHogGlobalSavedData::kHighScoreEntries);
  // Bob, Ada, Bram and Ann hold places 0 to 3. The six left go to P11 with 111 points down to P6
  // with 106, and P0 to P5 fall out.
  EXPECT_EQ(global->highScoreNameGet(4), "P11");
  EXPECT_EQ(global->highScoreGet(9), 106);

  // Read back into a fresh table, over its defaults.
  const krStr text = global->textBuild();
  krCGlobalSavedData::destroy();
  krCHogGlobalSavedData::create();
  global = krCHogGlobalSavedData::instanceGet();
  global->textParse(text.c_str(), text.size());
  ASSERT_EQ(global->highScoreCountGet(), krCHogGlobalSavedData::kHighScoreEntries);
  EXPECT_EQ(global->highScoreNameGet(0), "Bob");
  // P11 at place 4 again also shows that Ada and Bram, back from the settings, were not doubled by
  // the parse.
  EXPECT_EQ(global->highScoreNameGet(4), "P11");

  // A deleted player's entry goes, and nothing of it stays in the table.
  global->profileForget("Bob");
  EXPECT_EQ(global->highScoreNameGet(0), "Ada");
  EXPECT_EQ(global->textBuild().find("Bob"), std::string::npos) << global->textBuild();
  // Still ten without Bob, so the text had carried at least one player from below the tenth place,
  // who now moves up.
  EXPECT_EQ(global->highScoreCountGet(), krCHogGlobalSavedData::kHighScoreEntries);  // the best ten left
  krCGlobalSavedData::destroy();
}

}  // namespace

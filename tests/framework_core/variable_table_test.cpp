// Variable tables: the tolerant reader, the writer, values that round-trip,
// atomic saves, and the saved-data, settings and strings tables on them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "framework_fixture.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krCVariableTable.h"
#include "kvcrt/api/kv_api.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

// Matches a fragment anywhere in a captured message. The list keeps growing until it is cleared,
// so a report from an earlier step of the same test satisfies this too; clear DebugOutput() first
// when the source matters.
bool Reported(const std::string& message) {
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) return true;
  return false;
}

// Copies the table into an ordered map, so comparisons don't depend on the order in which the
// table yields its entries.
std::map<std::string, std::string> Entries(const krCVariableTable& table) {
  std::map<std::string, std::string> entries;
  for (const auto& [name, value] : table.entriesGet()) entries[name] = value;
  return entries;
}

using VariableTable = Framework;
using Map = std::map<std::string, std::string>;

// Pins the tolerant grammar, one fresh table per text. Names are folded to lower case and a later
// entry replaces an earlier one of the same name, so NAME = "b" overwrites Name = "a".
TEST_F(VariableTable, ReaderTable) {
  struct Case {
    const char* text;
    Map entries;
    // Whether the text runs out before the value's terminator. Even then the characters read so
    // far are stored as the value.
    bool reportsEnd;
  };
  // A quoted value ends only at a quote followed by a comma, so inner quotes and commas stay; an
  // unquoted one ends at the first comma and swallows line breaks on the way. One character after
  // the terminator is skipped, normally the carriage return: in a = "1",bc = "2", the b is lost
  // and the name becomes c. Whitespace inside a name is dropped, and -- hides a line only at its
  // start.
  const Case cases[] = {
      {"Name = \"a\",\r\nNAME = \"b\",\r\n", {{"name", "b"}}, false},
      {"a = x  ,\r\n", {{"a", "x  "}}, false},
      {"a = x\r\nb = \"y\",\r\nc = \"z\",\r\n", {{"a", "x\r\nb = \"y\""}, {"c", "z"}}, false},
      {"a = \"x \"y\" ,z\",\r\n", {{"a", "x \"y\" ,z"}}, false},
      {"a = \"1\",b = \"2\",", {{"a", "1"}, {"", "2"}}, false},
      {"a = \"1\",bc = \"2\",", {{"a", "1"}, {"c", "2"}}, false},
      {"--x = \"1\",\r\na--b = \"2\",\r\n-- no equals\r\n", {{"a--b", "2"}}, false},
      {"# just a comment\r\n\r\n", {}, false},
      {"a =\r\n  \"later\",\r\n", {{"a", "later"}}, false},
      {"  t\tab = \"v\",", {{"tab", "v"}}, false},
      {"a = \"open", {{"a", "open"}}, true},
      {"a = \"x\"", {{"a", "x\""}}, true},
      {"a = plain", {{"a", "plain"}}, true},
  };
  for (const Case& c : cases) {
    // Without this, the end-of-file report of one case would count for the cases after it.
    DebugOutput().clear();
    krCVariableTable table;
    table.textParse(c.text, std::strlen(c.text));
    EXPECT_EQ(Entries(table), c.entries) << c.text;
    // Checked in both directions: a text that ends properly must not produce the report either.
    EXPECT_EQ(Reported("ERROR(krCVariableTable::copyToTerminator) Passed the end of the file. Did you miss a \" or a , ?\n"),
              c.reportsEnd)
        << c.text;
  }
}

// Status 4 means nothing was read, for an empty file as for a missing one; status 1 means the file
// was read, even if it held no entry at all.
TEST_F(VariableTable, LoadStatusesAndTypedAccess) {
  enginehost::WriteFile(Rom("empty.txt"), "");
  enginehost::WriteFile(Rom("noequals.txt"), "nothing here\r\n");
  enginehost::WriteFile(Rom("typed.txt"), "n = \"12ab\",\r\nf = \"2.5\",\r\nb1 = \"true\",\r\nb2 = \"TRUE\",\r\n");
  krCVariableTable table;
  // Set before the failing loads to show that they leave the existing entries alone.
  table.strSet("kept", "yes");
  EXPECT_EQ(table.fileLoad(krCResourceName("rom://empty.txt", 0)), 4);
  EXPECT_EQ(table.fileLoad(krCResourceName("rom://missing.txt", 0)), 4);
  EXPECT_EQ(Entries(table), (Map{{"kept", "yes"}}));
  EXPECT_EQ(table.fileLoad(krCResourceName("rom://noequals.txt", 0)), 1);
  EXPECT_EQ(table.loadStatusGet(), 1);
  ASSERT_EQ(table.fileLoad(krCResourceName("rom://typed.txt", 0)), 1);
  // Lookups fold the name, and the number is taken from the leading digits: "12ab" gives 12.
  EXPECT_EQ(table.s32Get("N"), 12);
  EXPECT_FLOAT_EQ(table.floatGet("f"), 2.5f);
  EXPECT_EQ(table.floatGet("absent"), 0.0f);
  EXPECT_TRUE(table.boolGet("b1"));
  // The value "TRUE" is present but is not the accepted spelling, so the result is false; the
  // default of true applies only to absent names.
  EXPECT_FALSE(table.boolGetOrDefault("b2", true));
  EXPECT_TRUE(table.boolGetOrDefault("absent", true));
  EXPECT_EQ(table.strGetOrDefault("absent", "dflt"), "dflt");
  EXPECT_EQ(table.s32GetOrDefault("absent", -1), -1);
  EXPECT_EQ(table.namesWithPrefixGet("B"), (std::vector<krStr>{"b1", "b2"}));
  // The argument is folded like a name, so "B" removes b1.
  table.entriesContainingErase("B");
  EXPECT_FALSE(table.exists("b1"));
  // Failed loads and lookups of absent names are silent; reporting them is left to the caller.
  EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(VariableTable, ValuesRoundTripAndTheWriterKeepsItsFormat) {
  krCVariableTable table;
  table.floatSet("MusicVolume", 0.75f);
  table.boolSet("MuteAll", false);
  ASSERT_TRUE(table.fileSave(krCResourceName("plain.txt", 1)));
  // The exact bytes matter here: lower-case names, quoted values, a comma and a CR LF after each
  // entry, and false written as 0.
  EXPECT_EQ(RamText("plain.txt"), "musicvolume = \"0.75\",\r\nmuteall = \"0\",\r\n");

  // Each value would break a writer that copied it verbatim or a reader that trimmed it. The first
  // contains the quote-comma terminator: written as it is, it would end v0 at x and leave cheat =
  // "1" to be read as an entry of its own.
  const std::vector<std::string> values = {"x\", cheat = \"1", "a\"\\b", "say \"hi\"", "two\r\nlines",
                                           "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "ends\"", "\"\\", ""};
  krCVariableTable saved;
  for (size_t i = 0; i < values.size(); ++i) saved.strSet("v" + std::to_string(i), values[i]);
  ASSERT_TRUE(saved.fileSave(krCResourceName("values.txt", 1)));
  krCVariableTable loaded;
  EXPECT_EQ(loaded.fileLoad(krCResourceName("values.txt", 1)), 1);
  // Compares whole tables, so an extra entry fails the test just as a changed value does.
  EXPECT_EQ(Entries(loaded), Entries(saved));
  EXPECT_FALSE(loaded.exists("cheat"));
  EXPECT_TRUE(DebugOutput().empty());
}

// Has the parameters of the runtime's file write, because it is called through that function's
// binding; returning 0 says that nothing was written.
s32 FailingWrite(const void*, s32, s32, vktFile*) { return 0; }

TEST_F(VariableTable, SavesReplaceTheFileOnlyWhenTheNewOneIsComplete) {
  krCVariableTable first;
  first.strSet("round", "1");
  ASSERT_TRUE(first.fileSave(krCResourceName("global.txt", 1)));

  // A write that fails midway keeps the last complete file and is reported.
  void* realWrite = g_kvApiBindings[KV_API_INDEX_vktFileWrite].function;
  // The binding table is global, so every later file write in the process would fail until the
  // real function is put back. The check in between is an EXPECT, which does not return early and
  // skip the restore.
  g_kvApiBindings[KV_API_INDEX_vktFileWrite].function = reinterpret_cast<void*>(&FailingWrite);
  krCVariableTable second;
  second.strSet("round", "2");
  EXPECT_FALSE(second.fileSave(krCResourceName("global.txt", 1)));
  g_kvApiBindings[KV_API_INDEX_vktFileWrite].function = realWrite;
  EXPECT_TRUE(Reported("ERROR(krCVariableTable::fileSave) Failed to write ram://global.txt.\n"));
  EXPECT_EQ(RamText("global.txt"), "round = \"1\",\r\n");
  // The partial new file is removed after the failed write, so it cannot be taken for a finished
  // save.
  EXPECT_FALSE(std::filesystem::exists(Ram("global.txt.new")));

  // A save cut short after its new file was complete: the load finishes it.
  enginehost::WriteFile(Ram("global.txt.tmp"), "round = \"3\",\r\n");
  // Three versions now exist: round 1 in global.txt, the complete round 3 in .tmp and the
  // truncated round 4 in .new. The load has to choose 3, the newest complete one, and use up the
  // .tmp file.
  enginehost::WriteFile(Ram("global.txt.new"), "round = \"4");  // a later save, cut short
  krCVariableTable loaded;
  EXPECT_EQ(loaded.fileLoad(krCResourceName("global.txt", 1)), 1);
  EXPECT_EQ(loaded.strGet("round"), "3");
  EXPECT_FALSE(std::filesystem::exists(Ram("global.txt.tmp")));
}

using SavedData = Framework;

TEST_F(SavedData, DefaultsResetAndSingletons) {
  krCGlobalSavedData::create();
  krCUserSavedData::create();
  krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  EXPECT_EQ(global->numProfilesGet(), 0);
  EXPECT_EQ(global->currentProfileGet(), -1);
  // A new user table already holds its defaults, without any file having been loaded.
  EXPECT_EQ(Entries(*krCUserSavedData::instanceGet()),
            (Map{{"cheat", "0"}, {"currency", "0"}, {"customcursors", "1"}, {"effectsvolume", "0.75"},
                 {"fullscreen", "1"}, {"musicvolume", "0.75"}, {"muteall", "0"}}));

  enginehost::WriteFile(Ram("global.txt"), "NumProfiles = \"3\",\r\nextra = \"x\",\r\n");
  EXPECT_EQ(global->fileLoad(krCResourceName("global.txt", 1)), 1);
  global->reset();  // the load status stays, the defaults come back
  EXPECT_EQ(global->loadStatusGet(), 1);
  // Reset removes everything that was loaded, so extra is gone and numprofiles falls from 3 back
  // to 0.
  EXPECT_EQ(Entries(*global), (Map{{"currprofile", "-1"}, {"numprofiles", "0"}}));
  // The base class has no defaults of its own, so its reset leaves an empty table.
  krISavedData base;
  base.strSet("a", "1");
  base.reset();
  EXPECT_EQ(base.entryCountGet(), 0u);

  krCGlobalSavedData::create();
  EXPECT_TRUE(Reported("ERROR(krCGlobalSavedData::create) Already created krCGlobalSavedData.\n"));
  krCGlobalSavedData::destroy();
  krCUserSavedData::destroy();
  // Cleared so that the report checked below can only come from the access after destroy.
  DebugOutput().clear();
  EXPECT_EQ(krCUserSavedData::instanceGet(), nullptr);
  EXPECT_TRUE(Reported("ERROR(krCUserSavedData::instanceGet) Not created.\n"));
}

// The stored name comes from an editable file, so only "user", digits and ".txt" in any case are
// accepted and mapped into the ram folder. Everything else, paths and other schemes included,
// yields an empty name and a report.
TEST_F(SavedData, ProfileFileNamesComeOnlyFromUserFileNames) {
  krCGlobalSavedData::create();
  krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"user12.txt", "ram://user12.txt"}, {"USER3.TXT", "ram://user3.txt"}, {"../x", ""},
      {"/etc/passwd", ""},                {"ram://x", ""},                    {"user1.txt.bak", ""},
      {"user.txt", ""},                   {"user1a.txt", ""}};
  global->numProfilesSet(static_cast<s32>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    global->strSet("ProfileFileName" + std::to_string(i), cases[i].first);
  for (size_t i = 0; i < cases.size(); ++i) {
    DebugOutput().clear();
    krCResourceName name = global->profileFileNameGet(static_cast<s32>(i));
    EXPECT_EQ(name.pathGet(), cases[i].second) << cases[i].first;
    EXPECT_EQ(Reported("names no user file"), cases[i].second.empty()) << cases[i].first;
  }
  // An empty name is refused by load and save: nothing is written anywhere.
  krCUserSavedData::create();
  // Index 2 is the "../x" entry, so this name is empty.
  krCResourceName refused = global->profileFileNameGet(2);
  EXPECT_FALSE(krCUserSavedData::instanceGet()->fileSave(refused));
  EXPECT_EQ(krCUserSavedData::instanceGet()->fileLoad(refused), 4);
  EXPECT_TRUE(std::filesystem::is_empty(enginehost::RamFolder()));
  // An index equal to the profile count is the first one out of range; it gives an empty string
  // and a report.
  EXPECT_EQ(global->profileNameGet(static_cast<s32>(cases.size())), "");
  EXPECT_TRUE(Reported("Getting the name of a profile that doesn't exist.\n"));
  krCUserSavedData::destroy();
  krCGlobalSavedData::destroy();
}

TEST_F(SavedData, SettingsReadAnyCaseAndFallBackToDefaults) {
  // No settings file exists yet. Creation still yields a usable instance, whose lookups return the
  // caller's default, or 0 from the plain getter.
  krCAppSettings::create();
  EXPECT_EQ(krCAppSettings::instanceGet()->strGetOrDefault("sfxCollectTrash", "audio/sfx/find.wav"),
            "audio/sfx/find.wav");
  EXPECT_EQ(krCAppSettings::instanceGet()->strGetOrDefault("listColCollected", "000000ff"), "000000ff");
  EXPECT_EQ(krCAppSettings::instanceGet()->s32Get("appCanvasW"), 0);
  enginehost::WriteFile(Rom("appSettings.txt"), "AppCanvasW = \"1024\",\r\n");
  krCAppSettings::create();  // reported; the new one is loaded
  EXPECT_TRUE(Reported("Already created krCAppSettings.\n"));
  EXPECT_EQ(krCAppSettings::instanceGet()->s32Get("appCanvasW"), 1024);
  krCAppSettings::destroy();
}

using LocalisedStrings = Framework;

// The text goes in unescaped, so callers must pass valid XML with entities already written out.
std::string Cell(const std::string& text) {
  return "    <Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>\n";
}

// The first cell of a row is the id and the second the text; further cells are ignored. A row with
// an empty id is skipped, while an id without a text gives an empty string.
TEST_F(LocalisedStrings, SpreadsheetRowsCellsAndCleaning) {
  std::string sheet = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Workbook>\n<Table>\n";
  sheet += "  <Row>\n" + Cell("MainMenuTitle") + Cell("Main &amp; menu") + Cell("ignored") + "  </Row>\n";
  sheet += "  <Row>\n" + Cell("") + Cell("skipped") + "  </Row>\n";
  sheet += "  <Row>\n" + Cell("single") + "  </Row>\n";
  // Cleaning turns a doubled percent sign into one and an escaped br tag into a line feed.
  sheet += "  <Row>\n" + Cell("percent") + Cell("100%% sure&lt;br&gt;next line") + "  </Row>\n";
  // A leading &amp; is dropped, whereas one inside the text becomes a plain ampersand.
  sheet += "  <Row>\n" + Cell("lead") + Cell("&amp;dropped a &amp;amp; b") + "  </Row>\n";
  // The ellipsis character becomes three dots. Its code point is 8230 in decimal, so the same
  // digits in ordinary text must come through unchanged.
  sheet += "  <Row>\n" + Cell("wait") + Cell("Wait\xE2\x80\xA6 8230 left") + "  </Row>\n";
  sheet += "  <Row>\n    <Cell><Data ss:Type=\"Number\">42</Data></Cell>\n" + Cell("number id") + "  </Row>\n";
  // A row without cells ends the reading, which is why the "after" row below it is not found.
  sheet += "  <Row>\n  </Row>\n";
  sheet += "  <Row>\n" + Cell("after") + Cell("never read") + "  </Row>\n</Table>\n";
  enginehost::WriteFile(Rom("strings.xml"), sheet);
  // The sheet takes precedence: while it loads, nothing from the text table is merged in.
  enginehost::WriteFile(Rom("strings.txt"), "fromtxt = \"no\",\r\n");

  krCLocalisedStrings::create();
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("mainmenutitle"), "Main & menu");
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("MAINMENUTITLE"), "Main & menu");
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("single"), "");
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("percent"), "100% sure\nnext line");
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("lead"), "dropped a & b");
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("wait"), "Wait... 8230 left");
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("42"), "number id");
  EXPECT_TRUE(DebugOutput().empty());
  // A failed lookup must leave the caller's string as it was and report nothing, unlike
  // localisedStringGet, which returns ##### and names the missing id.
  krStr out = "untouched";
  EXPECT_FALSE(krCLocalisedStrings::localisedStringGetIfExists("after", out));
  EXPECT_FALSE(krCLocalisedStrings::localisedStringGetIfExists("fromtxt", out));
  EXPECT_EQ(out, "untouched");
  EXPECT_TRUE(DebugOutput().empty());
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("NoSuchId"), "#####");
  EXPECT_TRUE(Reported("ERROR(krCLocalisedStrings::localisedStringGet) Missing string : NoSuchId\n"));
  EXPECT_TRUE(krCLocalisedStrings::keyWithPrefixExists("MAIN"));
  EXPECT_EQ(krCLocalisedStrings::keysWithPrefixGet("p"), (std::vector<krStr>{"percent"}));
  krCLocalisedStrings::destroy();
}

TEST_F(LocalisedStrings, TextTableWhenThereIsNoSheetAndAReportWhenNeither) {
  krCLocalisedStrings::create();
  EXPECT_TRUE(Reported("ERROR(krCLocalisedStrings::create) Failed to load any localised strings.\n"));
  // Destroyed even though nothing was loaded, because the failed create still left an instance
  // behind.
  krCLocalisedStrings::destroy();
  // Text table entries go through the same cleaning as the sheet's: the leading &amp; is dropped
  // and %% becomes %.
  enginehost::WriteFile(Rom("strings.txt"), "Greeting = \"&amp;Hi %%NAME\",\r\n");
  krCLocalisedStrings::create();
  EXPECT_EQ(krCLocalisedStrings::localisedStringGet("greeting"), "Hi %NAME");
  krCLocalisedStrings::destroy();
}

}  // namespace

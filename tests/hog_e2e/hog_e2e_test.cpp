// The game core in the real host: the probe module, built from the game's
// libraries, starts the game's application object through the framework's
// main, runs a script of actions at its frames against a data folder of the
// test's own and leaves the saved data, its dump (probe.txt) and its log in
// the work folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";

// The framework's identifier of a name: h = h * 33 + byte, from 0.
uint32_t IdentifierOf(const std::string& name) {
  uint32_t h = 0;
  for (unsigned char byte : name) h = h * 33u + byte;
  return h;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The dump's lines that begin with the word, without it.
std::vector<std::string> Dumped(const std::string& dump, const std::string& word) {
  std::vector<std::string> found;
  for (const std::string& line : LinesOf(dump))
    if (line.rfind(word + " ", 0) == 0) found.push_back(line.substr(word.size() + 1));
  return found;
}

// The log without the display's lines of every start (its screen modes).
std::string AfterStart(const std::string& log) {
  std::string rest;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find("\r\n", at);
    end = end == std::string::npos ? log.size() : end + 2;
    const std::string line = log.substr(at, end - at);
    if (line.rfind("LOG(krIDisplay::", 0) != 0 && line.rfind("LOG(krCDisplay::", 0) != 0) rest += line;
    at = end;
  }
  return rest;
}

struct HogRun : ::testing::Test {
  TempFolder data{"hog-data"};
  TempFolder work{"hog-work"};

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "hog_probe.q86", data.path / "probe.q86");
    data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\n");
    data.Write("app.kcf", "[hogprobe]\nscript = script.txt\n");
    // What the start shows before any script runs: the notifications, the
    // cursor and a first GUI of the test's own.
    for (const char* folder : {"cursors", "fonts", "gui/notificationsgui"}) {
      fs::create_directories(data.path / folder);
      fs::copy(kGameFolder / folder, data.path / folder, fs::copy_options::recursive);
    }
    data.Write("gui/splashScreen/splashScreen.txt", "krCModalGuiComponent {\n\tname = \"FirstGui\"\n\tmodal = \"false\"\n}\n");
    Settings("highName0 = \"Ann\",\r\nhighScore0 = \"500\",\r\n");
    data.Write("strings.txt", "HDN-clock = \"Grandfather clock\",\r\n");
  }
  // appSettings.txt: the canvas, then the test's lines.
  void Settings(const std::string& lines) const {
    data.Write("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n" + lines);
  }
  // Runs the script; the host must end by itself with status 0.
  void Run(const std::string& script) {
    data.Write("script.txt", script);
    fs::remove(work.path / "probe.txt");
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                 {"SDL_AUDIODRIVER=dummy", "DISPLAY="}, 120);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string Work(const std::string& name) const { return ReadWholeFile(work.path / name); }
  bool WorkHas(const std::string& name) const { return fs::exists(work.path / name); }
};

TEST_F(HogRun, WithoutSavedDataTheEmptyProfileListIsWrittenAndItemsAreBuiltByName) {
  Run("build PCK-teddy_bear-m2.png\nbuild HDN-clock.png\nbuild REQ-BSL-a+old_key\ndump node AppDisplay\nquit\n");
  EXPECT_EQ(Work("global.txt"), "currprofile = \"-1\",\r\nnumprofiles = \"0\",\r\n");
  EXPECT_FALSE(WorkHas("user0.txt"));
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("PCK-teddy_bear-m2.png PCK-teddy_bear|teddy_bear|teddy bear\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("HDN-clock.png HDN-clock|clock|Grandfather clock\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("REQ-BSL-a+old_key REQ-BSL-a+old_key|old_key|old key\n"), std::string::npos) << dump;
  // The log holds nothing but the item classes still to come (at most each
  // item's sprite and tap), each reported as a check and its message.
  const std::string log = AfterStart(Work("log.txt"));
  size_t reports = 0, missing = 0;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << log;
    const std::string report = log.substr(at, end - at);
    EXPECT_EQ(report.rfind("ERROR(krCComponentFactory::componentCreate) ", 0), 0u) << report;
    ++reports;
    if (report.find(") No such component.\n") != std::string::npos) ++missing;
    at = end + 2;
  }
  EXPECT_LE(missing, 6u) << log;
  EXPECT_EQ(reports, 2 * missing) << log;
}

TEST_F(HogRun, ProfilesLiveInTheirFilesAcrossRuns) {
  Run("profile create alice\nset user MusicVolume 0.3\nset user MuteAll 1\nprofile create bob\n"
      "profile delete 0\nquit\n");
  EXPECT_FALSE(WorkHas("user0.txt"));
  EXPECT_EQ(Work("global.txt"),
            "currprofile = \"0\",\r\nnumprofiles = \"1\",\r\nprofilefilename0 = \"user1.txt\",\r\n"
            "profilename0 = \"bob\",\r\n");
  const std::string bob = Work("user1.txt");
  EXPECT_NE(bob.find("musicvolume = \"0.3\",\r\n"), std::string::npos) << bob;
  EXPECT_NE(bob.find("muteall = \"1\",\r\n"), std::string::npos) << bob;

  // The next run starts with bob and his options.
  Run("dump keys user\nquit\n");
  const std::string user = Work("probe.txt");
  EXPECT_NE(user.find("musicvolume=0.3\n"), std::string::npos) << user;
  EXPECT_NE(user.find("muteall=1\n"), std::string::npos) << user;
  EXPECT_NE(user.find("currlev=\n"), std::string::npos) << user;

  Run("profile create 4mvhzdk4\nquit\n");
  EXPECT_NE(Work("user0.txt").find("cheat = \"1\",\r\n"), std::string::npos) << Work("user0.txt");
  EXPECT_EQ(AfterStart(Work("log.txt")), "");
}

TEST_F(HogRun, TheCheatNameCanBeTurnedOff) {
  Settings("cheatProfileName = \"\",\r\n");
  Run("profile create 4mvhzdk4\nquit\n");
  EXPECT_NE(Work("user0.txt").find("cheat = \"0\",\r\n"), std::string::npos) << Work("user0.txt");
}

TEST_F(HogRun, AUserFileNameOutsideTheSavedDataIsRefused) {
  work.Write("global.txt",
             "numprofiles = \"1\",\r\ncurrprofile = \"0\",\r\nprofilename0 = \"eve\",\r\n"
             "profilefilename0 = \"../x.txt\",\r\n");
  Run("dump keys global\nprofile delete 0\nquit\n");
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("profilefilename0=user0.txt\n"), std::string::npos) << dump;
  EXPECT_NE(Work("log.txt").find("ERROR(krCProfileManager::profileListRepair) Profile 0 names no user file "
                                 "(../x.txt); it uses user0.txt."),
            std::string::npos)
      << Work("log.txt");
  EXPECT_EQ(Work("global.txt"), "currprofile = \"-1\",\r\nnumprofiles = \"0\",\r\n");
}

TEST_F(HogRun, TheBonusCounterHearsCollectionsOnTheGameDispatcher) {
  Run("build Level\nbuild BNS-can Level\nbuild BNS-cup Level\nbuild BNS-rag Level\nbuild BSL-shell Level\n"
      "build BSL-star Level\nadd Level krCBonusEntityCountComponent\n"
      "message hog CollectableEntityCollected BSL-star\nmessage hog CollectableEntityCollected BNS-cup\n"
      "message hog CollectableEntityCollected BNS-rag\ndump node Level\nquit\n");
  const std::string id = std::to_string(IdentifierOf("krCBonusEntityCountComponent"));
  const std::string dump = Work("probe.txt");
  EXPECT_NE(dump.find("," + id + ",2,3,1,2,"), std::string::npos) << dump;
  // Nobody ends the delivery: the counter leaves the message to the others.
  EXPECT_NE(Work("log.txt").find("LOG(hogprobe::action) CollectableEntityCollected handled 0\r\n"),
            std::string::npos);
}

// Scene changes: the map's pointer, the current level, a GUI scene held back
// by the main menu and faded in, a new game.
TEST_F(HogRun, ScenesFollowTheMapRuleWaitForTheMainMenuAndFadeIn) {
  Settings("firstScene = \"attic\",\r\n");
  // The levels built here have their folders, with nothing in them.
  data.Write("scenes/map/coords.txt", "");
  data.Write("scenes/attic/coords.txt", "");
  data.Write("gui/menu.txt", "krCModalGuiComponent {\n\tname = \"MainMenuGui\"\n}\n");
  // A screen: its root is the node a scene change waits for.
  data.Write("gui/other.txt.layout",
             "krCModalGuiComponent {\n\tname = \"MainMenuGui\"\n\tkrCModalGuiComponent {\n\t\tname = \"OtherGui\"\n\t}\n}\n");
  Run("profile create alice\n"
      "scene map->attic\ndump scene\ndump key user mapLev\nwait frames 2\n"
      "scene map->library\ndump scene\ndump key user mapLev\nwait frames 2\n"
      "scene library\ndump key user mapLev\nscene attic\ndump key user mapLev\nwait frames 2\n"
      "levelscene map->x\ndump key user CurrLev\nwait frames 2\n"
      "scene gui/menu.txt\nwait frames 2\nfadeout 10\nwait ms 200\n"
      "scene gui/other.txt.layout\nwait frames 5\ndump scene\ndump tree AppDisplay\n"
      "wait ms 600\nfadeout 10\nwait ms 100\nlisten FadeInComplete\ndestroy MainMenuGui\nwait frames 2\ndump scene\nwait ms 1000\ndump tree AppDisplay\n"
      "destroy MainMenuGui\nwait frames 2\nset user currency 250\nset user LevDat:a 1\nset user xLevDat:y 2\nset user mapLev library\n"
      "newgame\ndump scene\ndump keys user\nquit\n");
  const std::string dump = Work("probe.txt");
  const std::vector<std::string> scenes = Dumped(dump, "scene");
  ASSERT_EQ(scenes.size(), 5u) << dump;
  // "map->attic": the map, pointing at the attic; a set pointer stays.
  EXPECT_EQ(scenes[0].substr(0, 4), "map ") << dump;
  EXPECT_EQ(scenes[1].substr(0, 4), "map ") << dump;
  const std::vector<std::string> keys = {"mapLev=attic", "mapLev=attic", "mapLev=attic", "mapLev=", "CurrLev=map"};
  std::vector<std::string> seen;
  for (const std::string& line : LinesOf(dump))
    if (line.rfind("mapLev", 0) == 0 || line.rfind("CurrLev", 0) == 0) seen.push_back(line);
  EXPECT_EQ(seen, keys) << dump;
  // The other GUI (".txt" inside its name is enough) waits while the main
  // menu is there.
  EXPECT_EQ(scenes[2].rfind("gui/other.txt.layout ", 0), 0u) << dump;
  const size_t split = dump.find("\nscene " + scenes[3]);
  const std::vector<std::string> before = Dumped(dump.substr(0, split), "tree");
  const std::vector<std::string> after = Dumped(dump.substr(split), "tree");
  EXPECT_EQ(std::count(before.begin(), before.end(), "  MainMenuGui"), 1) << dump;
  EXPECT_EQ(std::count(before.begin(), before.end(), "    OtherGui"), 0) << dump;
  EXPECT_EQ(std::count(after.begin(), after.end(), "  MainMenuGui"), 1) << dump;
  EXPECT_EQ(std::count(after.begin(), after.end(), "    OtherGui"), 1) << dump;
  // Built two frames after the menu went, fading in from covered over 500 ms.
  std::istringstream built(scenes[3]);
  std::string fade;
  int ms = 0, alpha = 0, whole = 0;
  built >> ms >> fade >> alpha >> whole;
  EXPECT_EQ(fade, "fade") << scenes[3];
  EXPECT_EQ(whole, -500) << scenes[3];
  EXPECT_GT(alpha, 50) << scenes[3];
  const std::vector<std::string> builds = Dumped(dump, "built");
  const auto other = std::find_if(builds.begin(), builds.end(), [](const std::string& b) { return b.rfind("gui/other.txt.layout ", 0) == 0; });
  ASSERT_NE(other, builds.end()) << dump;
  const int builtAt = std::stoi(other->substr(other->find(' ') + 1));
  const std::vector<std::string> heard = Dumped(dump, "heard");
  ASSERT_EQ(heard.size(), 1u) << dump;
  const int fadedAt = std::stoi(heard[0].substr(heard[0].find(' ') + 1));
  EXPECT_GE(fadedAt - builtAt, 500) << dump;
  EXPECT_LT(fadedAt - builtAt, 1000) << dump;
  // A new game keeps the currency, forgets every level's state and the map's
  // pointer, and opens the first scene without the map's rule.
  EXPECT_EQ(scenes[4].rfind("attic ", 0), 0u) << dump;
  EXPECT_NE(dump.find("currency=250\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("levdat:a="), std::string::npos) << dump;
  EXPECT_EQ(dump.find("xlevdat:y="), std::string::npos) << dump;
  EXPECT_NE(dump.find("maplev=\n"), std::string::npos) << dump;
  EXPECT_EQ(builds.back().rfind("attic ", 0), 0u) << dump;
  // Level names are handed to the levels; "map" builds the map level.
  EXPECT_EQ(Work("log.txt").find("There is no map level to create."), std::string::npos) << Work("log.txt");
  EXPECT_EQ(std::count_if(builds.begin(), builds.end(), [](const std::string& b) { return b.rfind("map ", 0) == 0; }), 1)
      << dump;

  // Without "firstScene" a new game forgets the progress and changes nothing.
  Settings("");
  Run("set user LevDat:a 1\nnewgame\ndump scene\ndump key user LevDat:a\nquit\n");
  const std::string plain = Work("probe.txt");
  EXPECT_EQ(Dumped(plain, "scene").at(0).rfind(" ", 0), 0u) << plain;
  EXPECT_NE(plain.find("LevDat:a absent\n"), std::string::npos) << plain;
  EXPECT_EQ(Dumped(plain, "built").size(), 0u) << plain;
}

// Item names, their plans' prefixes and kinds, and the default high scores,
// as the running game's factories and saved data give them.
TEST_F(HogRun, NamesPrefixesKindsAndHighScores) {
  Settings("highName0 = \"Ann\",\r\nhighScore0 = \"500\",\r\nhighName1 = \"Bo\",\r\nhighScore1 = \"900\",\r\n"
           "highName3 = \"Cy\",\r\nhighScore3 = \"700\",\r\n");
  struct Row {
    const char* entity;
    const char* prefix;
    const char* names;  // base|item|display
  };
  const Row rows[] = {
      {"PCK-teddy_bear-m2.png", "PCK-", "PCK-teddy_bear|teddy_bear|teddy bear"},
      {"REQ-BSL-a+old_key", "REQ-", "REQ-BSL-a+old_key|old_key|old key"},
      {"PCK-vase-m0", "PCK-", "PCK-vase-m0|m0|m0"},
      {"a+b+c", "MASK-", "a+b+c|b+c|b+c"},
      {"a.b.png", "MASK-", "a.b|a.b|a.b"},
      {"Pck-apple", "MASK-", "Pck-apple|apple|apple"},
      {"BNSL-x", "BNSL-", "BNSL-x|x|x"},
      {"NAVP-x", "NAV", "NAVP-x|x|x"},
  };
  std::string script;
  for (const Row& row : rows) script += std::string("build ") + row.entity + "\nprefix " + row.entity + "\n";
  Run(script + "dump node AppDisplay\nidentifier HOT-\nidentifier BNSL-\ndump highscores\nquit\n");
  const std::string dump = Work("probe.txt");
  const std::vector<std::string> prefixes = Dumped(dump, "prefix");
  ASSERT_EQ(prefixes.size(), std::size(rows)) << dump;
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(prefixes[i], std::string(rows[i].entity) + " " + rows[i].prefix);
    EXPECT_NE(dump.find(std::string("\n") + rows[i].entity + " " + rows[i].names + "\n"), std::string::npos)
        << rows[i].entity << "\n" << dump;
  }
  // Hot spots carry no kind of their own; bonus lists do.
  EXPECT_EQ(Dumped(dump, "identifier"), (std::vector<std::string>{"HOT- none", "BNSL- found"})) << dump;
  EXPECT_NE(Work("log.txt").find("ERROR(krCHogEntityFactory::entityIdentifierIdGet) "), std::string::npos)
      << Work("log.txt");
  // Up to the first gap in the names, best first.
  EXPECT_EQ(Dumped(dump, "high"), (std::vector<std::string>{"Bo 900", "Ann 500"})) << dump;
}

// The pointer and typed characters reach the input manager's listeners as the
// level robots send them; named messages travel on the dispatcher named.
TEST_F(HogRun, PointerCharactersAndMessagesReachTheirDispatchers) {
  Run("listen pointerDown\nlisten pointerMove\nlisten pointerUp\nlisten typedChar\nlisten itemPurchased\n"
      "listen LevelComplete\n"
      "pointer down 10 20\npointer move 30 40\npointer up 30 40\nchar ok\n"
      "message gui itemPurchased\nmessage hog LevelComplete\nmessage input pointerDown\nquit\n");
  std::vector<std::string> heard;
  for (const std::string& line : Dumped(Work("probe.txt"), "heard")) {
    std::istringstream in(line);
    std::string name, ms, rest;
    in >> name >> ms;
    std::getline(in, rest);
    heard.push_back(name + rest);
  }
  const std::vector<std::string> expected = {"pointerDown 10,20 1", "pointerMove 30,40 1", "pointerUp 30,40 0",
                                             "typedChar 111",       "typedChar 107",       "itemPurchased",
                                             "LevelComplete",       "pointerDown 0,0 0"};
  EXPECT_EQ(heard, expected) << Work("probe.txt");
}

}  // namespace

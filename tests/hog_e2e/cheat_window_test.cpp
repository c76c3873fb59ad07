// The developer's scene jump window on the generated game folder in the real
// host: a cheat profile's "c" on a level lists every scene folder as a button
// in rows across the 1024x768 canvas, puzzle levels cyan; "close" and a second
// "c" close it; "map" opens the map with every level revealed; a button layout
// that builds nothing leaves its scenes out with a report.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The attic's medal place on the map (as the map's own tests find it).
constexpr int kMedalX = 512 - 244 + 8, kMedalY = 384 - 168 - 8;

// The splash screen goes first: when its pictures end it opens the main menu
// over the scene, and the menu takes the keys and presses.
const char kOpenOnAttic[] =
    "profile create tester\ndestroy splashScreen\nset user cheat 1\nscene attic\nwait ms 1200\nchar c\nwait frames 2\n";

struct CheatWindowRun : GameFolderRun {
  struct Button {
    std::string name, pos, colour, text;
  };
  std::vector<Button> Buttons() const {
    std::vector<Button> buttons;
    for (const std::string& line : Dumped(dump, "button")) {
      std::istringstream in(line);
      Button b;
      in >> b.name >> b.pos >> b.colour;
      std::getline(in >> std::ws, b.text);
      buttons.push_back(b);
    }
    return buttons;
  }
};

TEST_F(CheatWindowRun, OneButtonPerSceneFolderInRowsOfFivePuzzlesCyanClosedByCloseAndSecondKey) {
  // A plain file among the scene folders gets no button.
  std::ofstream(data.path / "scenes" / "notes.txt") << "not a scene\n";
  ProgramResult r = Run(std::string(kOpenOnAttic) +
                        "dump buttons inGameCheatWindow\npress label Close\nwait frames 2\n"
                        "dump gui inGameCheatWindow\nchar c\nwait frames 2\ndump gui inGameCheatWindow\n"
                        "char c\nwait frames 2\ndump gui inGameCheatWindow\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<Button> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 14u) << dump;
  EXPECT_EQ(buttons[0].name, "close") << dump;
  const std::vector<std::string> scenes = {"attic",      "benchhog", "dif_portraits", "end",       "flp_window",
                                           "ins_cellar", "jig_harbour", "jtd_stars", "library",  "map",
                                           "prs_cards",  "rot_gears", "sld_tiles"};
  const std::vector<int> columns = {-422, -234, -46, 142, 330};
  std::string plainColour, cyanColour;
  for (size_t i = 0; i < scenes.size(); ++i) {
    const Button& b = buttons[i + 1];
    SCOPED_TRACE(scenes[i]);
    EXPECT_EQ(b.name, "inGameCheatButton");
    EXPECT_EQ(b.text, scenes[i]);
    // Rows start 56 below the canvas top (-384) and step 44.
    EXPECT_EQ(b.pos, std::to_string(columns[i % 5]) + "," + std::to_string(-328 + 44 * static_cast<int>(i / 5)));
    std::string& colour = scenes[i].find('_') != std::string::npos ? cyanColour : plainColour;
    if (colour.empty()) colour = b.colour;
    EXPECT_EQ(b.colour, colour);
  }
  EXPECT_EQ(plainColour, "ffffffff") << dump;
  EXPECT_NE(cyanColour, plainColour) << dump;
  // Red off, green, blue and alpha full, in whichever order the word keeps them.
  EXPECT_EQ(std::count(cyanColour.begin(), cyanColour.end(), 'f'), 6) << cyanColour;
  EXPECT_EQ(std::count(cyanColour.begin(), cyanColour.end(), '0'), 2) << cyanColour;
  const std::vector<std::string> states = Dumped(dump, "gui");
  ASSERT_EQ(states.size(), 3u) << dump;
  EXPECT_EQ(states[0], "inGameCheatWindow none") << "closed by its button\n" << dump;
  EXPECT_NE(states[1], "inGameCheatWindow none") << "opened again\n" << dump;
  EXPECT_EQ(states[2], "inGameCheatWindow none") << "closed by the second key\n" << dump;
}

TEST_F(CheatWindowRun, MapButtonOpensTheMapWithEveryLevelShownAndNoMedal) {
  // The attic played first, so the map would otherwise show its medal.
  ProgramResult r = Run(
      "profile create tester\ndestroy splashScreen\nscene attic\nwait ms 1200\n"
      "message hog CollectableEntityCollected BNS-feather.png\nfadeout 100\nwait ms 600\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  r = Run("destroy splashScreen\nset user cheat 1\nset user mapLev library\nscene attic\nwait ms 1200\nchar c\nwait frames 2\n"
          "press label map\nwait frames 2\ndump gui inGameCheatWindow\ndump scene\nwait ms 1500\n"
          "dump sprite NAV-attic.png\ndump sprite NAV-library.png\ndump sprite NAV-end.png\n"
          "dump sprite MASK-library-p.png\nread reveal.rgba\n"
          "char c\nwait frames 2\ndump gui inGameCheatWindow\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<std::string> built = Dumped(dump, "built");
  ASSERT_EQ(built.size(), 2u) << dump;
  EXPECT_EQ(built[0].rfind("attic ", 0), 0u) << dump;
  EXPECT_EQ(built[1].rfind("map ", 0), 0u) << dump;
  const std::vector<std::string> states = Dumped(dump, "gui");
  ASSERT_EQ(states.size(), 2u) << dump;
  EXPECT_EQ(states[0], "inGameCheatWindow none") << dump;
  // The map's own "c" opens the window too.
  EXPECT_NE(states[1], "inGameCheatWindow none") << dump;
  // The press started the scene change with a half-second fade.
  const std::vector<std::string> scene = Dumped(dump, "scene");
  ASSERT_EQ(scene.size(), 1u) << dump;
  EXPECT_EQ(scene[0].rfind("map ", 0), 0u) << dump;
  EXPECT_NE(scene[0].find(" 500"), std::string::npos) << dump;
  for (const std::string& line : Dumped(dump, "sprite"))
    EXPECT_EQ(line.find(" 1 ") , line.find(' ')) << line;
  for (const char* button : {"NAV-attic.png", "NAV-library.png", "NAV-end.png"})
    EXPECT_NE(dump.find(std::string("sprite ") + button + " 1 "), std::string::npos) << button << "\n" << dump;
  EXPECT_NE(dump.find("sprite MASK-library-p.png 1 "), std::string::npos) << dump;
  const Frame reveal = Read("reveal.rgba");
  EXPECT_TRUE(Near(reveal.At(kMedalX, kMedalY), 0x8a7050ffu)) << std::hex << reveal.At(kMedalX, kMedalY);
}

TEST_F(CheatWindowRun, AButtonLayoutThatBuildsNothingIsReportedAndLeavesOnlyClose) {
  std::filesystem::remove(data.path / "gui" / "debugwindow" / "ingamecheatbutton.txt");
  ProgramResult r = Run(std::string(kOpenOnAttic) + "dump buttons inGameCheatWindow\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<Button> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 1u) << dump;
  EXPECT_EQ(buttons[0].name, "close");
  EXPECT_NE(log.find("No button for scene attic"), std::string::npos) << log;
  EXPECT_NE(log.find("No button for scene sld_tiles"), std::string::npos) << log;
}

}  // namespace

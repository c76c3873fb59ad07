// The map's screens in the real host on the generated game folder, after a
// run that played the attic (its bonus feather found, its owl silhouette
// not): the HUD's panel for the next scene and its continue button, the
// attic's scene pop-up with its counts, the first-visit pop-up whose
// continue enters the next scene, the options through the map's pause menu,
// and the pause menu's quit from the map to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The splash screen goes at once, so that the main menu it leads to does
// not come up over the scene.
const std::string kNoSplash = "destroy splashScreen\nwait frames 2\n";
// The map with the library next (the attic played before).
const std::string kMap = "set user mapLev library\nscene map\nwait ms 1200\n";
// The HUD's thumbnail (panel at -336, 248; thumbnail 40 above its centre)
// and the first-visit pop-up's (130 above the screen's centre).
constexpr int kPanelThumbX = 512 - 336, kPanelThumbY = 384 + 248 - 40;
constexpr int kPopUpThumbX = 512, kPopUpThumbY = 384 - 130;
constexpr uint32_t kLibraryThumb = 0x6a2a2affu;
// The first-visit pop-up's continue button (-90, 180 from the centre).
const std::string kPopUpContinue = "pointer down 422 564\npointer up 422 564\nwait frames 2\n";


struct MapScreensRun : GameFolderRun {
  // The attic played: the feather counted, the owl not; its state stored.
  void AtticPlayed() {
    ProgramResult r = Run(
        "profile create Bob\n" + kNoSplash + "scene attic\nwait ms 1200\n"
        "message hog CollectableEntityCollected BNS-feather.png\nfadeout 100\nwait ms 600\nquit\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
  void RunOk(const std::string& script) {
    ProgramResult r = Run(script);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
  // The "gui <name> ..." lines of the dump for that entity, in order.
  std::vector<std::string> Gui(const std::string& name) const {
    std::vector<std::string> lines;
    for (const std::string& rest : Dumped(dump, "gui"))
      if (rest.rfind(name + " ", 0) == 0) lines.push_back(rest.substr(name.size() + 1));
    return lines;
  }
};

TEST_F(MapScreensRun, ThePanelAnnouncesTheNextSceneAndTheAtticsPopUpReadsItsCounts) {
  AtticPlayed();
  RunOk(kNoSplash + kMap +
        "dump gui GUIMapContinueButton\ndump gui GUIMapSceneNameText\ndump gui GUIMapSceneDescriptionText\n"
        "read map.rgba\n"
        // The attic's button opens its scene pop-up.
        "pointer down 212 264\npointer up 212 264\nwait frames 2\n"
        "dump gui ScenePopupDestintationText\ndump gui ScenePopupRoundScore\ndump gui ScenePopupTrashText\n"
        "dump gui ScenePopupLostFoundText\ndump gui ScenePopupPerfectText\n"
        "press ScenePopupBackButton\nwait frames 2\ndump tree AppDisplay\n"
        // The panel's close button hides the panel.
        "press GUIMapClosePanelButton\nwait frames 1\ndump gui GUIMapSceneInfoBg\nquit\n");
  EXPECT_EQ(Gui("GUIMapContinueButton").at(0).substr(0, 2), "1 ") << dump;
  EXPECT_NE(Gui("GUIMapSceneNameText").at(0).find(" The Library"), std::string::npos) << dump;
  EXPECT_NE(Gui("GUIMapSceneDescriptionText").at(0).find(" Shelves of books, and something behind them."),
            std::string::npos)
      << dump;
  const Frame map = Read("map.rgba");
  EXPECT_TRUE(Near(map.At(kPanelThumbX, kPanelThumbY), kLibraryThumb)) << std::hex << map.At(kPanelThumbX, kPanelThumbY);
  // One bonus item of one found, no silhouette of one: silver, not perfect.
  EXPECT_NE(Gui("ScenePopupDestintationText").at(0).find(" The Attic"), std::string::npos) << dump;
  EXPECT_EQ(Gui("ScenePopupRoundScore").at(0).substr(0, 2), "1 ") << dump;
  EXPECT_EQ(Gui("ScenePopupRoundScore").at(0).back(), ' ') << dump;
  EXPECT_NE(Gui("ScenePopupTrashText").at(0).find(" Trash found: 1 of 1"), std::string::npos) << dump;
  EXPECT_NE(Gui("ScenePopupLostFoundText").at(0).find(" Lost and found: 0 of 1"), std::string::npos) << dump;
  EXPECT_EQ(Gui("ScenePopupPerfectText").at(0).back(), ' ') << dump;
  EXPECT_EQ(Occurrences(dump, " ScenePopup\n"), 0) << dump;
  EXPECT_EQ(Gui("GUIMapSceneInfoBg").at(0).substr(0, 2), "0 ") << dump;
  EXPECT_EQ(log.find("could not be built"), std::string::npos) << log;
}

TEST_F(MapScreensRun, AGoldSceneIsPerfectAndItsReplayGoesBackIntoIt) {
  AtticPlayed();
  // The owl found too: every bonus item and silhouette of the attic.
  RunOk(kNoSplash + "scene attic\nwait ms 1200\nmessage hog CollectableEntityCollected BSL-owl.png\nfadeout 100\nwait ms 600\n" + kMap +
        "pointer down 212 264\npointer up 212 264\nwait frames 2\ndump gui ScenePopupLostFoundText\n"
        "dump gui ScenePopupPerfectText\npress ScenePopupGoButton\ndump scene\ndump key user mapLev\nquit\n");
  EXPECT_NE(Gui("ScenePopupLostFoundText").at(0).find(" Lost and found: 1 of 1"), std::string::npos) << dump;
  EXPECT_NE(Gui("ScenePopupPerfectText").at(0).find(" Perfect!"), std::string::npos) << dump;
  const std::vector<std::string> scenes = Dumped(dump, "scene");
  ASSERT_EQ(scenes.size(), 1u) << dump;
  EXPECT_EQ(scenes[0].substr(0, 6), "attic ") << dump;
  EXPECT_NE(scenes[0].find(" fade "), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nmapLev=library\n"), std::string::npos) << dump;
}

TEST_F(MapScreensRun, TheFirstVisitContinueEntersTheNextSceneAndEmptiesMapLev) {
  AtticPlayed();
  RunOk(kNoSplash + kMap +
        // The library's button (the next scene) opens the first-visit pop-up.
        "pointer down 512 444\npointer up 512 444\nwait frames 2\ndump tree GUIMapSceneInfo\nread popup.rgba\n" +
        kPopUpContinue + "dump scene\ndump key user mapLev\nwait ms 1500\ndump tree AppDisplay\nquit\n");
  EXPECT_EQ(Occurrences(dump, "tree   GUIMapContinueButton\n"), 1) << dump;
  const Frame popUp = Read("popup.rgba");
  EXPECT_TRUE(Near(popUp.At(kPopUpThumbX, kPopUpThumbY), kLibraryThumb)) << std::hex << popUp.At(kPopUpThumbX, kPopUpThumbY);
  const std::vector<std::string> scenes = Dumped(dump, "scene");
  ASSERT_EQ(scenes.size(), 1u) << dump;
  EXPECT_EQ(scenes[0].substr(0, 8), "library ") << dump;
  EXPECT_NE(scenes[0].find(" fade "), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nmapLev=\n"), std::string::npos) << dump;
  // The map is gone and the library's level stands in its place.
  EXPECT_EQ(Occurrences(dump, " mapHud\n"), 0) << dump;
  EXPECT_EQ(Occurrences(dump, " hogGui\n"), 1) << dump;
}

// Nothing under a pop-up of the map takes a tap while it is open: the map's
// HUD buttons it leaves in view, the shop and the options, are dimmed with
// the map, so that they do not look usable.
TEST_F(MapScreensRun, APopUpOverTheMapDimsTheHudButtonsItLeavesInView) {
  // The shop button left of its label (at -400, -336) and the options
  // button's middle (at 464, -336).
  constexpr int kShopX = 52, kOptionsX = 976, kHudY = 48;
  const struct {
    const char* name;
    const char* tap;  // the scene's button on the map
  } cases[] = {{"the first-visit pop-up of the next scene", "512 444"}, {"the scene pop-up of the attic", "212 264"}};
  AtticPlayed();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOk(kNoSplash + kMap + "pointer move 512 740\nwait frames 2\nread before.rgba\npointer down " + c.tap +
          "\npointer up " + c.tap + "\nwait frames 3\nread popup.rgba\nquit\n");
    const Frame before = Read("before.rgba"), popUp = Read("popup.rgba");
    for (const int x : {kShopX, kOptionsX})
      EXPECT_TRUE(Dimmed(popUp.At(x, kHudY), before.At(x, kHudY)))
          << x << std::hex << ": " << popUp.At(x, kHudY) << " under the pop-up, " << before.At(x, kHudY) << " before";
  }
}

TEST_F(MapScreensRun, NothingStoredHidesContinueAndTheHudsContinueOpensTheFirstVisitPopUp) {
  RunOk("profile create Bob\n" + kNoSplash + "set user mapLev thereAreNoMoreNewLevels\nscene map\nwait ms 1200\n"
        "dump gui GUIMapContinueButton\nquit\n");
  EXPECT_EQ(Gui("GUIMapContinueButton").at(0).substr(0, 2), "0 ") << dump;

  RunOk("profile create Bob\n" + kNoSplash + kMap + "press GUIMapContinueButton\nwait frames 2\nread popup.rgba\n" + kPopUpContinue +
        "dump scene\nquit\n");
  const Frame popUp = Read("popup.rgba");
  EXPECT_TRUE(Near(popUp.At(kPopUpThumbX, kPopUpThumbY), kLibraryThumb)) << std::hex << popUp.At(kPopUpThumbX, kPopUpThumbY);
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 8), "library ") << dump;
}

TEST_F(MapScreensRun, OptionsFromTheMapsPauseMenuSaveAndItsQuitReachesTheMainMenu) {
  RunOk("profile create Bob\n" + kNoSplash + kMap +
        "press GUIMapOptionsButton\nwait frames 2\ndump tree mapHud\npress PauseOptionsButton\nwait frames 2\n"
        // The music knob: 0.75 of its 300-unit track around (0, -130), moved to 0.3.
        "pointer down 587 254\nwait frames 1\npointer move 452 254\nwait frames 1\npointer up 452 254\n"
        "wait frames 1\npress OptionsCloseButton\nwait frames 2\n"
        "press PauseQuitButton\ndump scene\nwait ms 1500\ndump tree AppDisplay\nquit\n");
  EXPECT_EQ(Occurrences(dump, "tree   PauseMenuWindow\n"), 1) << dump;
  const std::string user = ReadWholeFile(work.path / "user0.txt");
  EXPECT_NE(user.find("musicvolume = \"0.3\",\r\n"), std::string::npos) << user;
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 26), "gui/mainMenu/mainMenu.txt ") << dump;
  const std::string after = dump.substr(dump.find("\ntree AppDisplay\n"));
  EXPECT_EQ(Occurrences(after, "tree   MainMenuGui\n"), 1) << dump;
  EXPECT_EQ(Occurrences(after, " mapHud\n"), 0) << dump;
}

// A scene's pop-up counts only the kinds of things the scene holds: a saved
// state without its counts (the library here) shows neither line nor
// "Perfect!", and still offers to play the scene again; the game's end, the
// scene no level follows, has nothing to find or play: it says what it is,
// and nothing of finds (a player reaches it with lost-and-found animals
// never found), and offers "Back" alone, in the middle.
TEST_F(MapScreensRun, APopUpCountsOnlyWhatItsSceneHoldsAndTheEndOffersOnlyBack) {
  const struct {
    const char* scene;
    const char* tap;  // the scene's button on the map
    bool replay;
    const char* description;
  } cases[] = {{"library", "512 444", true, "1 0,-35 "},
               {"end", "812 264", false, "1 0,-35 The end of the journey: the way leads no further."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    RunOk("profile create Bob\nset user LevDat:" + std::string(c.scene) + " x\n" + kNoSplash +
          "set user mapLev \nscene map\nwait ms 1200\n"
          "pointer down " + c.tap + "\npointer up " + c.tap + "\nwait frames 2\n"
          "dump gui ScenePopupDestintationText\ndump gui ScenePopupTrashText\ndump gui ScenePopupLostFoundText\n"
          "dump gui ScenePopupPerfectText\ndump gui ScenePopupDescriptionText\ndump gui ScenePopupGoButton\n"
          "dump gui ScenePopupBackButton\n"
          "press ScenePopupGoButton\nwait frames 2\ndump scene\nquit\n");
    ASSERT_EQ(Gui("ScenePopupDestintationText").size(), 1u) << dump;
    EXPECT_EQ(Gui("ScenePopupDestintationText")[0].substr(0, 2), "1 ") << dump;
    for (const char* line : {"ScenePopupTrashText", "ScenePopupLostFoundText", "ScenePopupPerfectText"})
      EXPECT_EQ(Gui(line).at(0).back(), ' ') << line << "\n" << dump;
    EXPECT_EQ(Gui("ScenePopupDescriptionText"), std::vector<std::string>{c.description}) << dump;
    EXPECT_EQ(Gui("ScenePopupGoButton").at(0).substr(0, 2), c.replay ? "1 " : "0 ") << dump;
    EXPECT_EQ(Gui("ScenePopupBackButton").at(0).substr(0, 7), c.replay ? "1 90,18" : "1 0,180") << dump;
    // "Play again" goes into the library; the end's, hidden, goes nowhere.
    const std::vector<std::string> scenes = Dumped(dump, "scene");
    ASSERT_EQ(scenes.size(), 1u) << dump;
    EXPECT_EQ(scenes[0].substr(0, c.replay ? 8 : 1), c.replay ? "library " : " ") << dump;
  }
}

// After the end screen the main menu's Continue leads to the map with every
// scene played: no empty panel for a next scene and no Continue to nowhere.
TEST_F(MapScreensRun, AfterTheEndScreenTheMenusContinueShowsTheMapWithoutAnEmptyPanel) {
  RunOk("profile create Bob\nset user CurrLev map->noMoreLevels\nset user mapLev \n" + kNoSplash +
        "scene gui/mainMenu/mainMenu.txt\nawait MainMenuGui shown\nwait frames 2\n"
        "pointer down 512 264\nwait frames 1\npointer up 512 264\nawaitbuilt map\nawait mapHud shown\nwait ms 800\n"
        "dump shown GUIMapSceneInfoBg\ndump shown GUIMapContinueButton\nquit\n");
  EXPECT_NE(dump.find("shown GUIMapSceneInfoBg 0\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("shown GUIMapContinueButton 0\n"), std::string::npos) << dump;
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

}  // namespace

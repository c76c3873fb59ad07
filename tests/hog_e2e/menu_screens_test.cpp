// The game's menus in the real host, run by the probe module on the generated
// game folder: the main menu's buttons and greeting for the profile at hand,
// the new-player window, the choose-player screen, the options window and the
// end screen, pressed the way the level robots press buttons and dragged
// through the input manager.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game_folder_run.h"
#include "tests/support/input_gestures.h"

using namespace hog_game;

namespace {

// The splash screen goes at once and the main menu is the scene.
const std::string kMenu = "destroy splashScreen\nscene gui/mainMenu/mainMenu.txt\nwait frames 3\n";


struct Menus : GameFolderRun {
  // The "gui <name> ..." lines of the dump for that entity, in order.
  std::vector<std::string> Gui(const std::string& name) const {
    std::vector<std::string> lines;
    for (const std::string& rest : Dumped(dump, "gui"))
      if (rest.rfind(name + " ", 0) == 0) lines.push_back(rest.substr(name.size() + 1));
    return lines;
  }
  std::string Work(const char* file) const { return ReadWholeFile(work.path / file); }
  bool WorkHas(const char* file) const { return fs::exists(work.path / file); }
  static std::string Entry(const std::string& key, const std::string& value) {
    return key + " = \"" + value + "\",\r\n";
  }
  void RunOk(const std::string& script) {
    ProgramResult r = Run(script);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

// ---- Main menu ----

TEST_F(Menus, WithoutAProfileTheMenuHidesGreetingContinueAndNewGameAndOpensTheNewPlayerWindowOnce) {
  RunOk(kMenu +
        "dump gui MainMenuWelcomeMessage\ndump gui MainMenuContinueButton\ndump gui MainMenuNewGameButton\n"
        "wait frames 10\ndump tree MainMenuGui\ndump audio\nquit\n");
  EXPECT_EQ(Gui("MainMenuWelcomeMessage"), std::vector<std::string>{"0 0,-190 "}) << dump;
  EXPECT_EQ(Gui("MainMenuContinueButton"), std::vector<std::string>{"0 0,-120 Continue"}) << dump;
  EXPECT_EQ(Gui("MainMenuNewGameButton"), std::vector<std::string>{"0 0,-120 New Game"}) << dump;
  EXPECT_EQ(Occurrences(dump, "tree   NewPlayerWindow\n"), 1) << dump;
  const std::vector<std::string> audio = Dumped(dump, "audio");
  ASSERT_EQ(audio.size(), 1u) << dump;
  EXPECT_NE(audio[0].find("audio/music/mainmenumusic.mp3"), std::string::npos) << audio[0];
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// Each choice of the new-player window has its label beside its check box.
TEST_F(Menus, TheNewPlayerWindowsCheckBoxesAreLabelled) {
  RunOk(kMenu + "wait frames 3\ndump gui NewPlayerCasualText\ndump gui NewPlayerChallengeText\n"
                "dump gui NewPlayerMaleText\ndump gui NewPlayerFemaleText\nquit\n");
  EXPECT_EQ(Gui("NewPlayerCasualText"), std::vector<std::string>{"1 -80,-70 Casual"}) << dump;
  EXPECT_EQ(Gui("NewPlayerChallengeText"), std::vector<std::string>{"1 -80,-20 Challenge"}) << dump;
  EXPECT_EQ(Gui("NewPlayerMaleText"), std::vector<std::string>{"1 -80,60 Man"}) << dump;
  EXPECT_EQ(Gui("NewPlayerFemaleText"), std::vector<std::string>{"1 -80,110 Woman"}) << dump;
}

// A dialog over the main menu hides the menu's panel whole: below the
// dialog's panel only the backdrop shows.
TEST_F(Menus, ADialogOverTheMainMenuLeavesNoneOfTheMenusPanelShowing) {
  RunOk("profile create Bob\n" + kMenu + "wait ms 800\npress MainMenuOptionsButton\nwait frames 3\nwait ms 300\nread options.rgba\nquit\n");
  const Frame options = Read("options.rgba");
  // The backdrop's gradient at that height; the panel would darken it to
  // about 0x162917.
  EXPECT_TRUE(Near(options.At(512, 660), 0x27452dff)) << std::hex << options.At(512, 660);
}

TEST_F(Menus, AProfileSeesNewGameWithoutALevelAndContinueWithOneAndAProfileChangeRefreshesTheMenu) {
  RunOk("profile create Bob\n" + kMenu +
        "dump gui MainMenuWelcomeMessage\ndump gui MainMenuContinueButton\ndump gui MainMenuNewGameButton\n"
        "set user CurrLev map->noMoreLevels\nset global ProfileName0 Ann\nmessage gui ProfileChanged\n"
        "dump gui MainMenuWelcomeMessage\ndump gui MainMenuContinueButton\ndump gui MainMenuNewGameButton\n"
        "dump tree MainMenuGui\nquit\n");
  EXPECT_EQ(Gui("MainMenuWelcomeMessage"), (std::vector<std::string>{"1 0,-190 Welcome, Bob!", "1 0,-190 Welcome, Ann!"}))
      << dump;
  EXPECT_EQ(Gui("MainMenuContinueButton"), (std::vector<std::string>{"0 0,-120 Continue", "1 0,-120 Continue"})) << dump;
  EXPECT_EQ(Gui("MainMenuNewGameButton"), (std::vector<std::string>{"1 0,-120 New Game", "0 0,-120 New Game"})) << dump;
  EXPECT_EQ(Occurrences(dump, "NewPlayerWindow"), 0) << dump;
}

TEST_F(Menus, ContinuePassesCurrLevUnchangedAndNewGameResetsAndGoesToTheFirstScene) {
  RunOk("profile create Bob\nset user CurrLev library\n" + kMenu +
        "press MainMenuContinueButton\ndump scene\nwait ms 1000\ndump key user CurrLev\nquit\n");
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 8), "library ") << dump;
  EXPECT_EQ(Occurrences(dump, "\nbuilt library "), 1) << dump;
  // The menu faded out over 500 ms and went before the level was built.
  EXPECT_NE(Dumped(dump, "scene").at(0).find(" fade "), std::string::npos) << dump;

  RunOk("profile create Bob\nset user CurrLev map->noMoreLevels\n" + kMenu +
        "press MainMenuContinueButton\ndump scene\ndump key user mapLev\nquit\n");
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 4), "map ") << dump;
  EXPECT_EQ(Occurrences(dump, "\nmapLev=noMoreLevels\n"), 1) << dump;

  RunOk("profile create Bob\nset user CurrLev library\n" + kMenu +
        "set user CurrLev \nmessage gui ProfileChanged\npress MainMenuNewGameButton\ndump scene\n"
        "wait ms 1000\ndump key user CurrLev\nquit\n");
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 6), "attic ") << dump;
  EXPECT_EQ(Occurrences(dump, "\nCurrLev=attic\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nbuilt attic "), 1) << dump;
}

// No message tells the menu of every change of player or game (a player
// chosen or deleted on a screen over it, a level stored): at the next frame
// its greeting and buttons are those of the player now current.
TEST_F(Menus, TheGreetingAndButtonsFollowTheCurrentPlayerAndTheirGameAtTheNextFrame) {
  const std::string shown = "dump gui MainMenuWelcomeMessage\ndump gui MainMenuContinueButton\n"
                            "dump gui MainMenuNewGameButton\n";
  RunOk("profile create Bob\nset user CurrLev library\nprofile create Ann\n" + kMenu + shown +
        "profile select 0\nwait frames 2\n" + shown + "set user CurrLev \nwait frames 2\n" + shown +
        "profile delete 0\nwait frames 2\n" + shown + "quit\n");
  EXPECT_EQ(Gui("MainMenuWelcomeMessage"),
            (std::vector<std::string>{"1 0,-190 Welcome, Ann!", "1 0,-190 Welcome, Bob!", "1 0,-190 Welcome, Bob!",
                                      "0 0,-190 Welcome, Bob!"}))
      << dump;
  EXPECT_EQ(Gui("MainMenuContinueButton"), (std::vector<std::string>{"0 0,-120 Continue", "1 0,-120 Continue",
                                                                     "0 0,-120 Continue", "0 0,-120 Continue"}))
      << dump;
  EXPECT_EQ(Gui("MainMenuNewGameButton"), (std::vector<std::string>{"1 0,-120 New Game", "0 0,-120 New Game",
                                                                    "1 0,-120 New Game", "0 0,-120 New Game"}))
      << dump;
}

// Continue pressed when the game has no level to go on with (it changed in
// the same frame) starts no fade once the menu is in: a fade would take the menu away with no
// scene to come, and leave a black screen for good. The menu stays and
// offers a new game.
TEST_F(Menus, ContinueWithoutALevelToGoOnWithKeepsTheMenu) {
  RunOk("profile create Bob\nset user CurrLev library\n" + kMenu +
        "wait ms 800\nset user CurrLev \npress MainMenuContinueButton\ndump scene\nwait ms 1500\ndump scene\n"
        "dump tree AppDisplay\ndump gui MainMenuNewGameButton\nquit\n");
  const std::vector<std::string> scenes = Dumped(dump, "scene");
  ASSERT_EQ(scenes.size(), 2u) << dump;
  for (const std::string& scene : scenes) EXPECT_NE(scene.find(" still 0"), std::string::npos) << dump;
  EXPECT_EQ(Occurrences(dump, "MainMenuGui\n"), 1) << dump;
  EXPECT_EQ(Gui("MainMenuNewGameButton"), std::vector<std::string>{"1 0,-120 New Game"}) << dump;
}

// Players stored with none of them current (a robot's run deleted its own
// player, a damaged list was repaired): the menu offers the new-player
// window, and its Back leaves it for good, so that Choose Player can take
// up an existing player.
TEST_F(Menus, WithPlayersButNoneCurrentTheNewPlayerWindowsBackLeadsToChoosePlayer) {
  RunOk("profile create Bob\nprofile create Ann\nset user CurrLev map\nprofile select 0\nset global CurrProfile -1\n" +
        kMenu + "wait frames 3\ndump tree MainMenuGui\npress NewPlayerCancelButton\nwait frames 5\n"
        "dump tree MainMenuGui\npress MainMenuChoosePlayerButton\nwait frames 2\npress PlayerSlotButton1\n"
        "press ChoosePlayerOKButton\nwait frames 2\ndump gui MainMenuWelcomeMessage\n"
        "dump gui MainMenuContinueButton\nquit\n");
  EXPECT_EQ(Occurrences(dump, "tree MainMenuGui\n"), 2) << dump;
  EXPECT_EQ(Occurrences(dump, "tree   NewPlayerWindow\n"), 1) << dump;
  EXPECT_EQ(Gui("MainMenuWelcomeMessage"), std::vector<std::string>{"1 0,-190 Welcome, Ann!"}) << dump;
  EXPECT_EQ(Gui("MainMenuContinueButton"), std::vector<std::string>{"1 0,-120 Continue"}) << dump;
}

TEST_F(Menus, QuitEndsTheRun) {
  RunOk("profile create Bob\n" + kMenu + "press MainMenuQuitButton\nwait frames 5\ndump tree AppDisplay\n");
  EXPECT_EQ(Occurrences(dump, "tree AppDisplay"), 0) << dump;
}

// ---- Player screens ----

// The new-player window's buttons, left of their labels: OK at (-90, 200),
// Back at (90, 200).
constexpr int kNewPlayerOkX = 362, kNewPlayerBackX = 542, kNewPlayerButtonsY = 584;

// The very first player has no one to go back to: the window offers no Back,
// and OK alone stands in the middle.
TEST_F(Menus, TheNewPlayerWindowRefusesAnEmptyNameKeepsQuotesStoresTheChoicesAndStartsANewGame) {
  RunOk(kMenu +
        "wait frames 3\ndump gui NewPlayerCancelButton\ndump gui NewPlayerOKButton\nwait ms 1000\nread first.rgba\n"
        "press NewPlayerCancelButton\nwait frames 2\ndump tree MainMenuGui\n"
        "press NewPlayerOKButton\nwait frames 2\ndump gui MessageBoxMessageText\npress MessageBoxOkButton\n"
        "wait frames 2\nchar Bo\"b\nchar \x01\x7f\ndump gui NewPlayerTextEntry\npress NewPlayerOKButton\n"
        "dump keys global\ndump key user Casual\ndump key user Male\ndump scene\nwait ms 1000\nquit\n");
  // Back is not offered, and not drawn beside OK, which stands in the
  // middle; Cancel pressed all the same leaves the window. OK on nothing
  // shows the warning.
  ASSERT_EQ(Gui("NewPlayerCancelButton").size(), 1u) << dump;
  EXPECT_EQ(Gui("NewPlayerCancelButton")[0].substr(0, 2), "0 ") << dump;
  ASSERT_EQ(Gui("NewPlayerOKButton").size(), 1u) << dump;
  EXPECT_EQ(Gui("NewPlayerOKButton")[0], "1 0,200 OK") << dump;
  // Where OK stood beside Back, and right of where Back's label would be,
  // nothing of a button shows.
  const Frame first = Read("first.rgba");
  const uint32_t ok = first.At((kNewPlayerOkX + kNewPlayerBackX) / 2, kNewPlayerButtonsY);
  for (const int x : {kNewPlayerOkX, kNewPlayerBackX + 120})
    EXPECT_FALSE(Near(first.At(x, kNewPlayerButtonsY), ok)) << x << std::hex << ": " << ok;
  EXPECT_EQ(Occurrences(dump, "tree   NewPlayerWindow\n"), 1) << dump;
  EXPECT_EQ(Gui("MessageBoxMessageText"), std::vector<std::string>{"1 0,-30 Please type a name first."}) << dump;
  // The field takes the quote and neither control character: it shows all
  // that is stored.
  EXPECT_EQ(Gui("NewPlayerTextEntry"), std::vector<std::string>{"1 0,0 Bo\"b"}) << dump;
  for (const char* entry : {"numprofiles=1", "profilename0=Bo\"b", "profilefilename0=user0.txt", "currprofile=0"})
    EXPECT_EQ(Occurrences(dump, std::string("\n") + entry + "\n"), 1) << entry << "\n" << dump;
  EXPECT_EQ(Occurrences(dump, "\nCasual=1\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nMale=1\n"), 1) << dump;
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 6), "attic ") << dump;
  EXPECT_EQ(Occurrences(dump, "\nbuilt attic "), 1) << dump;
  EXPECT_NE(Work("global.txt").find(Entry("profilename0", "Bo\"b")), std::string::npos) << Work("global.txt");
  EXPECT_NE(Work("user0.txt").find(Entry("casual", "1")), std::string::npos) << Work("user0.txt");
  EXPECT_NE(Work("user0.txt").find(Entry("male", "1")), std::string::npos) << Work("user0.txt");
}

// A name that differs from a player's only in letter case would read as the
// same player in the list: it is refused as the same name is, in ASCII and
// in the letters of other scripts, with the name as the list shows it.
TEST_F(Menus, AnExistingNameIsRefusedInAnyLetterCaseAndTheFemaleChoiceIsStored) {
  // Through the choose-player screen's New.
  RunOk("profile create Bob\nprofile create Zo\xC3\xAB\n" + kMenu +
        "press MainMenuChoosePlayerButton\nwait frames 2\npress ChoosePlayerNewButton\nwait frames 2\n"
        "char bOB\npress NewPlayerOKButton\nwait frames 2\ndump gui MessageBoxMessageText\npress MessageBoxOkButton\n"
        "wait frames 2\nchar \b\b\bZO\xC3\x8B\npress NewPlayerOKButton\nwait frames 2\ndump gui MessageBoxMessageText\n"
        "press MessageBoxOkButton\nwait frames 2\n"
        "char \b\b\bBobby\npointer down 312 494\nwait frames 1\npointer up 312 494\nwait frames 1\n"
        "press NewPlayerOKButton\nwait frames 1\ndump keys global\ndump key user Male\nquit\n");
  EXPECT_EQ(Gui("MessageBoxMessageText"), (std::vector<std::string>{"1 0,-30 There is a player called Bob already.",
                                                                     "1 0,-30 There is a player called Zo\xC3\xAB already."}))
      << dump;
  EXPECT_EQ(Occurrences(dump, "\nnumprofiles=3\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nprofilename2=Bobby\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\ncurrprofile=2\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nMale=0\n"), 1) << dump;
}

TEST_F(Menus, ChoosingASlotSwitchesAtOnceDeletingMovesTheNextUpAndTheLastDeleteHidesOkAndDelete) {
  RunOk("profile create Bob\nprofile create Ann\n" + kMenu +
        "press MainMenuChoosePlayerButton\nwait frames 2\n"
        "dump gui ChoosePlayerHighlight\ndump gui PlayerSlotNameText\ndump gui ChoosePlayerProfile2\n"
        "dump gui ChoosePlayerNewButton\n"
        // Bob's slot: he is current at once.
        "press PlayerSlotButton0\ndump key global currprofile\ndump gui ChoosePlayerHighlight\n"
        "press ChoosePlayerDeleteButton\nwait frames 2\ndump gui ConfirmBoxMessageText\npress ConfirmBoxYesButton\n"
        "wait frames 2\ndump keys global\ndump gui ChoosePlayerHighlight\ndump gui PlayerSlotNameText\n"
        "dump gui ChoosePlayerProfile1\n"
        "press ChoosePlayerDeleteButton\nwait frames 2\npress ConfirmBoxYesButton\nwait frames 2\n"
        "dump key global numprofiles\ndump gui ChoosePlayerHighlight\ndump gui ChoosePlayerOKButton\n"
        "dump gui ChoosePlayerDeleteButton\ndump gui ChoosePlayerNewButton\nwait frames 3\ndump tree MainMenuGui\nquit\n");
  const std::vector<std::string> highlight = Gui("ChoosePlayerHighlight");
  ASSERT_EQ(highlight.size(), 4u) << dump;
  EXPECT_EQ(highlight[0], "1 0,-70 ") << dump;  // Ann, the current profile, in row 1
  EXPECT_EQ(highlight[1], "1 0,-140 ") << dump;
  EXPECT_EQ(highlight[2], "1 0,-140 ") << dump;  // Ann moved up into row 0
  EXPECT_EQ(highlight[3].substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Gui("PlayerSlotNameText"), (std::vector<std::string>{"1 0,0 Bob", "1 0,0 Ann"})) << dump;
  EXPECT_EQ(Gui("ChoosePlayerProfile2"), std::vector<std::string>{"0 0,0 "}) << dump;
  EXPECT_EQ(Gui("ChoosePlayerProfile1").at(0).substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Occurrences(dump, "\ncurrprofile=0\n"), 2) << dump;
  EXPECT_EQ(Gui("ConfirmBoxMessageText"),
            std::vector<std::string>{"1 0,-30 Delete the player Bob and everything Bob has done?"})
      << dump;
  // Ann keeps her file; Bob's is gone.
  EXPECT_EQ(Occurrences(dump, "\nprofilename0=Ann\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nprofilefilename0=user1.txt\n"), 1) << dump;
  EXPECT_FALSE(WorkHas("user0.txt"));
  EXPECT_EQ(Occurrences(dump, "\nnumprofiles=0\n"), 1) << dump;
  const std::vector<std::string> ok = Gui("ChoosePlayerOKButton"), del = Gui("ChoosePlayerDeleteButton");
  ASSERT_EQ(ok.size(), 1u);
  ASSERT_EQ(del.size(), 1u);
  EXPECT_EQ(ok[0].substr(0, 2), "0 ");
  EXPECT_EQ(del[0].substr(0, 2), "0 ");
  EXPECT_EQ(Gui("ChoosePlayerNewButton"), (std::vector<std::string>{"1 180,120 New", "1 180,120 New"})) << dump;
  // No profile left: the main menu opens the new-player window by itself.
  EXPECT_EQ(Occurrences(dump, "NewPlayerWindow\n"), 1) << dump;
}

TEST_F(Menus, AsManyProfilesAsSlotsHideNewAndOkAnnouncesTheChangeAndClosesTheScreen) {
  RunOk("profile create Ann\nprofile create Bob\nprofile create Cleo\nlisten ProfileChanged\n" + kMenu +
        "press MainMenuChoosePlayerButton\nwait frames 2\ndump gui ChoosePlayerNewButton\n"
        "press PlayerSlotButton1\npress ChoosePlayerOKButton\nwait frames 2\ndump tree MainMenuGui\n"
        "dump gui MainMenuWelcomeMessage\nquit\n");
  EXPECT_EQ(Gui("ChoosePlayerNewButton").at(0).substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Dumped(dump, "heard").size(), 1u) << dump;
  EXPECT_EQ(Occurrences(dump, "ChoosePlayerWindow"), 0) << dump;
  EXPECT_EQ(Gui("MainMenuWelcomeMessage"), std::vector<std::string>{"1 0,-190 Welcome, Bob!"}) << dump;
}

// Back from the choose-player screen returns to the player who opened it,
// whatever slots were tried or deleted meanwhile (later players move up a
// place), and the menu greets that player and continues that player's game.
// Once that player is deleted, the one the screen shows selected stays.
TEST_F(Menus, BackReturnsToThePlayerWhoOpenedTheScreen) {
  // Ann in the library, Bob on the map, Cleo in the attic.
  const std::string players =
      "profile create Ann\nset user CurrLev library\nprofile create Bob\nset user CurrLev map\n"
      "profile create Cleo\nset user CurrLev attic\n";
  const struct {
    const char* name;
    std::string steps;  // on the screen, opened by the player of `opener`
    int opener;
    const char* current;  // currprofile after Back
    const char* greeted;
    const char* level;
  } cases[] = {
      {"a slot tried", "press PlayerSlotButton1\n", 0, "0", "Ann", "library"},
      {"a later player deleted", "press PlayerSlotButton2\npress ChoosePlayerDeleteButton\n", 0, "0", "Ann",
       "library"},
      {"an earlier player deleted", "press PlayerSlotButton0\npress ChoosePlayerDeleteButton\n", 2, "1", "Cleo",
       "attic"},
      {"the opener deleted", "press ChoosePlayerDeleteButton\n", 1, "1", "Cleo", "attic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from its own three players.
    for (const auto& entry : fs::directory_iterator(work.path)) fs::remove_all(entry.path());
    const bool deletes = c.steps.find("Delete") != std::string::npos;
    RunOk(players + "profile select " + std::to_string(c.opener) + "\n" + kMenu +
          "press MainMenuChoosePlayerButton\nwait frames 2\n" + c.steps +
          (deletes ? "wait frames 2\npress ConfirmBoxYesButton\nwait frames 2\n" : "") +
          "press ChoosePlayerBackButton\nwait frames 2\ndump tree MainMenuGui\ndump key global currprofile\n"
          "dump key user CurrLev\ndump gui MainMenuWelcomeMessage\ndump gui MainMenuContinueButton\nquit\n");
    EXPECT_EQ(Occurrences(dump, "ChoosePlayerWindow"), 0) << dump;
    EXPECT_EQ(Occurrences(dump, std::string("\ncurrprofile=") + c.current + "\n"), 1) << dump;
    EXPECT_EQ(Occurrences(dump, std::string("\nCurrLev=") + c.level + "\n"), 1) << dump;
    EXPECT_EQ(Gui("MainMenuWelcomeMessage"), std::vector<std::string>{std::string("1 0,-190 Welcome, ") + c.greeted + "!"})
        << dump;
    EXPECT_EQ(Gui("MainMenuContinueButton"), std::vector<std::string>{"1 0,-120 Continue"}) << dump;
  }
}

// The game ending while the choose-player screen is open (in the frame of
// the press, before the screen has gone) leaves current, on disk, the player
// who opened it when a slot was only tried, and the one chosen by OK or made
// by New.
TEST_F(Menus, TheGameEndedOnTheChoosePlayerScreenKeepsOnlyAChosenPlayerCurrent) {
  const std::string players =
      "profile create Ann\nset user CurrLev library\nprofile create Bob\nset user CurrLev map\nprofile select 0\n";
  const struct {
    const char* name;
    const char* steps;
    const char* current;  // currprofile on disk after the end
  } cases[] = {
      {"a slot tried", "press PlayerSlotButton1\n", "0"},
      {"a slot chosen by OK", "press PlayerSlotButton1\npress ChoosePlayerOKButton\n", "1"},
      {"a player made by New", "press PlayerSlotButton1\npress ChoosePlayerNewButton\nwait frames 2\nchar Cleo\n"
       "press NewPlayerOKButton\n", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(work.path)) fs::remove_all(entry.path());
    RunOk(players + kMenu + "press MainMenuChoosePlayerButton\nwait frames 2\n" + c.steps + "quit\n");
    EXPECT_NE(Work("global.txt").find(Entry("currprofile", c.current)), std::string::npos) << Work("global.txt");
    // Ann's game is her own.
    EXPECT_NE(Work("user0.txt").find(Entry("currlev", "library")), std::string::npos) << Work("user0.txt");
  }
}

// Only the answer to the screen's own question deletes: a Yes from another
// confirm box leaves the profiles alone. With a profile, Cancel closes the
// new-player window.
TEST_F(Menus, AnotherBoxsYesDeletesNothingAndCancelClosesTheNewPlayerWindowWhenAProfileExists) {
  RunOk("profile create Bob\nprofile create Ann\n" + kMenu +
        "press MainMenuChoosePlayerButton\nwait frames 2\nopen gui/confirmBox/confirmBox.txt\nwait frames 2\n"
        "press ConfirmBoxYesButton\nwait frames 2\ndump key global numprofiles\npress ChoosePlayerNewButton\n"
        "wait frames 2\ndump tree ChoosePlayerWindow\ndump gui NewPlayerCancelButton\nwait ms 1000\nread window.rgba\n"
        "press NewPlayerCancelButton\nwait frames 2\ndump tree ChoosePlayerWindow\nquit\n");
  EXPECT_EQ(Occurrences(dump, "\nnumprofiles=2\n"), 1) << dump;
  EXPECT_TRUE(WorkHas("user1.txt"));
  // Back is offered beside OK, and drawn as OK is.
  ASSERT_EQ(Gui("NewPlayerCancelButton").size(), 1u) << dump;
  EXPECT_EQ(Gui("NewPlayerCancelButton")[0].substr(0, 2), "1 ") << dump;
  const Frame window = Read("window.rgba");
  EXPECT_TRUE(Near(window.At(kNewPlayerBackX, kNewPlayerButtonsY), window.At(kNewPlayerOkX, kNewPlayerButtonsY)))
      << std::hex << window.At(kNewPlayerBackX, kNewPlayerButtonsY);
  EXPECT_EQ(Occurrences(dump, "tree   NewPlayerWindow\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "tree ChoosePlayerWindow\n"), 2) << dump;
}

// A box opened over a player screen takes every tap until it is answered:
// what of the screen it leaves in view is dimmed, its own buttons are not.
// Each point is a button's picture left of its label, read before the box
// opened and while it is open.
TEST_F(Menus, ABoxOverAPlayerScreenDimsTheButtonsItLeavesInView) {
  struct Point {
    int x, y;
  };
  const struct {
    const char* name;
    std::string script;      // the screen once the menu has faded in, read as before.rgba, then the box
    std::vector<Point> dim;  // the screen's buttons left in view
    Point boxButton;
  } cases[] = {
      {"confirm box over the choose-player screen",
       "profile create Bob\nprofile create Ann\n" + kMenu +
           "wait ms 1000\npress MainMenuChoosePlayerButton\nwait frames 3\nread before.rgba\n"
           "press ChoosePlayerDeleteButton\n",
       {{452, 584}},  // Back at (0, 200)
       {362, 454}},   // Yes at (-90, 70)
      {"message box over the new-player window",
       "profile create Bob\n" + kMenu +
           "wait ms 1000\npress MainMenuChoosePlayerButton\nwait frames 2\npress ChoosePlayerNewButton\n"
           "wait frames 3\nread before.rgba\npress NewPlayerOKButton\n",
       {{362, 584}, {542, 584}},  // OK and Back at (-90, 200) and (90, 200)
       {452, 454}},               // its OK at (0, 70)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOk(c.script + "wait frames 3\nread box.rgba\nquit\n");
    const Frame before = Read("before.rgba"), box = Read("box.rgba");
    const uint32_t button = before.At(c.dim[0].x, c.dim[0].y);
    for (const Point& at : c.dim) {
      EXPECT_TRUE(Near(before.At(at.x, at.y), button)) << at.x << "," << at.y << ": no button there";
      EXPECT_TRUE(Dimmed(box.At(at.x, at.y), before.At(at.x, at.y)))
          << at.x << "," << at.y << std::hex << ": " << box.At(at.x, at.y) << " under the box, "
          << before.At(at.x, at.y) << " before";
    }
    EXPECT_TRUE(Near(box.At(c.boxButton.x, c.boxButton.y), button))
        << std::hex << box.At(c.boxButton.x, c.boxButton.y) << " for " << button;
  }
}

// ---- Options, pause, end screen, high scores ----

// Without the menu: no music and no button click before the sliders' own.
const std::string kBare = "profile create Bob\ndestroy splashScreen\nwait frames 2\n";

TEST_F(Menus, OptionsMusicOnEveryMoveEffectsOnReleaseWithOneClickMuteKeepsTheVolumesAndCloseSaves) {
  RunOk(kBare +
        "open gui/options/options.txt\nwait frames 2\ndump control OptionsMusicSlider\ndump control OptionsSfxSlider\n"
        "dump control OptionsToggleMuteAll\ndump gui OptionsToggleCustomCursor\ndump gui OptionsToggleFullScreen\n"
        // The music knob: 0.75 of its 300-unit track around (0, -130).
        "pointer down 587 254\nwait frames 1\npointer move 530 254\nwait frames 1\ndump key user MusicVolume\n"
        "pointer move 452 254\nwait frames 1\npointer up 452 254\nwait frames 1\ndump key user MusicVolume\n"
        // The effects knob around (0, -40), dragged to the middle.
        "pointer down 587 344\nwait frames 1\npointer move 550 344\nwait frames 1\npointer move 512 344\n"
        "wait frames 1\ndump audio\ndump key user EffectsVolume\npointer up 512 344\nwait frames 1\ndump audio\n"
        "dump key user EffectsVolume\n"
        // Mute at (-200, 30).
        "pointer down 312 414\nwait frames 1\npointer up 312 414\nwait frames 1\ndump audio\ndump key user MuteAll\n"
        "dump key user MusicVolume\ndump key user EffectsVolume\n"
        "set user FullScreen 0\nmessage gui FullScreenToggle\ndump control OptionsToggleFullScreen\n"
        "press OptionsCloseButton\nwait frames 2\ndump tree AppDisplay\nquit\n");
  EXPECT_EQ(Dumped(dump, "control"),
            (std::vector<std::string>{"OptionsMusicSlider value 0.75", "OptionsSfxSlider value 0.75",
                                      "OptionsToggleMuteAll checked 0", "OptionsToggleFullScreen checked 0"}))
      << dump;
  // A mouse pointer and a window system: both toggles are offered.
  EXPECT_EQ(Gui("OptionsToggleCustomCursor"), std::vector<std::string>{"1 -200,130 "}) << dump;
  EXPECT_EQ(Gui("OptionsToggleFullScreen"), std::vector<std::string>{"1 -200,80 "}) << dump;
  EXPECT_EQ(Occurrences(dump, "\nMusicVolume=0.56\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nMusicVolume=0.3\n"), 2) << dump;
  // Dragging plays nothing and stores nothing; the release one click.
  const std::vector<std::string> audio = Dumped(dump, "audio");
  ASSERT_EQ(audio.size(), 3u) << dump;
  // The master volume follows the screen's fade-in until mute holds it at 0.
  EXPECT_EQ(audio[0].substr(audio[0].find(' ')), "  0 0") << dump;
  EXPECT_EQ(audio[1].substr(audio[1].find(' ')), "  1 1") << dump;
  EXPECT_EQ(audio[2], "0  1 1") << dump;
  EXPECT_EQ(Occurrences(dump, "\nEffectsVolume=0.75\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nEffectsVolume=0.5\n"), 2) << dump;
  EXPECT_EQ(Occurrences(dump, "\nMuteAll=1\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "OptionsWindow"), 0) << dump;
  EXPECT_NE(Work("user0.txt").find(Entry("musicvolume", "0.3")), std::string::npos) << Work("user0.txt");
  EXPECT_NE(Work("user0.txt").find(Entry("muteall", "1")), std::string::npos) << Work("user0.txt");
}

TEST_F(Menus, PauseOpensOptionsAndItsQuitLeavesALevelForTheMainMenu) {
  RunOk(kBare +
        "levelscene attic\nwait ms 800\nopen gui/pauseMenu/pauseMenu.txt HogLevel\nwait frames 2\n"
        "press PauseOptionsButton\nwait frames 2\ndump tree PauseMenuWindow\npress PauseQuitButton\ndump scene\n"
        "wait ms 1200\ndump tree AppDisplay\nquit\n");
  EXPECT_EQ(Occurrences(dump, "tree   OptionsWindow\n"), 1) << dump;
  EXPECT_EQ(Dumped(dump, "scene").at(0).substr(0, 26), "gui/mainMenu/mainMenu.txt ") << dump;
  EXPECT_EQ(Occurrences(dump, "\nbuilt gui/mainMenu/mainMenu.txt "), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "tree   MainMenuGui\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "HogLevel"), 0) << dump;
}

// The end screen says what is true of every player who reaches it: the
// journey is over, not that everything was found (lost-and-found animals
// may never have been).
TEST_F(Menus, TheEndScreenStoresTheMarkerOnceAndTheMenuThenContinuesIntoTheMap) {
  RunOk(kBare +
        "levelscene end\nwait ms 800\ndump tree endScreenGUI\ndump gui endScreenGUIText\n"
        "press endScreenGUIContinueButton\n"
        "dump key user CurrLev\ndump key user mapLev\ndump scene\npress endScreenGUIContinueButton\n"
        "wait ms 1200\ndump gui MainMenuContinueButton\ndump gui MainMenuNewGameButton\n"
        "press MainMenuContinueButton\ndump scene\nquit\n");
  EXPECT_EQ(Occurrences(dump, "tree   endScreenGUIContinueButton\n"), 1) << dump;
  EXPECT_EQ(Gui("endScreenGUIText"),
            std::vector<std::string>{"1 0,-30 You have reached the end of the journey. Well done!"})
      << dump;
  EXPECT_EQ(Occurrences(dump, "\nCurrLev=map->noMoreLevels\n"), 1) << dump;
  EXPECT_EQ(Occurrences(dump, "\nmapLev=\n"), 1) << dump;
  const std::vector<std::string> scenes = Dumped(dump, "scene");
  ASSERT_EQ(scenes.size(), 2u) << dump;
  EXPECT_EQ(scenes[0].substr(0, 26), "gui/mainMenu/mainMenu.txt ") << dump;
  EXPECT_EQ(scenes[1].substr(0, 4), "map ") << dump;
  // The second press is not the end screen's to handle.
  EXPECT_EQ(Occurrences(log, "Action has not been set for button endScreenGUIContinueButton"), 1) << log;
  EXPECT_EQ(Gui("MainMenuContinueButton").at(0).substr(0, 2), "1 ") << dump;
  EXPECT_EQ(Gui("MainMenuNewGameButton").at(0).substr(0, 2), "0 ") << dump;
}

TEST_F(Menus, TheMainMenusHighScoresButtonOpensTheTableWithTheDefaultScores) {
  RunOk("profile create Bob\n" + kMenu +
        "press MainMenuHighScoresButton\nwait frames 2\ndump gui HighScoresName0\ndump gui HighScoresScore0\n"
        "dump gui HighScoresScore2\ndump gui HighScoresScore3\npress HighScoresBackButton\nwait frames 2\n"
        "dump tree MainMenuGui\nquit\n");
  EXPECT_EQ(Gui("HighScoresName0"), std::vector<std::string>{"1 -90,-150 Ada"}) << dump;
  EXPECT_EQ(Gui("HighScoresScore0"), std::vector<std::string>{"1 80,-150 3000"}) << dump;
  EXPECT_EQ(Gui("HighScoresScore2"), std::vector<std::string>{"1 80,-30 1000"}) << dump;
  EXPECT_EQ(Gui("HighScoresScore3"), std::vector<std::string>{"1 80,30 "}) << dump;
  EXPECT_EQ(Occurrences(dump, "HighScoresWindow"), 0) << dump;
}

// ---- The game module, played through the host's input script ----

// Canvas pixels of the layouts' elements (the canvas centre is 512, 384).
struct Pixel {
  int x, y;
};
constexpr Pixel kNewPlayerOk{512, 584};   // NewPlayerOKButton, alone for the first player, at (0, 200)
constexpr Pixel kMessageBoxOk{512, 454};  // MessageBoxOkButton at (0, 70)
constexpr Pixel kMenuContinue{512, 264};  // MainMenuContinueButton at (0, -120)

// An input script built gesture by gesture, paced by frames, so that a slow
// machine only takes longer (tests/support/input_gestures.h). The splash
// screens are cut to a frame each (the test's own copy of their layout), so
// the menu is up within the first frames.
struct InputScript : vkt_test::ScriptText<InputScript> {
  InputScript() : ScriptText(60) {}
  // The window closed once the game's own time has run that long: a scene
  // change's fade takes frames, and the next scene's load (which presents
  // none) comes before the frames counted after it.
  InputScript& CloseAfter(int ms) { return Settle(ms).Line("close"); }
};

struct MenusPlayed : Menus {
  void InputScriptUse(const std::string& events) {
    data.Write("gui/splashscreen/splashscreen.txt",
               "krCSplashScreenGui {\n\tname = \"splashScreen\"\n\tminDurationMs = \"0\"\n\tmaxDurationMs = \"1\"\n"
               "\tnextGui = \"gui/mainmenu/mainmenu.txt\"\n}\n");
    data.Write("input.txt", events);
    if (ReadWholeFile(data.path / "vkt.kcf").find("InputScript") == std::string::npos)
      std::ofstream(data.path / "vkt.kcf", std::ios::app) << "InputScript = \"rom://input.txt\"\n";
  }
};

TEST_F(MenusPlayed, AFirstPlayerTypesHerNameTheGameStoresItAndTheNextRunGreetsAndContinues) {
  // The game itself: no profile, the new-player window, OK on nothing, the
  // message box closed, a name with quotes, a comma and an equals sign, OK,
  // and the attic.
  fs::copy_file(kGameFolder / "yulmarra5Deploy.q86", data.path / "yulmarra5Deploy.q86",
                fs::copy_options::overwrite_existing);
  InputScriptUse(InputScript()
                     .Tap(kNewPlayerOk)
                     .Tap(kMessageBoxOk)
                     .Type("Q \"x\", = y")
                     .Tap(kNewPlayerOk)
                     .CloseAfter(4000)
                     .text);
  RunOk("");
  const std::string global = Work("global.txt"), user = Work("user0.txt");
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"numprofiles", "1"}, {"profilefilename0", "user0.txt"}, {"currprofile", "0"}})
    EXPECT_NE(global.find(Entry(key, value)), std::string::npos) << key << "\n" << global;
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"casual", "1"}, {"male", "1"}, {"currlev", "attic"}})
    EXPECT_NE(user.find(Entry(key, value)), std::string::npos) << key << "\n" << user;
  EXPECT_NE(user.find("levdat:attic = "), std::string::npos) << user;
  for (const char* menu : {"krCMainMenuGui", "krCNewPlayerGui", "krCProfileManager"})
    EXPECT_EQ(log.find(std::string("ERROR(") + menu), std::string::npos) << log;

  // The next run, with the probe to read the menu: the player is greeted by
  // the name as typed, Continue shows without New Game, and a tap on it goes
  // back into the attic, which the probe waits for before it ends the run
  // (the window's close button only if it never comes).
  fs::copy_file(kBin / "hog_probe.q86", data.path / "yulmarra5Deploy.q86", fs::copy_options::overwrite_existing);
  InputScriptUse(InputScript().Tap(kMenuContinue).Line("wait 180000").Line("close").text);
  RunOk("await MainMenuGui\nwait frames 2\ndump gui MainMenuWelcomeMessage\ndump gui MainMenuContinueButton\n"
        "dump gui MainMenuNewGameButton\nawaitbuilt attic\nquit\n");
  EXPECT_EQ(Gui("MainMenuWelcomeMessage"), std::vector<std::string>{"1 0,-190 Welcome, Q \"x\", = y!"}) << dump;
  EXPECT_EQ(Gui("MainMenuContinueButton").at(0).substr(0, 2), "1 ") << dump;
  EXPECT_EQ(Gui("MainMenuNewGameButton").at(0).substr(0, 2), "0 ") << dump;
  EXPECT_EQ(Occurrences(dump, "\nbuilt attic "), 1) << dump;
}

// Return submits the name, as OK does; while the warning about an empty
// name is up nothing typed reaches the field under it, and Return closes it.
TEST_F(MenusPlayed, ReturnSubmitsTheNameAndTheFieldTakesNothingWhileAWarningCoversIt) {
  fs::copy_file(kGameFolder / "yulmarra5Deploy.q86", data.path / "yulmarra5Deploy.q86",
                fs::copy_options::overwrite_existing);
  InputScriptUse(InputScript()
                     .Key("return")
                     .Type("Zed")
                     .Key("return")
                     .Type("Ann")
                     .Key("return")
                     .CloseAfter(4000)
                     .text);
  ProgramResult r = Run("");
  ASSERT_FALSE(r.timedOut);
  const std::string global = ReadWholeFile(work.path / "global.txt");
  EXPECT_NE(global.find("profilename0 = \"Ann\""), std::string::npos) << global << log;
  EXPECT_EQ(global.find("Zed"), std::string::npos) << global;
}

}  // namespace

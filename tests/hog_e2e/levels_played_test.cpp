// Levels of the generated game folder played by the game module itself with
// the host's input script, as a person plays them: the library's locks answer
// a tap with what they still need and open to their keys dragged onto them,
// looking open then, its hidden bookmark is found by a tap and is not lit
// by the ghost once found, and its shelf closes with its exit button (a
// cross that reads as "close") when its atlas is found, also when the shelf
// was left open and the library continued;
// the attic's lost-and-found owl, trash feather, bonus shell and hidden coin
// and pearl are found by a tap and counted; its chest's close-up stays open
// while something in it is still to be found; of its two keys, which look
// alike, either glows under the ghost and is taken by a tap while the key is
// listed, and the list's completion mark shows only once it is complete;
// the cards of a wrong pair show their faces from the tap, blink and turn
// face down, and every card turns to clicks heard with no move to their
// place, made from the free hint button the pointer lit.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include "played_level.h"
#include "tests/whole_game/screen_vision.h"

using namespace hog_game;

namespace {

// The library: the crate (hammer and nail) and the box (a key, the task
// open_box), the keys on the shelves; the hidden bookmark, listed at once.
constexpr At kCrate{262, 564}, kBox{812, 584}, kBookmark{892, 504};
constexpr At kHammer{120, 424}, kNail{491, 364}, kKey{912, 364};
// A point of the top bar under the notification panel when it is down.
constexpr At kNotification{420, 30};
constexpr uint32_t kTopBar = 0x212842;
constexpr uint32_t kHammerHead = 0x737984;
// The post marker that stays on an opened lock of the library.
constexpr uint32_t kPostMarker = 0xfff7c6;
// The crate's and the box's pictures (128 x 96 and 112 x 80 about their
// centres) and the marker's disc, which marks any found thing alike.
constexpr At kCrateSize{128, 96}, kBoxSize{112, 80};
constexpr int kMarkerRadius = 20;
// The HUD's close-up exit button (448, -256 from the centre): a point of its
// red disc off its white cross.
constexpr At kExitButton{960, 112};
constexpr uint32_t kExitRed = 0x8a2a2a, kExitWhite = 0xffffff;
// The button's red disc, drawn as it is or lit under the pointer.
bool ExitButtonAt(uint32_t rgb) { return NearRgb(rgb, kExitRed) || NearRgb(rgb, 0xc64142); }
// A point of the library's shelf close-up's top board (y -180 + 10 from the
// centre), where the library itself shows something else.
constexpr At kShelfBoard{512, 194};
constexpr uint32_t kShelfBoardBrown = 0x7a5030;

// The attic's items outside the pick list, and its chest's close-up.
constexpr At kOwl{912, 562}, kFeather{632, 344}, kShell{82, 444}, kCoin{772, 584};
constexpr At kChest{412, 494}, kRing{392, 404}, kLocket{692, 494}, kPearl{652, 354};
// Inside the close-up's picture, clear of its items.
constexpr At kInCloseUp{600, 250};

struct LevelsPlayed : PlayedLevel {
  static constexpr int kPanelShots = 6;
  // Shots while the panel may slide down and stay.
  static void PanelShots(PlayScript& s, const std::string& name) {
    for (int i = 0; i < kPanelShots; ++i) s.Wait(300).Snapshot(name + std::to_string(i));
  }
  // The first of the shots that shows the panel down, or "".
  std::string PanelShown(const std::string& name) const {
    for (int i = 0; i < kPanelShots; ++i)
      if (NearRgb(Rgb(Shot(name + std::to_string(i)), kNotification), kNotificationPanel)) return name + std::to_string(i);
    return "";
  }
  // The share of a lock's picture, less the marker's disc at its middle,
  // that differs between two shots.
  double ChangedOutsideMarker(const std::string& a, const std::string& b, At centre, At size) const {
    const vkt::test::PngImage one = Shot(a), two = Shot(b);
    int changed = 0, counted = 0;
    for (int y = centre.y - size.y / 2; y < centre.y + size.y / 2; ++y)
      for (int x = centre.x - size.x / 2; x < centre.x + size.x / 2; ++x) {
        const int dx = x - centre.x, dy = y - centre.y;
        if (dx * dx + dy * dy <= kMarkerRadius * kMarkerRadius) continue;
        ++counted;
        if (!NearRgb(Rgb(one, {x, y}), Rgb(two, {x, y}))) ++changed;
      }
    return double(changed) / counted;
  }
  // Pixels of the notification panel's text that differ between two shots.
  int PanelDifference(const std::string& a, const std::string& b) const {
    const vkt::test::PngImage one = Shot(a), two = Shot(b);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 360; x < 664; ++x)
        if (!NearRgb(Rgb(one, {x, y}), Rgb(two, {x, y}))) ++differing;
    return differing;
  }
};

TEST_F(LevelsPlayed, TheLibrarysLocksTellWhatTheyNeedAndOpenToTheKeysDraggedOntoThemAndItsBookmarkIsFound) {
  SavedGameAt("library");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Snapshot("library");
  // A tap on the crate: the panel comes down with what it needs, and goes
  // up again after three seconds.
  s.Tap(kCrate);
  PanelShots(s, "needs-both");
  s.Settle(3500);
  // The hammer dropped on it is used up; the crate now asks for the nail.
  s.Drag(kHammer, kCrate).Tap(kCrate);
  PanelShots(s, "needs-nail");
  // The nail opens it, the key the box (and so its task).
  s.Drag(kNail, kCrate).Drag(kKey, kBox);
  // The hidden bookmark answers a tap and stays, marked, as found items do here.
  // The box's opened picture comes once its task's collection has played out,
  // a few seconds of game time that a slow build stretches: the shot waits
  // well past it, as all it shows stays.
  s.Tap(kBookmark).Settle(6000).Snapshot("opened");
  Play(s.Close());

  EXPECT_TRUE(NearRgb(Rgb(Shot("library"), kNotification), kTopBar)) << std::hex << Rgb(Shot("library"), kNotification);
  const std::string needsBoth = PanelShown("needs-both"), needsNail = PanelShown("needs-nail");
  ASSERT_NE(needsBoth, "") << "no text after the first tap";
  ASSERT_NE(needsNail, "") << "no text after the second tap";
  // The second text is another one.
  EXPECT_GT(PanelDifference(needsBoth, needsNail), 200);
  const vkt::test::PngImage library = Shot("library"), opened = Shot("opened");
  EXPECT_TRUE(NearRgb(Rgb(library, kHammer), kHammerHead)) << std::hex << Rgb(library, kHammer);
  EXPECT_FALSE(NearRgb(Rgb(opened, kHammer), kHammerHead));
  for (At lock : {kCrate, kBox, kBookmark}) {
    EXPECT_FALSE(NearRgb(Rgb(library, lock), kPostMarker));
    EXPECT_TRUE(NearRgb(Rgb(opened, lock), kPostMarker)) << lock.x << "," << lock.y << std::hex << " " << Rgb(opened, lock);
  }
  // Opened, the crate and the box look open: much more of their pictures
  // changed than the marker that any found thing gets.
  EXPECT_GT(ChangedOutsideMarker("library", "opened", kCrate, kCrateSize), 0.25);
  EXPECT_GT(ChangedOutsideMarker("library", "opened", kBox, kBoxSize), 0.2);
  // Every lock and the task were ready for their collection.
  EXPECT_EQ(log.find("has not been activated for collection"), std::string::npos) << log;
}

// The shelf fills the screen, so the HUD shows its exit button while it is
// open; the atlas, its one item, closes it when found, and the button goes
// with it rather than standing on the library until clicked.
TEST_F(LevelsPlayed, TheLibrarysShelfTakesItsExitButtonWithItWhenItsAtlasIsFound) {
  SavedGameAt("library");
  const At books = ItemAt("library", "SUB1.png"), atlas = ItemAt("library", "HOT-atlas.png");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Snapshot("library");
  s.Tap(books).Settle(600).Snapshot("shelf");
  s.Tap(atlas).Settle(2600).Snapshot("found");
  Play(s.Close());

  const vkt::test::PngImage library = Shot("library"), shelf = Shot("shelf"), found = Shot("found");
  EXPECT_TRUE(NearRgb(Rgb(shelf, kShelfBoard), kShelfBoardBrown)) << std::hex << Rgb(shelf, kShelfBoard);
  EXPECT_TRUE(NearRgb(Rgb(shelf, kExitButton), kExitRed)) << std::hex << Rgb(shelf, kExitButton);
  // Its cross reads as "close", not "add": white on its diagonals, red on the
  // arms an upright cross would have.
  for (At stroke : {At{968, 136}, At{952, 120}, At{968, 120}, At{952, 136}})
    EXPECT_TRUE(NearRgb(Rgb(shelf, stroke), kExitWhite)) << stroke.x << "," << stroke.y << std::hex << " "
                                                         << Rgb(shelf, stroke);
  for (At arm : {At{970, 128}, At{950, 128}, At{960, 118}, At{960, 138}})
    EXPECT_TRUE(NearRgb(Rgb(shelf, arm), kExitRed)) << arm.x << "," << arm.y << std::hex << " " << Rgb(shelf, arm);
  EXPECT_FALSE(NearRgb(Rgb(library, kExitButton), kExitRed)) << std::hex << Rgb(library, kExitButton);
  // Back on the library, where the button stood the library shows again.
  EXPECT_TRUE(NearRgb(Rgb(found, kShelfBoard), Rgb(library, kShelfBoard))) << std::hex << Rgb(found, kShelfBoard);
  EXPECT_TRUE(NearRgb(Rgb(found, kExitButton), Rgb(library, kExitButton)))
      << std::hex << Rgb(found, kExitButton) << " for " << Rgb(library, kExitButton);
}

// The shelf left open when the game was quit opens again with the library
// continued, its exit button with it; either way out of it, the atlas
// found or the button clicked, closes it and takes the button along, and
// the books open it again while the atlas is still to find.
struct ShelfWayOut {
  const char* name;
  bool byAtlas;
};

struct ContinuedShelf : LevelsPlayed, ::testing::WithParamInterface<ShelfWayOut> {};

TEST_P(ContinuedShelf, LeftOpenItClosesWithItsExitButtonOnceContinued) {
  const ShelfWayOut& way = GetParam();
  SavedGameAt("library");
  const At books = ItemAt("library", "SUB1.png"), atlas = ItemAt("library", "HOT-atlas.png");
  {
    PlayScript s;
    s.Wait(1500).Tap(kMenuContinue).Settle(1500).Snapshot("library");
    s.Tap(books).Settle(600).Snapshot("left-open");
    Play(s.Close());
  }
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Snapshot("continued");
  s.Tap(way.byAtlas ? atlas : kExitButton).Settle(2600).Snapshot("closed");
  // A second click where the button stood, should it still stand there.
  s.Tap(kExitButton).Settle(600).Snapshot("clicked-again");
  if (!way.byAtlas) s.Tap(books).Settle(600).Snapshot("reopened");
  Play(s.Close());

  const vkt::test::PngImage library = Shot("library"), open = Shot("left-open"), continued = Shot("continued");
  ASSERT_TRUE(NearRgb(Rgb(open, kShelfBoard), kShelfBoardBrown)) << std::hex << Rgb(open, kShelfBoard);
  // Continued, the shelf is open with its button, as it was left.
  EXPECT_TRUE(NearRgb(Rgb(continued, kShelfBoard), kShelfBoardBrown)) << std::hex << Rgb(continued, kShelfBoard);
  EXPECT_TRUE(ExitButtonAt(Rgb(continued, kExitButton))) << std::hex << Rgb(continued, kExitButton);
  // Closed, the library shows again, where the button stood as well.
  for (const std::string name : {"closed", "clicked-again"}) {
    const vkt::test::PngImage shot = Shot(name);
    EXPECT_TRUE(NearRgb(Rgb(shot, kShelfBoard), Rgb(library, kShelfBoard))) << name << std::hex << " "
                                                                            << Rgb(shot, kShelfBoard);
    EXPECT_TRUE(NearRgb(Rgb(shot, kExitButton), Rgb(library, kExitButton)))
        << name << ": the exit button stayed, " << std::hex << Rgb(shot, kExitButton);
  }
  if (way.byAtlas) return;
  // The atlas still to find, the books open the shelf again, with its button.
  const vkt::test::PngImage reopened = Shot("reopened");
  EXPECT_TRUE(NearRgb(Rgb(reopened, kShelfBoard), kShelfBoardBrown)) << std::hex << Rgb(reopened, kShelfBoard);
  EXPECT_TRUE(ExitButtonAt(Rgb(reopened, kExitButton))) << std::hex << Rgb(reopened, kExitButton);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ContinuedShelf,
                         ::testing::Values(ShelfWayOut{"AtlasFound", true}, ShelfWayOut{"ExitClicked", false}),
                         [](const ::testing::TestParamInfo<ShelfWayOut>& info) { return std::string(info.param.name); });

TEST_F(LevelsPlayed, TheAtticsBonusLostAndFoundAndHiddenItemsAreFoundByATap) {
  SavedGameAt("attic");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  s.Wait(1000).Snapshot("attic");
  for (At item : {kOwl, kFeather, kShell, kCoin}) s.Tap(item);
  s.Wait(2600).Snapshot("found");
  s.Tap(kChest).Wait(1000).Tap(kPearl).Settle(2600);
  Play(s.Close());

  // Each item went from the picture.
  const vkt::test::PngImage attic = Shot("attic"), found = Shot("found");
  for (At item : {kOwl, kFeather, kShell, kCoin})
    EXPECT_FALSE(NearRgb(Rgb(attic, item), Rgb(found, item))) << item.x << "," << item.y << std::hex << " "
                                                              << Rgb(found, item);
  // The owl is counted as lost and found, the feather as trash; the coin
  // trails 10 to the purse, the feather 20, the owl 50 and the pearl 10.
  EXPECT_EQ(UserValue("lostandfoundcount"), "1") << Work("user0.txt");
  EXPECT_EQ(UserValue("trashcount"), "1");
  EXPECT_EQ(UserValue("currency"), "90");
}

TEST_F(LevelsPlayed, TheChestStaysOpenWhileItsPearlIsStillToFind) {
  SavedGameAt("attic");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  s.Wait(1000).Snapshot("attic");
  // The ring is found only while the pick list shows it; the locket always.
  s.Tap(kChest).Wait(1000).Tap(kRing).Tap(kLocket).Settle(2600).Snapshot("locket-found");
  s.Tap(kPearl).Settle(2600).Snapshot("pearl-found");
  Play(s.Close());

  const uint32_t attic = Rgb(Shot("attic"), kInCloseUp);
  EXPECT_FALSE(NearRgb(Rgb(Shot("locket-found"), kInCloseUp), attic))
      << "closed with its pearl: " << std::hex << Rgb(Shot("locket-found"), kInCloseUp);
  EXPECT_TRUE(NearRgb(Rgb(Shot("pearl-found"), kInCloseUp), attic))
      << std::hex << Rgb(Shot("pearl-found"), kInCloseUp) << " for " << attic;
}

// The bird's animation nested 9,000 elements deep, far within the parser's
// bounds and far deeper than a walk of a call per level could go on the
// module's stack: Continue into the attic refuses the file in one line (it
// has no picture), and the level plays on.
TEST_F(LevelsPlayed, TheAtticPlaysWithItsBirdNested9000Deep) {
  std::string bird = "<sequence>";
  for (int level = 0; level < 9000; ++level) bird += "<a>";
  data.Write("scenes/attic/anm-bird.xml", bird);
  SavedGameAt("attic");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Settle(600);
  s.Settle(1000).Snapshot("attic");
  s.Tap(kOwl).Settle(2600).Snapshot("found");
  Play(s.Close());

  EXPECT_FALSE(NearRgb(Rgb(Shot("attic"), kOwl), Rgb(Shot("found"), kOwl))) << std::hex << Rgb(Shot("found"), kOwl);
  EXPECT_EQ(UserValue("lostandfoundcount"), "1") << Work("user0.txt");
  EXPECT_EQ(Occurrences(log, "No 'img' element in animation file scenes/attic/anm-bird.xml"), 1) << log;
  for (const fs::directory_entry& entry : fs::directory_iterator(work.path))
    EXPECT_NE(entry.path().filename().string().rfind("crashlog", 0), 0u) << ReadWholeFile(entry.path());
}

// The sparkles of a solved puzzle from a file whose colour graph runs on
// with 372,000 commas, 558,000 reports (150 MB of log at every load): the
// stars are tapped in order, the sparkles load, and the file's faults are
// told in a few lines and their count.
TEST_F(LevelsPlayed, ASparkleFileOfEndlessCommasIsToldInAFewLinesWhenTheStarsAreJoined) {
  const std::string file = "particles/pminigamecompleteeffect.txt";
  std::string sparkle = ReadWholeFile(kGameFolder / file);
  const std::string graph = "colourGraph = ffffffff, fff080ff, 250, ffa02000, 350;";
  ASSERT_NE(sparkle.find(graph), std::string::npos) << sparkle;
  sparkle.replace(sparkle.find(graph), graph.size(),
                  "colourGraph = ffffffff, fff080ff, 250" + std::string(372000, ',') + ";");
  data.Write(file, sparkle);
  SavedGameAt("jtd_stars");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  for (int star = 1; star <= 7; ++star) s.Tap(ItemAt("jtd_stars", "JTD-" + std::to_string(star) + ".png")).Wait(300);
  s.Settle(3000);
  Play(s.Close());

  // Three reports for each pair of commas.
  EXPECT_EQ(Occurrences(log, file + ": 557992 more reports about this file were not written."), 1)
      << log.substr(0, 20000);
  EXPECT_LE(Occurrences(log, "in particle file " + file), 8) << log.substr(0, 20000);
  EXPECT_LT(log.size(), 100000u);
  // The puzzle was solved and paid.
  EXPECT_EQ(UserValue("minigamecount"), "1") << Work("user0.txt");
  EXPECT_EQ(UserValue("currency"), "500");
}

// The cards: each card's back lies over its face. Which of the two a
// snapshot shows at a card's centre is told by the level's own pictures.
struct CardsPlayed : PlayedLevel {
  static constexpr const char* kCards[] = {"1a", "2a", "3a", "2b", "3b", "1b"};
  std::map<std::string, uint32_t> faces, backs;
  void SetUp() override {
    PlayedLevel::SetUp();
    for (const std::string card : kCards) {
      faces[card] = Centre("face-" + card + ".png");
      backs[card] = Centre("prs-card" + card + ".png");
    }
  }
  static uint32_t Centre(const std::string& picture) {
    vkt::test::PngImage image;
    EXPECT_EQ(vkt::test::PngReadFile((kGameFolder / "scenes" / "prs_cards" / picture).string(), &image), "");
    return image.rgba.empty() ? 0 : Rgb(image, {image.width / 2, image.height / 2});
  }
  At Card(const std::string& card) const { return ItemAt("prs_cards", "PRS-card" + card + ".png"); }
  // The cards the shot shows face up, in the order above; a card that shows
  // neither its face nor its back comes with the colour seen.
  std::string Open(const std::string& name) const {
    const vkt::test::PngImage shot = Shot(name);
    std::string open;
    for (const std::string card : kCards) {
      const uint32_t seen = Rgb(shot, Card(card));
      if (NearRgb(seen, backs.at(card))) continue;
      std::ostringstream text;
      text << (open.empty() ? "" : " ") << card;
      if (!NearRgb(seen, faces.at(card))) text << ":" << std::hex << seen;
      open += text.str();
    }
    return open;
  }
};

TEST_F(CardsPlayed, AWrongPairShowsBothFacesFromTheTapBlinksAndTurnsFaceDown) {
  SavedGameAt("prs_cards");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500).Snapshot("cards");
  // Card 1 and then card 2: the second's face is snapped in the very frame
  // that turns it.
  s.Tap(Card("1a")).Settle(300).TapSnapshot(Card("2a"), "turned");
  // A third card tapped while the pair shows is refused.
  s.Tap(Card("3a"));
  constexpr int kBlinkShots = 30;
  for (int shot = 0; shot < kBlinkShots; ++shot) s.Frames(1).Snapshot("blink" + std::to_string(shot));
  s.Settle(3000).Snapshot("down");
  // The cards take taps again: a pair found stays open.
  s.Tap(Card("1a")).Settle(300).Tap(Card("1b")).Settle(3000).Snapshot("matched");
  Play(s.Close());

  EXPECT_EQ(Open("cards"), "");
  EXPECT_EQ(Open("turned"), "1a 2a");
  // Both blink together, down and open again, and the third stays down.
  std::string shown;
  int downAfterOpen = -1, openAgain = -1;
  for (int shot = 0; shot < kBlinkShots; ++shot) {
    const std::string open = Open("blink" + std::to_string(shot));
    shown += "[" + open + "] ";
    EXPECT_TRUE(open == "" || open == "1a 2a") << shot << ": " << open;
    if (open == "" && downAfterOpen < 0) downAfterOpen = shot;
    if (open == "1a 2a" && downAfterOpen >= 0 && openAgain < 0) openAgain = shot;
  }
  EXPECT_GE(downAfterOpen, 0) << shown;
  EXPECT_GT(openAgain, downAfterOpen) << shown;
  EXPECT_EQ(Open("down"), "");
  EXPECT_EQ(Open("matched"), "1a 1b");
}

// The free hint button's disc left of its "?", drawn as it is or lit under
// the pointer.
constexpr At kFreeHintDisc{34, 708};
constexpr uint32_t kFreeHintBlue = 0x3a5aa0, kFreeHintLit = 0x5a7ac8;

// Each pair turned by clicks that the game hears with no move to their
// place: the first card's click made from the free hint button, which the
// pointer lit resting on it, the second's from a place where nothing is.
// Every card turns, the hint button is not left lit, and no second priority
// listener is reported.
TEST_F(CardsPlayed, ClicksWithNoMoveBeforeThemFromTheLitHintButtonTurnEveryCard) {
  SavedGameAt("prs_cards");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(2500);
  // A snapshot, and the events after it held until it is written.
  auto shot = [&](const std::string& name) { s.Snapshot(name).Frames(2); };
  auto click = [&](At at, const std::string& name) {
    s.Line("pointer-down 1 " + PlayScript::Xy(at)).Line("wait 60").Frames(3);
    s.Line("pointer-up 1 " + PlayScript::Xy(at)).Settle(1000);
    shot(name);
  };
  for (const char* pair : {"1", "2", "3"}) {
    s.Line("pointer-move " + PlayScript::Xy(kFreeHint)).Settle(300);
    shot(std::string("lit") + pair);
    click(Card(std::string(pair) + "a"), std::string("first") + pair);
    s.Line("pointer-move 980 120").Frames(3);
    click(Card(std::string(pair) + "b"), std::string("second") + pair);
    s.Settle(300);
  }
  Play(s.Close());

  const std::map<std::string, std::string> open = {
      {"first1", "1a"}, {"second1", "1a 1b"}, {"first2", "1a 2a 1b"}, {"second2", "1a 2a 2b 1b"},
      {"first3", "1a 2a 3a 2b 1b"}, {"second3", "1a 2a 3a 2b 3b 1b"}};
  // A card turned shows its face, or the glow of a pair being found, and
  // never its back; the level may end with the last pair.
  for (const auto& [name, cards] : open)
    EXPECT_EQ(std::regex_replace(Open(name), std::regex(":[0-9a-f]+"), ""), cards) << name << ": " << Open(name);
  for (const char* pair : {"1", "2", "3"}) {
    EXPECT_TRUE(NearRgb(Rgb(Shot(std::string("lit") + pair), kFreeHintDisc), kFreeHintLit)) << pair;
    const vkt::test::PngImage first = Shot(std::string("first") + pair);
    EXPECT_TRUE(NearRgb(Rgb(first, kFreeHintDisc), kFreeHintBlue)) << pair << std::hex << " " << Rgb(first, kFreeHintDisc);
  }
  EXPECT_EQ(log.find("Priority listener already set"), std::string::npos) << log;
}

// The attic's two keys, PCK-key and its copy PCK-key-m2, look alike: a
// point of each one's gold ring, and the ghost button.
constexpr At kUpperKey{264, 184}, kLowerKey{524, 584};
constexpr At kGhostButton{176, 708};
constexpr uint32_t kKeyGold = 0xd4a017;
// The green disc of the pick list's completion mark, at the panel's right.
constexpr At kCompleteMark{992, 694};
constexpr uint32_t kCompleteGreen = 0x2e9e4a;

// The ghost's green laid over an item: more green than red, which the gold
// of a key is not.
bool Ghosted(uint32_t rgb) { return ((rgb >> 8) & 0xff) > ((rgb >> 16) & 0xff) + 0x10; }

struct AtticOfTwoKeys : LevelsPlayed {
  // The attic with the two keys alone, its pick list to find one item: the
  // key is listed, its copy is not listed on its own.
  void SetUp() override {
    LevelsPlayed::SetUp();
    if (IsSkipped()) return;
    data.Write("scenes/attic/coords.txt", "Background.png,0,0\nPCK-key.png,-200,-200\nPCK-key-m2.png,60,200\n");
    std::string settings = ReadWholeFile(data.path / "scenes/attic/attic.txt");
    settings.replace(settings.find("numHogItems = \"6\""), 17, "numHogItems = \"1\"");
    data.Write("scenes/attic/attic.txt", settings);
  }
  // From the main menu into the attic, past its opening conversation.
  static void Enter(PlayScript& s) {
    s.Wait(1500).Tap(kMenuContinue).Settle(2500);
    for (int line = 0; line < 3; ++line) s.Tap(kAtticConversation).Wait(600);
  }
};

// With "Key" listed, each key glows under the ghost and a tap on the lower
// one takes it, in a new level and in one loaded from its saved game.
TEST_F(AtticOfTwoKeys, EitherKeyGlowsUnderTheGhostAndIsTakenByATap) {
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "after a load" : "a new level");
    SavedGameAt("attic");
    PlayScript s;
    Enter(s);
    if (loaded) {
      // The keys listed, the game is left and continued: the level comes
      // back from the saved game.
      s.Settle(1000).Close();
      Play(s);
      ASSERT_NE(Work("user0.txt").find("levdat:attic = \""), std::string::npos) << Work("user0.txt");
      s = PlayScript();
      s.Wait(1500).Tap(kMenuContinue).Settle(2500);
    }
    s.Settle(1000).Snapshot("listed");
    s.Tap(kGhostButton).Settle(300).Snapshot("ghost");
    s.Tap(kLowerKey).Settle(2600).Snapshot("taken");
    Play(s.Close());

    const vkt::test::PngImage listed = Shot("listed"), ghost = Shot("ghost"), taken = Shot("taken");
    for (At key : {kUpperKey, kLowerKey}) {
      EXPECT_TRUE(NearRgb(Rgb(listed, key), kKeyGold)) << key.x << "," << key.y << std::hex << " "
                                                       << Rgb(listed, key);
      EXPECT_TRUE(Ghosted(Rgb(ghost, key))) << key.x << "," << key.y << std::hex << " " << Rgb(ghost, key);
    }
    EXPECT_FALSE(NearRgb(Rgb(taken, kLowerKey), kKeyGold)) << std::hex << Rgb(taken, kLowerKey);
    EXPECT_FALSE(Ghosted(Rgb(taken, kLowerKey))) << std::hex << Rgb(taken, kLowerKey);
    EXPECT_EQ(log.find("has not been activated for collection"), std::string::npos) << log;
    fs::remove(work.path / "user0.txt");
  }
}

// The pick list's completion mark is not seen while its item is still to be
// found, and is once it is.
TEST_F(AtticOfTwoKeys, TheListsCompletionMarkShowsOnlyOnceTheListIsComplete) {
  SavedGameAt("attic");
  PlayScript s;
  Enter(s);
  s.Settle(1000).Snapshot("listed");
  // The list is complete when its entry has left, 4.5 s after the tap; the
  // well-done picture then shows for 3 s before the round score.
  s.Tap(kLowerKey).Settle(3500);
  constexpr int kShots = 30;
  for (int i = 0; i < kShots; ++i) s.Wait(100).Snapshot("complete" + std::to_string(i));
  Play(s.Close());

  EXPECT_FALSE(NearRgb(Rgb(Shot("listed"), kCompleteMark), kCompleteGreen))
      << std::hex << Rgb(Shot("listed"), kCompleteMark);
  int shown = 0;
  for (int i = 0; i < kShots; ++i)
    shown += NearRgb(Rgb(Shot("complete" + std::to_string(i)), kCompleteMark), kCompleteGreen) ? 1 : 0;
  EXPECT_GT(shown, 0);
}

// A HUD button the pointer rests on, lit, while the well-done picture and
// the round score open by themselves over the finished level.
struct RestingOn {
  const char* name;
  At at;
};

void PrintTo(const RestingOn& resting, std::ostream* out) { *out << resting.name; }

struct AtticFinishedUnderThePointer : AtticOfTwoKeys, ::testing::WithParamInterface<RestingOn> {};

// The round score's Continue; a point of the top bar under the notification
// panel when it is down.
constexpr At kScoreContinue{622, 534}, kPanel{420, 30};

// The key found, the pointer is moved onto a HUD button and rests there,
// lighting it, while the level ends. The round score takes the pointer from
// the button, which goes dark, and a click then made without moving is the
// round score's alone: the button under it neither hints
// (no notice of nothing to hint on, no hint counted against the hint-free
// streak or spent) nor opens the pause menu, and the round score's
// Continue then leads on to the map.
TEST_P(AtticFinishedUnderThePointer, AClickOnTheRoundScoreReachesNothingUnderIt) {
  SavedGameAt("attic", {"hintcount = \"2\","});
  PlayScript s;
  Enter(s);
  s.Settle(1000).Tap(kLowerKey).Line("pointer-move " + PlayScript::Xy(GetParam().at)).Frames(3);
  s.Settle(500).Snapshot("lit");
  // The list empties, the well-done picture shows for 3 s, the round score
  // comes and pays.
  s.Settle(12000).Snapshot("score");
  s.Line("pointer-down 1").Line("wait 60").Frames(3).Line("pointer-up 1").Frames(2);
  for (int i = 0; i < 6; ++i) s.Wait(300).Snapshot("clicked" + std::to_string(i));
  s.Tap(kScoreContinue).Settle(3000).Snapshot("after");
  Play(s.Close());

  EXPECT_EQ(UserValue("succesivehintfreelevel"), "1") << Work("user0.txt");
  EXPECT_EQ(UserValue("hintcount"), "2") << Work("user0.txt");
  const vkt::test::PngImage lit = Shot("lit"), score = Shot("score");
  // The button lit under the pointer goes dark once the round score has
  // taken the pointer from it.
  int darkened = 0;
  const At at = GetParam().at;
  for (int y = at.y - 20; y < at.y + 20; ++y)
    for (int x = at.x - 20; x < at.x + 20; ++x) darkened += NearRgb(Rgb(lit, {x, y}), Rgb(score, {x, y})) ? 0 : 1;
  EXPECT_GT(darkened, 200) << darkened;
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(NearRgb(Rgb(Shot("clicked" + std::to_string(i)), kPanel), Rgb(score, kPanel)))
        << i << std::hex << " " << Rgb(Shot("clicked" + std::to_string(i)), kPanel);
  vkt::test::PngImage map;
  ASSERT_EQ(vkt::test::PngReadFile((kGameFolder / "scenes" / "map" / "background.png").string(), &map), "");
  EXPECT_GT(whole_game::Showing(Shot("after"), map), 0.5) << "the round score's Continue did not lead to the map";
  EXPECT_EQ(log.find("Priority listener already set"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Hud, AtticFinishedUnderThePointer,
                         ::testing::Values(RestingOn{"FreeHint", kFreeHint}, RestingOn{"Ghost", kGhostButton},
                                           RestingOn{"BoughtHint", kBoughtHint}, RestingOn{"Menu", {976, 48}}),
                         [](const ::testing::TestParamInfo<RestingOn>& info) { return std::string(info.param.name); });

// The library leaves what is found in view, marked. Under the ghost only
// what is still to find glows: the found bookmark keeps its colours, while
// the crate, a lock still waiting for its keys, glows.
TEST_F(LevelsPlayed, TheGhostLeavesAFoundItemThatStaysInViewUnlit) {
  SavedGameAt("library");
  // Points of the bookmark's red and of the crate's boards, clear of the
  // marker at the middle of a found thing.
  constexpr At kBookmarkTop{880, 470}, kBookmarkFoot{904, 540}, kCrateBoard{230, 540};
  // The ghost's green laid over a picture of any colour: far more green
  // against the red than the picture has.
  auto glows = [](uint32_t was, uint32_t now) {
    auto greenOverRed = [](uint32_t rgb) { return int((rgb >> 8) & 0xff) - int(rgb >> 16); };
    return greenOverRed(now) - greenOverRed(was) > 0x40;
  };
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Snapshot("library");
  s.Tap(kBookmark).Settle(2600).Snapshot("found");
  s.Tap(kGhostButton).Settle(300).Snapshot("ghost");
  Play(s.Close());

  const vkt::test::PngImage library = Shot("library"), found = Shot("found"), ghost = Shot("ghost");
  for (At at : {kBookmarkTop, kBookmarkFoot}) {
    // Found, the bookmark stays in view as it was.
    EXPECT_TRUE(NearRgb(Rgb(found, at), Rgb(library, at))) << at.x << "," << at.y << std::hex << " "
                                                           << Rgb(found, at);
    EXPECT_FALSE(glows(Rgb(found, at), Rgb(ghost, at))) << at.x << "," << at.y << std::hex << " " << Rgb(ghost, at);
  }
  EXPECT_TRUE(glows(Rgb(found, kCrateBoard), Rgb(ghost, kCrateBoard))) << std::hex << Rgb(ghost, kCrateBoard);
}

}  // namespace

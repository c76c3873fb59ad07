// Saved games damaged as a broken disk, a stray edit or a level pack's next
// level leave them, in the real host with the generated game folder: each
// damage is told once in log.txt, as a plain error (no failed check), and the
// player finds the game playable and keeps what was theirs: a level state that
// does not parse, is not the level's whole state or would show a level that
// cannot be played (something it waits for out of reach, its list hidden, done
// or short of items without the level's end, a puzzle no moves can finish: a
// pane or tile off its place or on another's, tiles one swap from every board
// their moves reach) gives the level afresh, drawn with its HUD and its listed
// items found by a tap; a puzzle's stored numbers past what it can use put its
// pieces on the canvas, still to be played (or, where that is off the puzzle's
// places, the puzzle afresh), and a puzzle whose pieces disagree goes on from
// the least progress they agree on; a current scene that cannot be shown (a
// layout that is no screen, a level whose page, whose lines' background or
// whose close-up button, key or dot picture cannot be loaded, or whose key
// lies on another picture than its lock, among them, a puzzle whose files
// leave out a piece its end needs or lay a home where no drop places it)
// gives the main menu with a new game and no Continue; a map whose button to
// the next level cannot be tapped (off the screen, its picture unreadable,
// its line before the background) leaves it out and leads on by its Continue,
// its other buttons playing; a list of players that cannot be read keeps the
// player's file beside it and gives the next new player a file of their own,
// and two players listed on one file each keep their own; a count below 0
// gives nothing; a play time past its count is held at the top and never
// passes for a short one; the player's coins, counts and best score are held
// within 0 (-1 for the run of hint-free levels) and the 32-bit top, stored
// so, and paid into without wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "puzzle_run.h"
#include "tests/support/settings_entry.h"

using namespace hog_game;

namespace {

struct DamagedSaves;

struct Case {
  const char* name;
  // Lays out the damaged saved game in the work folder.
  std::function<void(DamagedSaves&)> damage;
  // Plays on it and checks what the player finds.
  std::function<void(DamagedSaves&)> play;
  const char* report;  // the one line of log.txt; empty: none is due
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string kGlobal =
    "currprofile = \"0\",\r\nnumprofiles = \"1\",\r\nprofilefilename0 = \"user0.txt\",\r\nprofilename0 = \"Ann\",\r\n";

struct DamagedSaves : PuzzleRun, ::testing::WithParamInterface<Case> {
  // Each run writes its own log.txt; the runs of a case are told together.
  std::string logs;
  void Play(const std::string& script) {
    PuzzleRun::Play(script);
    logs += log;
  }
  std::string Work(const std::string& file) const { return ReadWholeFile(work.path / file); }
  void WorkWrite(const std::string& file, const std::string& text) const {
    std::ofstream(work.path / file, std::ios::binary) << text;
  }
  // Ann's saved game: not casual, with the user file's further lines.
  void SavedGame(const std::string& lines) const {
    WorkWrite("global.txt", kGlobal);
    WorkWrite("user0.txt", "casual = \"0\",\r\ncheat = \"0\",\r\n" + lines);
  }
  // The value of an entry of the user file, or "absent".
  std::string UserValue(const std::string& key) const {
    return vkt_test::SettingsEntry(Work("user0.txt"), key).value_or("absent");
  }
  // The puzzle level played once and left: its state stored as the game
  // stores it. Then the values of the pieces' blocks (value 0 of a block is
  // its visible flag) are edited, each block's in the pieces' order.
  using Blocks = std::vector<std::vector<std::string>>;
  void StoredPiecesEdited(const std::string& level, const std::vector<std::string>& pieces,
                          const std::function<void(Blocks&)>& edit) {
    std::string script = Start(level);
    for (const std::string& piece : pieces) script += "dump node " + piece + "\n";
    Play(script + "quit\n");
    const std::vector<std::string> states = Dumped(dump, "state");
    ASSERT_EQ(states.size(), pieces.size()) << dump;
    Blocks values(states.size());
    for (size_t i = 0; i < states.size(); ++i) {
      const std::string& block = states[i];
      ASSERT_GT(block.size(), 10u) << block;
      for (size_t at = 9; at < block.size() - 1;) {
        const size_t comma = block.find(',', at);
        ASSERT_NE(comma, std::string::npos) << block;
        values[i].push_back(block.substr(at, comma - at));
        at = comma + 1;
      }
    }
    edit(values);
    std::string user = Work("user0.txt");
    for (size_t i = 0; i < states.size(); ++i) {
      std::string damaged = states[i].substr(0, 9);
      for (const std::string& v : values[i]) damaged += v + ",";
      damaged += "}";
      const size_t at = user.find(states[i]);
      ASSERT_NE(at, std::string::npos) << states[i] << "\n" << user;
      user.replace(at, states[i].size(), damaged);
    }
    WorkWrite("user0.txt", user);
  }
  // One value of one piece's block replaced.
  void StoredPieceDamaged(const std::string& level, const std::string& piece, size_t value, const std::string& to) {
    StoredPiecesEdited(level, {piece}, [&](Blocks& blocks) {
      ASSERT_LT(value, blocks[0].size());
      blocks[0][value] = to;
    });
  }
  // The level played once and left, its whole stored state then edited.
  void StoredLevelEdited(const std::string& level, const std::function<std::string(std::string)>& edit) {
    Play(Start(level) + "quit\n");
    StoredEntryEdited(level, edit);
  }
  void StoredEntryEdited(const std::string& level, const std::function<std::string(std::string)>& edit) {
    const std::string key = "levdat:" + level;
    const std::string state = UserValue(key);
    ASSERT_NE(state, "absent") << Work("user0.txt");
    std::string user = Work("user0.txt");
    const std::string entry = key + " = \"" + state + "\"";
    const size_t at = user.find(entry);
    ASSERT_NE(at, std::string::npos) << user;
    WorkWrite("user0.txt", user.replace(at, entry.size(), key + " = \"" + edit(state) + "\""));
  }
  // A stored level shown again, as the first run showed it.
  static std::string Again(const std::string& level) {
    return "destroy splashScreen\nseed 5\nscene " + level + "\nwait ms 900\n";
  }
  // The main menu's Continue, once the splash screen has given way to it.
  static std::string Continue(const std::string& scene) {
    return "await MainMenuContinueButton shown\npress MainMenuContinueButton\nawaitbuilt " + scene + "\n";
  }
  bool Shown(const std::string& node) const { return Dumped(dump, "shown " + node) == std::vector<std::string>{"1"}; }
};

// The attic is built afresh and drawn with its HUD and items; once its
// opening conversation is read through, each item its list shows is taken by
// a tap. It is stored shown when it is left.
const std::string kConversationThrough =
    "wait ms 1200\n" + TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n" +
    TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n" + TapAt(kWidth / 2 + 300, kHeight / 2 + 300) +
    "wait ms 1300\n";
void AtticBuiltAfresh(DamagedSaves& run) {
  run.Play(DamagedSaves::Continue("attic") + kConversationThrough +
           "dump shown HogLevel\ndump shown hogGui\ndump shown PCK-key.png\nlisten CollectableEntityCollected\n"
           "tap listed\nwait ms 3500\nquit\n");
  EXPECT_TRUE(run.Shown("HogLevel")) << run.dump;
  EXPECT_TRUE(run.Shown("hogGui")) << run.dump;
  EXPECT_TRUE(run.Shown("PCK-key.png")) << run.dump;
  EXPECT_GE(Count(run.dump, "tapped"), 4) << run.dump;
  ExpectTappedTaken(run.dump);
  const std::string state = run.UserValue("levdat:attic");
  ASSERT_GT(state.size(), 11u) << run.Work("user0.txt");
  EXPECT_EQ(state.substr(8, 3), "{1,") << state;
}

// The harbour's pieces lie on the canvas, and the damaged piece follows a
// drag from a point of it.
void HarbourPieceTakenFromTheEdge(DamagedSaves& run) {
  run.Play(DamagedSaves::Again("jig_harbour") + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> pieces = Pieces(run.dump);
  ASSERT_EQ(pieces.size(), 6u) << run.dump;
  EveryPieceOnTheCanvas(pieces, run.dump);
  const PieceDump one = pieces.at("JIG-part1.png");
  ASSERT_EQ(one.x, 0) << run.dump;
  const int x = 10, y = one.y;
  run.Play(DamagedSaves::Again("jig_harbour") + CarryPiece(x, y, 300, 300) + "quit\n");
  ExpectCarriedTo(run.dump, "JIG-part1.png", one, x, y, 300, 300);
}

// Gear 1 turns in quarters from a step it has, and taps bring it home.
void GearComesHome(DamagedSaves& run) {
  run.Play(DamagedSaves::Again("rot_gears") + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> before = Pieces(run.dump);
  ASSERT_EQ(before.count("ROT-gear1.png"), 1u) << run.dump;
  const int angle = before.at("ROT-gear1.png").angle;
  ASSERT_TRUE(angle >= 0 && angle < 6284) << angle;
  const int quarter = Quarter(angle);
  EXPECT_NEAR(angle, quarter * 1571, 2) << run.dump;
  EXPECT_EQ(before.at("ROT-gear1.png").state, quarter == 0 ? 2 : 0) << run.dump;
  std::string taps;
  for (int tap = 0; tap < (4 - quarter) % 4; ++tap) taps += TapAt(262, 344) + "wait ms 400\n";
  run.Play(DamagedSaves::Again("rot_gears") + taps + "dump pieces\nquit\n");
  EXPECT_EQ(Pieces(run.dump).at("ROT-gear1.png").state, 2) << run.dump;
}

// The places of a puzzle's pieces in the dump: as many as its pieces when
// they stand one a place.
std::set<std::pair<int, int>> PlacesOf(const std::map<std::string, PieceDump>& pieces) {
  std::set<std::pair<int, int>> places;
  for (const auto& [name, piece] : pieces) places.insert({piece.x, piece.y});
  return places;
}

// The tiles lie on the board's squares, one a square (120 apart about the
// canvas's centre), and a tile beside the gap slides into it.
void TileSlidesIntoTheGap(DamagedSaves& run) {
  run.Play(DamagedSaves::Again("sld_tiles") + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> before = Pieces(run.dump);
  ASSERT_EQ(before.size(), 9u) << run.dump;
  std::set<std::pair<int, int>> squares;
  for (const int x : {392, 512, 632})
    for (const int y : {264, 384, 504}) squares.insert({x, y});
  EXPECT_EQ(PlacesOf(before), squares) << run.dump;
  const PieceDump gap = before.at("SLD-tile0.png");
  std::string beside;
  for (const auto& [name, tile] : before)
    if (name != "SLD-tile0.png" && ((std::abs(tile.x - gap.x) == 120 && tile.y == gap.y) ||
                                    (std::abs(tile.y - gap.y) == 120 && tile.x == gap.x)))
      beside = name;
  ASSERT_FALSE(beside.empty()) << run.dump;
  const PieceDump tile = before.at(beside);
  // At a speed of 1 a tile takes 120 updates to cross.
  run.Play(DamagedSaves::Again("sld_tiles") + TapAt(tile.x, tile.y) + "wait frames 150\ndump pieces\nquit\n");
  const std::map<std::string, PieceDump> after = Pieces(run.dump);
  EXPECT_EQ(after.at(beside).x, gap.x) << beside << "\n" << run.dump;
  EXPECT_EQ(after.at(beside).y, gap.y) << beside << "\n" << run.dump;
}

// The panes stand on the window's six places, one a place, as the shuffle
// leaves them: none at home. The panes on the top row's first two places,
// tapped, swap.
void PanesShuffledAfresh(DamagedSaves& run) {
  run.Play(DamagedSaves::Again("flp_window") + Mark(0) + "dump pieces\n" + TapAt(388, 280) + "wait frames 2\n" +
           TapAt(512, 280) + "wait frames 2\n" + Mark(1) + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> before = Pieces(Section(run.dump, 0)), after = Pieces(Section(run.dump, 1));
  ASSERT_EQ(before.size(), 6u) << run.dump;
  const std::set<std::pair<int, int>> places{{388, 280}, {512, 280}, {636, 280}, {388, 488}, {512, 488}, {636, 488}};
  EXPECT_EQ(PlacesOf(before), places) << run.dump;
  for (const auto& [name, pane] : before) {
    EXPECT_EQ(pane.state, 0) << name << "\n" << run.dump;
    const PieceDump& swapped = after.at(name);
    if (pane.y == 280 && pane.x == 388) EXPECT_EQ(swapped.x, 512) << name << "\n" << run.dump;
    else if (pane.y == 280 && pane.x == 512) EXPECT_EQ(swapped.x, 388) << name << "\n" << run.dump;
    else EXPECT_EQ(swapped.x, pane.x) << name << "\n" << run.dump;
  }
}

// The stars go on from the first: none is solved or hidden by the load, and a
// tap on star 1 finds it.
const std::pair<int, int> kStar1{240, 144};
void StarsFromTheFirst(DamagedSaves& run) {
  run.Play(DamagedSaves::Again("jtd_stars") + "dump pieces\n" + TapAt(kStar1.first, kStar1.second) +
           "wait frames 2\n" + Mark(1) + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> loaded = Pieces(run.dump.substr(0, run.dump.find("mark1 absent")));
  ASSERT_EQ(loaded.size(), 8u) << run.dump;
  for (int n = 1; n <= 7; ++n) {
    const PieceDump& star = loaded.at("JTD-" + std::to_string(n) + ".png");
    EXPECT_EQ(star.state, 0) << n << "\n" << run.dump;
    EXPECT_EQ(star.visible, 1) << n << "\n" << run.dump;
  }
  const std::map<std::string, PieceDump> after = Pieces(Section(run.dump, 1));
  ASSERT_EQ(after.count("JTD-1.png"), 1u) << run.dump;
  EXPECT_EQ(after.at("JTD-1.png").state, 2) << run.dump;
  EXPECT_EQ(after.at("JTD-1.png").visible, 0) << run.dump;
  EXPECT_EQ(after.at("JTD-2.png").state, 0) << run.dump;
}

// The first pair is face down, and turning its two cards matches them.
void FirstPairMatchesAgain(DamagedSaves& run) {
  run.Play(DamagedSaves::Again("prs_cards") + "dump pieces\n" + TapAt(312, 274) + "wait frames 2\n" +
           TapAt(712, 494) + "wait ms 500\n" + Mark(1) + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> loaded = Pieces(run.dump.substr(0, run.dump.find("mark1 absent")));
  for (const char* card : {"PRS-card1a.png", "PRS-card1b.png"}) {
    ASSERT_EQ(loaded.count(card), 1u) << run.dump;
    EXPECT_EQ(loaded.at(card).state, 0) << card << "\n" << run.dump;
    EXPECT_EQ(loaded.at(card).visible, 1) << card << "\n" << run.dump;
  }
  const std::map<std::string, PieceDump> after = Pieces(Section(run.dump, 1));
  for (const char* card : {"PRS-card1a.png", "PRS-card1b.png"}) {
    EXPECT_NE(after.at(card).state, 0) << card << "\n" << run.dump;
    EXPECT_EQ(after.at(card).visible, 0) << card << "\n" << run.dump;
  }
}

// The seven stars joined in their order.
std::string StarTaps() {
  std::string taps;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {240, 144}, {432, 144}, {672, 192}, {288, 240}, {528, 288}, {384, 384}, {768, 432}})
    taps += TapAt(x, y) + "wait frames 2\n";
  return taps;
}

// The stars played to their end: the play time stored is the 32-bit top, and
// no award that asks for a short time is given.
void StarsPlayedWithoutAShortTime(DamagedSaves& run) {
  run.Play(DamagedSaves::Continue("jtd_stars") + "wait ms 900\nlisten LevelComplete\n" + StarTaps() +
           "await roundScoreContinueButton shown\nquit\n");
  EXPECT_EQ(Count(run.dump, "heard LevelComplete"), 1) << run.dump;
  EXPECT_EQ(run.UserValue("time"), "2147483647") << run.Work("user0.txt");
  EXPECT_EQ(run.UserValue("achievement").find("puzzleAce"), std::string::npos) << run.Work("user0.txt");
}

// Time in the attic past the top of the count: the count stays there.
void PlayTimeHeldAtTheTop(DamagedSaves& run) {
  run.Play(DamagedSaves::Continue("attic") + "wait ms 1500\nquit\n");
  EXPECT_EQ(run.UserValue("time"), "2147483647") << run.Work("user0.txt");
}

// Continue leads back to the main menu, which now offers a new game and no
// Continue, and the saved game keeps no current scene.
void MainMenuOffersANewGame(DamagedSaves& run, const std::string& scene) {
  run.Play(DamagedSaves::Continue(scene) +
           "wait ms 1500\ndump shown MainMenuContinueButton\ndump shown MainMenuNewGameButton\nquit\n");
  EXPECT_TRUE(run.Shown("MainMenuNewGameButton")) << run.dump;
  EXPECT_FALSE(run.Shown("MainMenuContinueButton")) << run.dump;
  EXPECT_EQ(run.UserValue("currlev"), "") << run.Work("user0.txt");
}

// Ann's file stays as it was; the new player gets a file of their own, and
// the list that could not be read is kept beside them.
const std::string kAnnsFile = "casual = \"0\",\r\ncurrency = \"30\",\r\ncurrlev = \"attic\",\r\n";
void ListUnreadable(DamagedSaves& run, const std::string& global) {
  run.WorkWrite("global.txt", global);
  run.WorkWrite("user0.txt", kAnnsFile);
}
void NewPlayerGetsAFileOfTheirOwn(DamagedSaves& run, const std::string& global) {
  run.Play("destroy splashScreen\nprofile create Bob\nquit\n");
  EXPECT_EQ(run.Work("user0.txt"), kAnnsFile);
  const std::string list = run.Work("global.txt");
  EXPECT_NE(list.find("profilename0 = \"Bob\""), std::string::npos) << list;
  EXPECT_NE(list.find("profilefilename0 = \"user1.txt\""), std::string::npos) << list;
  EXPECT_NE(run.Work("user1.txt").find("currency = \"0\""), std::string::npos) << run.Work("user1.txt");
  EXPECT_TRUE(fs::exists(run.work.path / "global-unreadable.txt"));
  EXPECT_EQ(run.Work("global-unreadable.txt"), global);
}

// Bob's entry names Ann's file: he gets a file of his own, playing as him
// keeps Ann's file as it was, and deleting him (or a profile whose entry
// comes to name her file while the game runs) leaves it.
const std::string kThreeOnOneFile =
    "currprofile = \"2\",\r\nnumprofiles = \"3\",\r\nprofilefilename0 = \"user0.txt\",\r\nprofilename0 = \"Ann\",\r\n"
    "profilefilename1 = \"user0.txt\",\r\nprofilename1 = \"Bob\",\r\nprofilefilename2 = \"user2.txt\",\r\n"
    "profilename2 = \"Cat\",\r\n";
void AnnsFileStaysHers(DamagedSaves& run) {
  run.Play("destroy splashScreen\nprofile select 1\nset user currency 99\nquit\n");
  EXPECT_EQ(run.Work("user0.txt"), kAnnsFile);
  EXPECT_EQ(vkt_test::SettingsEntry(run.Work("global.txt"), "profilefilename1").value_or("absent"), "user1.txt")
      << run.Work("global.txt");
  EXPECT_EQ(vkt_test::SettingsEntry(run.Work("user1.txt"), "currency").value_or("absent"), "99") << run.Work("user1.txt");
  run.Play("destroy splashScreen\nprofile delete 1\nquit\n");
  EXPECT_EQ(run.Work("user0.txt"), kAnnsFile);
  EXPECT_FALSE(fs::exists(run.work.path / "user1.txt"));
  run.Play("destroy splashScreen\nset global profilefilename1 user0.txt\nprofile delete 1\nquit\n");
  EXPECT_EQ(run.Work("user0.txt"), kAnnsFile);
}

// A layout that is no screen, as the current scene (a level pack's next
// level stores it so): Continue leads to the main menu, and nothing of the
// layout's own (a round score's payment) reaches the saved game.
void LayoutRefused(DamagedSaves& run, const std::string& layout) {
  MainMenuOffersANewGame(run, layout);
  EXPECT_EQ(run.UserValue("currency"), "30") << run.Work("user0.txt");
}

// A level that cannot be played as its files build it (too few of its items
// could be loaded, or one it lists cannot be reached) is not played: nothing
// of it is stored or paid, and the map is not made the next scene.
void LevelNotPlayed(DamagedSaves& run, const std::string& level) {
  MainMenuOffersANewGame(run, level);
  EXPECT_EQ(run.UserValue("currency"), "30") << run.Work("user0.txt");
  EXPECT_EQ(run.UserValue("levdat:" + level), "absent") << run.Work("user0.txt");
  EXPECT_EQ(run.UserValue("maplev"), "absent") << run.Work("user0.txt");
}
// The player's file leads to the level, one of whose files is damaged.
void LevelFileDamaged(DamagedSaves& run, const std::string& level, const std::string& file, const std::string& text) {
  run.SavedGame("currency = \"30\",\r\ncurrlev = \"" + level + "\",\r\n");
  run.data.Write("scenes/" + level + "/" + file, text);
}
// The level's coordinates with one line written otherwise.
std::string CoordsLineChanged(const std::string& level, const std::string& from, const std::string& to) {
  std::string coords = ReadWholeFile(kGameFolder / ("scenes/" + level + "/coords.txt"));
  const size_t at = coords.find(from + "\n");
  EXPECT_NE(at, std::string::npos) << from << " in " << coords;
  return at == std::string::npos ? coords : coords.replace(at, from.size(), to);
}
// The level's coordinates with one line moved: into another picture's block,
// right after the line `after` (that picture's background line), or before
// the background when `after` is empty.
std::string CoordsLineMoved(const std::string& level, const std::string& line, const std::string& after = "") {
  std::string coords = ReadWholeFile(kGameFolder / ("scenes/" + level + "/coords.txt"));
  const size_t at = coords.find(line + "\n");
  EXPECT_NE(at, std::string::npos) << line << " in " << coords;
  if (at == std::string::npos) return coords;
  coords.erase(at, line.size() + 1);
  if (after.empty()) return line + "\n" + coords;
  const size_t behind = coords.find(after + "\n");
  EXPECT_NE(behind, std::string::npos) << after << " in " << coords;
  return behind == std::string::npos ? coords : coords.insert(behind + after.size() + 1, line + "\n");
}
// A picture that no reader takes.
const char kNoPicture[] = "not a picture at all";
// The attic's coordinates with their background line last: every line
// before it belongs to no picture.
std::string BackgroundLast() {
  std::string coords = ReadWholeFile(kGameFolder / "scenes/attic/coords.txt");
  const std::string background = "Background.png,0,0\n";
  EXPECT_EQ(coords.rfind(background, 0), 0u) << coords;
  return coords.substr(background.size()) + background;
}
// Ann's saved game at the map, the attic played and the library next, with
// one of the map's files damaged.
void MapFileDamaged(DamagedSaves& run, const std::string& file, const std::string& text) {
  run.SavedGame("currency = \"30\",\r\ncurrlev = \"map\",\r\nmaplev = \"library\",\r\nlevdat:attic = \"\",\r\n");
  run.data.Write("scenes/map/" + file, text);
}
// The map without the library's button (what left it out told once, as
// cause): the attic's button opens the attic's pop-up (its Back at 90, 180
// from the centre closes it), and the map's Continue (at 400, 336) the
// library's first-visit pop-up, whose Continue (at -90, 180) enters it.
void MapLeadsOnWithoutTheLibrarysButton(DamagedSaves& run, const std::string& cause) {
  run.Play(DamagedSaves::Continue("map") + "wait ms 1200\ndump shown NAV-library.png\ndump shown NAV-attic.png\n" +
           Tap(212, 264) + "await ScenePopup shown\ndump text ScenePopupDestintationText\n" + Tap(602, 564) +
           "wait frames 3\ndump shown ScenePopup\n" + Tap(912, 720) +
           "await GUIMapSceneInfo shown\ndump text GUIMapSceneNameText\n" + Tap(422, 564) +
           "awaitbuilt library\nwait ms 1200\ndump shown hogGui\nquit\n");
  EXPECT_FALSE(run.Shown("NAV-library.png")) << run.dump;
  EXPECT_TRUE(run.Shown("NAV-attic.png")) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "text ScenePopupDestintationText"), std::vector<std::string>{"The Attic"}) << run.dump;
  EXPECT_FALSE(run.Shown("ScenePopup")) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "text GUIMapSceneNameText"), std::vector<std::string>{"The Library"}) << run.dump;
  EXPECT_TRUE(run.Shown("hogGui")) << run.dump;
  EXPECT_EQ(run.UserValue("currlev"), "library") << run.Work("user0.txt");
  if (!cause.empty()) EXPECT_EQ(Occurrences(run.log, cause), 1) << run.log;
}
// The header of a node's block in a stored state: its name's identifier.
std::string BlockHeader(const std::string& name) {
  uint32_t hash = 0;
  for (const unsigned char byte : name) hash = hash * 33 + byte;
  char header[16];
  std::snprintf(header, sizeof header, "%08x{", hash);
  return header;
}
// The attic's items its list may list, as their coordinates name them.
const char* const kAtticListItems[] = {"PCK-key.png", "PCK-candle.png", "PCK-book.png",     "PCK-clock.png",
                                       "PCK-cup.png", "PCK-hat.png",    "PCK-key-m2.png",   "PCK-CMN-star.png",
                                       "HDN-coin.png", "REQ-lamp.png",  "PCK-ring.png",     "HDN-pearl.png"};
// One block of the level's stored state changed, the level played a moment
// and left first.
void StoredBlockEdited(DamagedSaves& run, const std::string& level, const std::string& from, const std::string& to) {
  run.Play(DamagedSaves::Start(level) + "wait ms 1500\nquit\n");
  run.StoredEntryEdited(level, [&](std::string state) {
    const size_t at = state.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << state;
    return at == std::string::npos ? state : state.replace(at, from.size(), to);
  });
}

// The bought-hint button shows none and gives no hint.
void NoHintFromANegativeCount(DamagedSaves& run) {
  run.Play("destroy splashScreen\nseed 7\nscene library\nawaitbuilt library\nwait ms 1500\n"
           "dump text commodityCount\n" +
           TapAt(812, 48) + "wait ms 800\ndump transform HintEffect\nquit\n");
  EXPECT_EQ(Dumped(run.dump, "text commodityCount"), std::vector<std::string>{"0"}) << run.dump;
  EXPECT_EQ(Count(run.dump, "transform HintEffect"), 0) << run.dump;
  EXPECT_EQ(run.UserValue("hintcount"), "0") << run.Work("user0.txt");
}

// The game started once more on what the first run stored: a count held to
// its bound is stored so, and told no more.
void StartedAgain(DamagedSaves& run) { run.Play("destroy splashScreen\nwait ms 300\nquit\n"); }

// Continue leads to the map, where no button shows the bought hints: the
// count is stored whole all the same.
void HintCountStoredWholeFromTheMap(DamagedSaves& run) {
  run.Play(DamagedSaves::Continue("map") + "wait ms 900\nquit\n");
  EXPECT_EQ(run.UserValue("hintcount"), "1") << run.Work("user0.txt");
  StartedAgain(run);
}

// The stars played to their end: the round score pays the puzzle's 500 into
// the coins the file was read with, held within 0 and the 32-bit top; its
// window and the HUD show the coins stored, and the file's other counts are
// stored as they were held.
void StarsPaidInto(DamagedSaves& run, const std::string& coins, const std::map<std::string, std::string>& counts) {
  run.Play(DamagedSaves::Continue("jtd_stars") + "wait ms 900\n" + StarTaps() +
           "await roundScoreContinueButton shown\nwait ms 3000\ndump text score\ndump text currency\nquit\n");
  EXPECT_EQ(run.UserValue("currency"), coins) << run.Work("user0.txt");
  EXPECT_EQ(Dumped(run.dump, "text score"), std::vector<std::string>{coins}) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "text currency"), std::vector<std::string>{coins}) << run.dump;
  for (const auto& [key, value] : counts) EXPECT_EQ(run.UserValue(key), value) << key << "\n" << run.Work("user0.txt");
  StartedAgain(run);
}

// The owl of the attic found by its tap: the lost-and-found count goes on
// from 0.
void OwlCountedFromNothing(DamagedSaves& run) {
  run.Play(DamagedSaves::Continue("attic") + kConversationThrough + "listen CollectableEntityCollected\n" +
           TapAt(912, 554) + "wait ms 3000\nquit\n");
  EXPECT_EQ(Count(run.dump, "heard CollectableEntityCollected"), 1) << run.dump;
  EXPECT_EQ(run.UserValue("lostandfoundcount"), "1") << run.Work("user0.txt");
  StartedAgain(run);
}

// The high-score table shows the player at 0, and global.txt keeps 0.
void HighScoreHeldAtNothing(DamagedSaves& run) {
  run.Play("destroy splashScreen\ndump highscores\nquit\n");
  EXPECT_EQ(Dumped(run.dump, "high Ann"), std::vector<std::string>{"0"}) << run.dump;
  EXPECT_EQ(vkt_test::SettingsEntry(run.Work("global.txt"), "playerhighscore0").value_or("absent"), "0")
      << run.Work("global.txt");
  StartedAgain(run);
}

TEST_P(DamagedSaves, IsToldOnceAndThePlayerPlaysOn) {
  const Case& c = GetParam();
  c.damage(*this);
  if (HasFatalFailure()) return;
  logs.clear();
  c.play(*this);
  if (*c.report) EXPECT_EQ(Occurrences(logs, c.report), 1) << logs;
  else EXPECT_EQ(Occurrences(logs, "saved game:"), 0) << logs;
  // A damage handled is told as what it is: no check failed.
  EXPECT_EQ(Occurrences(logs, "ASSERT failure"), 0) << logs;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, DamagedSaves,
    ::testing::Values(
        Case{"LevelStateThatDoesNotParse",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"attic\",\r\nlevdat:attic = \"x\",\r\n"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic does not parse; the level is built afresh."},
        Case{"LevelStateHeaderAlone",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"attic\",\r\nlevdat:attic = \"c8e03bb6{1,}\",\r\n"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic is not this level's state (the block of "
             "HogLevel holds 1 value, not 8); the level is built afresh."},
        Case{"AnotherLevelsStateInTheAttic",
             [](DamagedSaves& run) {
               run.Play(DamagedSaves::Start("library") + "quit\n");
               run.Play("destroy splashScreen\nscene attic\nwait ms 900\nquit\n");
               const std::string library = run.UserValue("levdat:library");
               run.StoredEntryEdited("attic", [&](const std::string&) { return library; });
             },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic is not this level's state (no block for "},
        Case{"AtticStoredHidden",
             [](DamagedSaves& run) {
               run.StoredLevelEdited("attic", [](std::string state) { return state.replace(8, 3, "{0,"); });
             },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (the level is "
             "hidden); the level is built afresh."},
        Case{"AtticListedItemHidden",
             // The coin, which the list shows, stored ready but hidden.
             [](DamagedSaves& run) { StoredBlockEdited(run, "attic", "a0ef7e63{1,1,", "a0ef7e63{0,1,"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (the listed "
             "Coin cannot be found); the level is built afresh."},
        Case{"AtticListedItemOfAnotherLevel",
             // The coin's slot stored showing an item the attic does not hold.
             [](DamagedSaves& run) { StoredBlockEdited(run, "attic", "HDN-coin.png,", "PCK-inkpot.png,"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (the listed "
             "Coin shows PCK-inkpot.png, which the level does not hold); the level is built afresh."},
        Case{"AtticChestHidden",
             [](DamagedSaves& run) { StoredBlockEdited(run, "attic", "c5f47fae{1,}", "c5f47fae{0,}"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (the listed "
             "Pearl cannot be found); the level is built afresh."},
        Case{"AtticListDone",
             [](DamagedSaves& run) { StoredBlockEdited(run, "attic", "222fe781{1,6,4,0,", "222fe781{1,6,6,6,"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (its list "
             "hogPickList is done, though the level was not stored finished); the level is built afresh."},
        Case{"AtticItemsTakenUnlisted",
             [](DamagedSaves& run) {
               run.Play(DamagedSaves::Start("attic") + "wait ms 1500\nquit\n");
               // Every item no entry lists, stored collected: the list has
               // nothing left after the four it shows.
               run.StoredEntryEdited("attic", [](std::string state) {
                 for (const char* item : kAtticListItems) {
                   const std::string unlisted = BlockHeader(item) + "1,0,}";
                   const size_t at = state.find(unlisted);
                   if (at != std::string::npos) state.replace(at, unlisted.size(), BlockHeader(item) + "0,3,}");
                 }
                 return state;
               });
             },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (its list "
             "hogPickList has items left for 4 of its 6 finds); the level is built afresh."},
        Case{"AtticListHidden",
             [](DamagedSaves& run) { StoredBlockEdited(run, "attic", "222fe781{1,", "222fe781{0,"); },
             AtticBuiltAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:attic leaves the level unplayable (its list "
             "hogPickList is hidden); the level is built afresh."},
        Case{"GearHiddenAwayFromHome",
             [](DamagedSaves& run) {
               run.StoredLevelEdited("rot_gears", [](std::string state) {
                 const size_t gear = state.find("4c2b3e85{1,");
                 const size_t end = gear == std::string::npos ? gear : state.find('}', gear);
                 EXPECT_NE(end, std::string::npos) << state;
                 return end == std::string::npos ? state : state.replace(gear, end - gear, "4c2b3e85{0,3,");
               });
             },
             GearComesHome,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:rot_gears leaves the level unplayable "
             "(ROT-gear1.png cannot be reached: it is hidden); the level is built afresh."},
        Case{"StarsNextDotAtThe32BitTop",
             [](DamagedSaves& run) { run.StoredPieceDamaged("jtd_stars", "JTD-1.png", 2, "2147483647"); },
             StarsFromTheFirst,
             "ERROR(krINode::s32Load) saved game: levdat:jtd_stars JTD-1.png next dot=\"2147483647\" is outside 1 to "
             "8; 8 is used."},
        Case{"StarsNextDotAtThe32BitBottom",
             [](DamagedSaves& run) { run.StoredPieceDamaged("jtd_stars", "JTD-3.png", 2, "-2147483648"); },
             StarsFromTheFirst,
             "ERROR(krINode::s32Load) saved game: levdat:jtd_stars JTD-3.png next dot=\"-2147483648\" is outside 1 "
             "to 8; 1 is used."},
        Case{"StarsNextDotOnePastTheLast",
             [](DamagedSaves& run) {
               run.StoredLevelEdited("jtd_stars", [](std::string state) {
                 // Every star's next dot, the decoy's too.
                 for (size_t at = 0; (at = state.find(",1,0,}", at)) != std::string::npos; at += 6)
                   state.replace(at, 6, ",8,0,}");
                 return state;
               });
             },
             StarsFromTheFirst,
             "ERROR(krIMinigameComponent::storedStateSettle) saved game: levdat:jtd_stars join-the-dots: the next "
             "dot stored (8) and the one the dots found give (1) disagree; it goes on at 1."},
        Case{"StarNumberOfAnother",
             [](DamagedSaves& run) { run.StoredPieceDamaged("jtd_stars", "JTD-2.png", 1, "1"); },
             StarsFromTheFirst,
             "ERROR(krINode::s32Load) saved game: levdat:jtd_stars JTD-2.png number=\"1\" is outside 2 to 2; 2 is "
             "used."},
        Case{"CardMatchedWithoutItsPair",
             [](DamagedSaves& run) { run.StoredPieceDamaged("prs_cards", "PRS-card1a.png", 1, "4"); },
             FirstPairMatchesAgain,
             "ERROR(krIMinigameComponent::storedStateSettle) saved game: levdat:prs_cards pairs: PRS-card1a.png is "
             "matched without its pair; the pair is face down."},
        Case{"CardStateAtThe32BitTop",
             [](DamagedSaves& run) { run.StoredPieceDamaged("prs_cards", "PRS-card1b.png", 1, "2147483647"); },
             FirstPairMatchesAgain,
             "ERROR(krINode::s32Load) saved game: levdat:prs_cards PRS-card1b.png card=\"2147483647\" is outside 0 "
             "to 4; 4 is used."},
        Case{"PlayTimeBelowZero",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"jtd_stars\",\r\ntime = \"-1\",\r\n"); },
             StarsPlayedWithoutAShortTime,
             "ERROR(krCHogUserSavedData::playTimeGet) saved game: time=\"-1\" is no play time; 2147483647 is used."},
        Case{"PlayTimeNearTheTopOfItsCount",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"attic\",\r\ntime = \"2147483000\",\r\n"); },
             PlayTimeHeldAtTheTop, ""},
        Case{"JigsawPieceFarLeft",
             [](DamagedSaves& run) { run.StoredPieceDamaged("jig_harbour", "JIG-part1.png", 1, "-2147483648"); },
             HarbourPieceTakenFromTheEdge,
             "ERROR(krINode::pointFromStr) saved game: levdat:jig_harbour JIG-part1.png x=\"-2147483648\" is outside "
             "-512 to 512; -512 is used."},
        Case{"GearStepAtThe32BitTop",
             [](DamagedSaves& run) { run.StoredPieceDamaged("rot_gears", "ROT-gear1.png", 1, "2147483647"); },
             GearComesHome,
             "ERROR(krINode::s32Load) saved game: levdat:rot_gears ROT-gear1.png step=\"2147483647\" is outside 0 to "
             "3; 3 is used."},
        Case{"GearStepAtThe32BitBottom",
             [](DamagedSaves& run) { run.StoredPieceDamaged("rot_gears", "ROT-gear1.png", 1, "-2147483648"); },
             GearComesHome,
             "ERROR(krINode::s32Load) saved game: levdat:rot_gears ROT-gear1.png step=\"-2147483648\" is outside 0 to "
             "3; 0 is used."},
        Case{"SlideTileFarRight",
             [](DamagedSaves& run) { run.StoredPieceDamaged("sld_tiles", "SLD-tile1.png", 1, "2147483647"); },
             TileSlidesIntoTheGap,
             "ERROR(krINode::pointFromStr) saved game: levdat:sld_tiles SLD-tile1.png x=\"2147483647\" is outside "
             "-512 to 512; 512 is used."},
        Case{"SlideSpeedBackwards",
             [](DamagedSaves& run) { run.StoredPieceDamaged("sld_tiles", "SLD-tile2.png", 7, "-2147483648"); },
             TileSlidesIntoTheGap,
             "ERROR(krINode::s32Load) saved game: levdat:sld_tiles SLD-tile2.png speed=\"-2147483648\" is outside 1 "
             "to 1024; 1 is used."},
        // Stored boards no moves finish: each is dropped and the puzzle built
        // afresh.
        Case{"SlideTilesSwapped",
             [](DamagedSaves& run) {
               run.StoredPiecesEdited("sld_tiles", {"SLD-tile1.png", "SLD-tile2.png"}, [](DamagedSaves::Blocks& tiles) {
                 std::swap(tiles[0][1], tiles[1][1]);
                 std::swap(tiles[0][2], tiles[1][2]);
               });
             },
             TileSlidesIntoTheGap,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:sld_tiles leaves the level unplayable (the slide "
             "puzzle can never be finished: its tiles stand one swap away from every board its moves reach); the "
             "level is built afresh."},
        Case{"SlideTileAPixelOff",
             [](DamagedSaves& run) {
               run.StoredPiecesEdited("sld_tiles", {"SLD-tile1.png"}, [](DamagedSaves::Blocks& tiles) {
                 tiles[0][1] = std::to_string(std::stoi(tiles[0][1]) + 1);
               });
             },
             TileSlidesIntoTheGap,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:sld_tiles leaves the level unplayable (the slide "
             "puzzle can never be finished: SLD-tile1.png lies on no place of the board); the level is built "
             "afresh."},
        Case{"SlideTwoTilesWithOneHome",
             [](DamagedSaves& run) {
               run.StoredPiecesEdited("sld_tiles", {"SLD-tile1.png", "SLD-tile2.png"}, [](DamagedSaves::Blocks& tiles) {
                 tiles[0][3] = tiles[1][3];
                 tiles[0][4] = tiles[1][4];
               });
             },
             TileSlidesIntoTheGap,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:sld_tiles leaves the level unplayable (the slide "
             "puzzle can never be finished: SLD-tile1.png and SLD-tile2.png have one home); the level is built "
             "afresh."},
        Case{"FlipPanesOnOnePlace",
             [](DamagedSaves& run) {
               run.StoredPiecesEdited("flp_window", {"FLP-pane1.png", "FLP-pane2.png"}, [](DamagedSaves::Blocks& panes) {
                 panes[0][1] = panes[1][1];
                 panes[0][2] = panes[1][2];
               });
             },
             PanesShuffledAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:flp_window leaves the level unplayable (the "
             "flip-saw can never be finished: FLP-pane1.png and FLP-pane2.png lie on one place); the level is built "
             "afresh."},
        Case{"FlipPaneAPixelOff",
             [](DamagedSaves& run) {
               run.StoredPiecesEdited("flp_window", {"FLP-pane1.png"}, [](DamagedSaves::Blocks& panes) {
                 panes[0][2] = std::to_string(std::stoi(panes[0][2]) + 1);
               });
             },
             PanesShuffledAfresh,
             "ERROR(krIHogLevel::levelStateLoad) saved game: levdat:flp_window leaves the level unplayable (the "
             "flip-saw can never be finished: FLP-pane1.png lies on no place of the picture); the level is built "
             "afresh."},
        Case{"FlipPaneFarLeft",
             [](DamagedSaves& run) { run.StoredPieceDamaged("flp_window", "FLP-pane1.png", 1, "-2147483648"); },
             PanesShuffledAfresh,
             "ERROR(krINode::pointFromStr) saved game: levdat:flp_window FLP-pane1.png x=\"-2147483648\" is outside "
             "-512 to 512; -512 is used."},
        Case{"CurrentSceneOutsideTheGame",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"../../etc\",\r\n"); },
             [](DamagedSaves& run) { MainMenuOffersANewGame(run, "../../etc"); },
             "Scene name ../../etc refused; going to the main menu."},
        Case{"CurrentSceneATextThatIsNoScreen",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"strings.txt\",\r\n"); },
             [](DamagedSaves& run) { MainMenuOffersANewGame(run, "strings.txt"); },
             "Scene strings.txt builds no screen; going to the main menu."},
        Case{"CurrentSceneTheNoticePanel",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"30\",\r\ncurrlev = \"gui/notificationsGui/notificationsGui.txt\",\r\n");
             },
             [](DamagedSaves& run) { LayoutRefused(run, "gui/notificationsGui/notificationsGui.txt"); },
             "Scene gui/notificationsGui/notificationsGui.txt builds no screen; going to the main menu."},
        Case{"CurrentSceneTheRoundScore",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"30\",\r\ncurrlev = \"gui/roundScore/roundScore.txt\",\r\n");
             },
             [](DamagedSaves& run) { LayoutRefused(run, "gui/roundScore/roundScore.txt"); },
             "Scene gui/roundScore/roundScore.txt builds no screen; going to the main menu."},
        Case{"CurrentSceneTheHud",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"30\",\r\ncurrlev = \"gui/hogGui/hogGui.txt\",\r\n");
             },
             [](DamagedSaves& run) { LayoutRefused(run, "gui/hogGui/hogGui.txt"); },
             "Scene gui/hogGui/hogGui.txt builds no screen; going to the main menu."},
        Case{"LevelWhosePageCannotBeLoaded",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"30\",\r\ncurrlev = \"attic\",\r\n");
               PictureTooLargeWrite(run.data, "scenes/attic/texturepage0.png");
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "attic"); },
             "ERROR(krIHogLevel::load) scenes/attic/: too few items are left for its list; the level cannot be "
             "played, going to the main menu."},
        Case{"LevelWhoseBackgroundIsListedLast",
             [](DamagedSaves& run) { LevelFileDamaged(run, "attic", "coords.txt", BackgroundLast()); },
             [](DamagedSaves& run) { LevelNotPlayed(run, "attic"); },
             "ERROR(krIHogLevel::load) scenes/attic/: too few items are left for its list; the level cannot be "
             "played, going to the main menu."},
        Case{"LevelWhoseCloseUpButtonCannotBeLoaded",
             [](DamagedSaves& run) { LevelFileDamaged(run, "attic", "sub1.png", kNoPicture); },
             [](DamagedSaves& run) { LevelNotPlayed(run, "attic"); },
             "ERROR(krIHogLevel::load) scenes/attic/: HDN-pearl.png cannot be reached: its way in, SUB1.png, has no "
             "picture to tap; the level cannot be played, going to the main menu."},
        Case{"LevelWhoseKeyCannotBeLoaded",
             [](DamagedSaves& run) { LevelFileDamaged(run, "library", "ins-key.png", kNoPicture); },
             [](DamagedSaves& run) { LevelNotPlayed(run, "library"); },
             "ERROR(krIHogLevel::load) scenes/library/: TSK-open_box.png cannot be reached: its key INS-key.png has "
             "no picture to tap; the level cannot be played, going to the main menu."},
        // A digit too many in a coordinate puts a thing off the screen, where
        // no tap reaches it.
        Case{"LevelWhoseCloseUpButtonLiesOffTheScreen",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "attic", "coords.txt",
                                CoordsLineChanged("attic", "SUB1.png,-100,110", "SUB1.png,-100,1100"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "attic"); },
             "ERROR(krIHogLevel::load) scenes/attic/: HDN-pearl.png cannot be reached: its way in, SUB1.png, lies off "
             "the screen; the level cannot be played, going to the main menu."},
        Case{"LevelWhoseKeyLiesOffTheScreen",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "library", "coords.txt",
                                CoordsLineChanged("library", "INS-key.png,420,-20", "INS-key.png,4200,-20"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "library"); },
             "ERROR(krIHogLevel::load) scenes/library/: TSK-open_box.png cannot be reached: its key INS-key.png lies "
             "off the screen; the level cannot be played, going to the main menu."},
        Case{"LevelWhoseLockLiesOffTheScreen",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "library", "coords.txt",
                                CoordsLineChanged("library", "PRE-key-open_box+box.png,300,200",
                                                  "PRE-key-open_box+box.png,300,-2000"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "library"); },
             "ERROR(krIHogLevel::load) scenes/library/: TSK-open_box.png cannot be reached: its lock "
             "PRE-key-open_box+box.png lies off the screen; the level cannot be played, going to the main menu."},
        // The map's button to the next level where no tap reaches it: a
        // digit too many, the far end of a coordinate's bounds.
        Case{"MapWhoseNextButtonLiesRightOfTheScreen",
             [](DamagedSaves& run) {
               MapFileDamaged(run, "coords.txt",
                              CoordsLineChanged("map", "NAV-library.png,0,60", "NAV-library.png,1100,60"));
             },
             [](DamagedSaves& run) { MapLeadsOnWithoutTheLibrarysButton(run, ""); },
             "ERROR(krCHogMapLevel::waysJudge) scenes/map/coords.txt: NAV-library.png cannot be reached: it lies off "
             "the screen; the map leaves the button out, and its Continue leads to library."},
        Case{"MapWhoseNextButtonLiesAtTheTopOfTheBounds",
             [](DamagedSaves& run) {
               MapFileDamaged(run, "coords.txt",
                              CoordsLineChanged("map", "NAV-library.png,0,60", "NAV-library.png,0,-65536"));
             },
             [](DamagedSaves& run) { MapLeadsOnWithoutTheLibrarysButton(run, ""); },
             "ERROR(krCHogMapLevel::waysJudge) scenes/map/coords.txt: NAV-library.png cannot be reached: it lies off "
             "the screen; the map leaves the button out, and its Continue leads to library."},
        Case{"MapWhoseNextButtonCannotBeLoaded",
             [](DamagedSaves& run) { MapFileDamaged(run, "nav-library.png", kNoPicture); },
             [](DamagedSaves& run) {
               MapLeadsOnWithoutTheLibrarysButton(
                   run, "ERROR(krCTexture::imageLoad) Could not load the image scenes/map/nav-library.png.");
             },
             "ERROR(krCHogMapLevel::waysJudge) scenes/map/coords.txt: NAV-library.png cannot be reached: it has no "
             "picture to tap; the map leaves the button out, and its Continue leads to library."},
        Case{"MapWhoseNextButtonIsListedBeforeTheBackground",
             [](DamagedSaves& run) {
               MapFileDamaged(run, "coords.txt", CoordsLineMoved("map", "NAV-library.png,0,60"));
             },
             [](DamagedSaves& run) {
               MapLeadsOnWithoutTheLibrarysButton(
                   run, "ERROR(krCHogLevelLoaderComponent::entitesAddToSubScenes) scenes/map/coords.txt: Expected first "
                        "entity in the scene to be a background. NAV-library.png is left out.");
             },
             "ERROR(krCHogMapLevel::waysJudge) scenes/map/coords.txt: NAV-library.png is left out; the map shows no "
             "such button, and its Continue leads to library."},
        // A key is dragged on the picture it lies on, onto a lock of it:
        // one moved into the shelf's close-up, or its lock moved there,
        // opens nothing.
        Case{"LevelWhoseKeyLiesInACloseUpApartFromItsLock",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "library", "coords.txt",
                                CoordsLineMoved("library", "INS-key.png,420,-20", "BackgroundShelf.png,0,0"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "library"); },
             "ERROR(krIHogLevel::load) scenes/library/: TSK-open_box.png cannot be reached: its key INS-key.png lies "
             "on SubScene1 and the lock on SubScene0: a key is dragged only onto a lock of its own picture; the level "
             "cannot be played, going to the main menu."},
        Case{"LevelWhoseLockLiesInACloseUpApartFromItsKey",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "library", "coords.txt",
                                CoordsLineMoved("library", "PRE-key-open_box+box.png,300,200",
                                                "BackgroundShelf.png,0,0"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "library"); },
             "ERROR(krIHogLevel::load) scenes/library/: TSK-open_box.png cannot be reached: its key INS-key.png lies "
             "on SubScene0 and the lock on SubScene1: a key is dragged only onto a lock of its own picture; the level "
             "cannot be played, going to the main menu."},
        Case{"PuzzleWhoseDotCannotBeLoaded",
             [](DamagedSaves& run) { LevelFileDamaged(run, "jtd_stars", "jtd-3.png", kNoPicture); },
             [](DamagedSaves& run) { LevelNotPlayed(run, "jtd_stars"); },
             "ERROR(krIHogLevel::load) scenes/jtd_stars/: JTD-3.png cannot be reached: it has no picture to tap; the "
             "level cannot be played, going to the main menu."},
        // Puzzles whose files leave a piece the solution needs out.
        Case{"PuzzleWhoseDotIsListedBeforeTheBackground",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "jtd_stars", "coords.txt", CoordsLineMoved("jtd_stars", "JTD-3.png,160,-192"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "jtd_stars"); },
             "ERROR(krIHogLevel::load) scenes/jtd_stars/: the join-the-dots can never be finished: no dot is numbered "
             "3; the level cannot be played, going to the main menu."},
        Case{"PuzzleWhoseCardIsListedBeforeTheBackground",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "prs_cards", "coords.txt", CoordsLineMoved("prs_cards", "PRS-card1a.png,-200,-110"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "prs_cards"); },
             "ERROR(krIHogLevel::load) scenes/prs_cards/: the pairs can never be finished: PRS-card1b.png has no pair; "
             "the level cannot be played, going to the main menu."},
        Case{"PuzzleWhoseJigsawHomeLiesOffTheScreen",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "jig_harbour", "coords.txt",
                                CoordsLineChanged("jig_harbour", "JIG-part1.png,-160,-208", "JIG-part1.png,-1600,-208"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "jig_harbour"); },
             "ERROR(krIHogLevel::load) scenes/jig_harbour/: the jigsaw can never be finished: JIG-part1.png's home lies "
             "off the screen, where no drop places it; the level cannot be played, going to the main menu."},
        Case{"PuzzleWhoseGapIsListedBeforeTheBackground",
             [](DamagedSaves& run) {
               LevelFileDamaged(run, "sld_tiles", "coords.txt", CoordsLineMoved("sld_tiles", "SLD-tile0.png,120,120"));
             },
             [](DamagedSaves& run) { LevelNotPlayed(run, "sld_tiles"); },
             "ERROR(krIHogLevel::load) scenes/sld_tiles/: the slide puzzle can never be finished: no tile named "
             "SLD-tile0 is its gap; the level cannot be played, going to the main menu."},
        Case{"TwoPlayersOnOneFile",
             [](DamagedSaves& run) {
               run.WorkWrite("global.txt", kThreeOnOneFile);
               run.WorkWrite("user0.txt", kAnnsFile);
               run.WorkWrite("user2.txt", "casual = \"0\",\r\n");
             },
             AnnsFileStaysHers,
             "ERROR(krCProfileManager::profileListRepair) Profile 1 names the user file of profile 0 (user0.txt); it "
             "uses user1.txt."},
        Case{"PlayerListEmpty", [](DamagedSaves& run) { ListUnreadable(run, ""); },
             [](DamagedSaves& run) { NewPlayerGetsAFileOfTheirOwn(run, ""); },
             "ERROR(krCProfileManager::create) global.txt holds no list of players (empty); it is kept as "
             "global-unreadable.txt and a new list begins."},
        Case{"PlayerListJunk", [](DamagedSaves& run) { ListUnreadable(run, "\x7f\x45LF\x02\x01\x01{}}\n"); },
             [](DamagedSaves& run) { NewPlayerGetsAFileOfTheirOwn(run, "\x7f\x45LF\x02\x01\x01{}}\n"); },
             "ERROR(krCProfileManager::create) global.txt holds no list of players (no numprofiles); it is kept as "
             "global-unreadable.txt and a new list begins."},
        Case{"PlayerListWithoutItsCount",
             [](DamagedSaves& run) {
               ListUnreadable(run, "currprofile = \"0\",\r\nprofilefilename0 = \"user0.txt\",\r\n");
             },
             [](DamagedSaves& run) {
               NewPlayerGetsAFileOfTheirOwn(run, "currprofile = \"0\",\r\nprofilefilename0 = \"user0.txt\",\r\n");
             },
             "ERROR(krCProfileManager::create) global.txt holds no list of players (no numprofiles); it is kept as "
             "global-unreadable.txt and a new list begins."},
        Case{"HintCountBelowZero",
             [](DamagedSaves& run) { run.SavedGame("currlev = \"library\",\r\nhintcount = \"-1\",\r\n"); },
             NoHintFromANegativeCount,
             "ERROR(krCUserSavedData::storedNumbersBound) saved game: hintcount=\"-1\" is below 0; 0 is used."},
        Case{"HintCountNotWhole",
             [](DamagedSaves& run) {
               run.SavedGame("currlev = \"map\",\r\nmaplev = \"library\",\r\nhintcount = \"1.5\",\r\n");
             },
             HintCountStoredWholeFromTheMap,
             "ERROR(krCUserSavedData::storedNumbersBound) saved game: hintcount=\"1.5\" is not written as a whole "
             "number; 1 is used."},
        Case{"CoinsBelowZero",
             [](DamagedSaves& run) { run.SavedGame("currency = \"-1\",\r\ncurrlev = \"jtd_stars\",\r\n"); },
             [](DamagedSaves& run) { StarsPaidInto(run, "500", {}); },
             "ERROR(krCUserSavedData::storedNumbersBound) saved game: currency=\"-1\" is below 0; 0 is used."},
        Case{"CoinsAtThe32BitBottom",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"-2147483648\",\r\ncurrlev = \"jtd_stars\",\r\n");
             },
             [](DamagedSaves& run) { StarsPaidInto(run, "500", {}); },
             "ERROR(krCUserSavedData::storedNumbersBound) saved game: currency=\"-2147483648\" is below 0; 0 is used."},
        Case{"CoinsPast32Bits",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"2147483648\",\r\ncurrlev = \"jtd_stars\",\r\n");
             },
             [](DamagedSaves& run) { StarsPaidInto(run, "2147483647", {}); },
             "ERROR(krCUserSavedData::storedNumbersBound) saved game: currency=\"2147483648\" is above 2147483647; "
             "2147483647 is used."},
        Case{"HintFreeRunPast32Bits",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"30\",\r\ncurrlev = \"jtd_stars\",\r\nsuccesivehintfreelevel = "
                             "\"2147483648\",\r\n");
             },
             // The run of hint-free levels earns its bonus of 100 as well.
             [](DamagedSaves& run) { StarsPaidInto(run, "630", {{"succesivehintfreelevel", "2147483647"}}); },
             "ERROR(krCHogUserSavedData::storedNumbersBound) saved game: succesivehintfreelevel=\"2147483648\" is "
             "above 2147483647; 2147483647 is used."},
        Case{"PuzzleCountWithABlank",
             [](DamagedSaves& run) {
               run.SavedGame("currency = \"30\",\r\ncurrlev = \"jtd_stars\",\r\nminigamecount = \" 1\",\r\n");
             },
             [](DamagedSaves& run) { StarsPaidInto(run, "530", {{"minigamecount", "2"}}); },
             "ERROR(krCHogUserSavedData::storedNumbersBound) saved game: minigamecount=\" 1\" is not written as a "
             "whole number; 1 is used."},
        Case{"LostAndFoundAtThe32BitBottom",
             [](DamagedSaves& run) {
               run.SavedGame("currlev = \"attic\",\r\nlostandfoundcount = \"-2147483648\",\r\n");
             },
             OwlCountedFromNothing,
             "ERROR(krCHogUserSavedData::storedNumbersBound) saved game: lostandfoundcount=\"-2147483648\" is below "
             "0; 0 is used."},
        Case{"HighScoreAtThe32BitBottom",
             [](DamagedSaves& run) {
               run.SavedGame("currlev = \"attic\",\r\n");
               run.WorkWrite("global.txt", kGlobal + "playerhighname0 = \"Ann\",\r\nplayerhighscore0 = "
                                                     "\"-2147483648\",\r\n");
             },
             HighScoreHeldAtNothing,
             "ERROR(krCHogGlobalSavedData::storedNumbersBound) saved game: playerhighscore0=\"-2147483648\" is below "
             "0; 0 is used."}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

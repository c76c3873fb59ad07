// The path a new player takes through every level of the game, as a person
// plays it: a hand that taps, drags and types, and eyes that look at the
// screen before each decision. The same path runs headless (the host's input
// script, followed as the test appends to it) and on a real X11 window
// (xdotool). Pieces laid out at random (the gears, the window's panes, the
// harbour's jigsaw) are found on the screen with the game folder's pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen_vision.h"
#include "tests/support/level_coords.h"
#include "tests/support/tiles_solution.h"
#include "whole_game_path.h"

namespace whole_game {

// What a person does and sees. Pause lets the game run for at least that
// long (a busy machine stretches it); Look is the screen after everything
// done before it, false when none could be had.
struct Hand {
  virtual ~Hand() = default;
  virtual void Tap(At at) = 0;
  virtual void Drag(At from, At to) = 0;
  virtual void Type(const std::string& text) = 0;
  virtual void Pause(int ms) = 0;
  virtual bool Look(Picture* screen) = 0;
};

// The chain of levels, from the first to the one with the end screen.
inline const std::vector<std::string> kChain = {"attic",      "map",         "jtd_stars",   "library",
                                                "rot_gears",  "flp_window",  "sld_tiles",   "dif_portraits",
                                                "jig_harbour", "prs_cards",  "ins_cellar",  "end"};

constexpr At kFreeHint{64, 708};          // gameGuiHintButton at (-448, 324)
constexpr At kBoughtHintButton{812, 48};  // the commodity gameGuiHintButton at (300, -336)
constexpr At kPuzzleContinue{512, 534};   // the round score's Continue on a puzzle

class PlayersPath {
 public:
  PlayersPath(Hand& hand, std::filesystem::path gameFolder) : hand_(hand), folder_(std::move(gameFolder)) {}

  // The level's own picture of the game folder.
  Picture LevelPicture(const std::string& level, const std::string& name) const {
    return PictureRead(folder_ / "scenes" / level / name);
  }
  // A window pixel of an entity of the level's coordinates file.
  At Where(const std::string& level, const std::string& entity) const {
    const std::optional<vkt_test::CoordsLine> line = vkt_test::CoordsFind(folder_ / "scenes" / level / "coords.txt", entity);
    if (!line) {
      ADD_FAILURE() << entity << " is not in " << level << "/coords.txt";
      return {-100, -100};
    }
    return {512 + line->x, 384 + line->y};
  }

  // Looks until the level's picture shows (true), for at most `looks` looks.
  bool Shows(const std::string& level, int looks = 60) { return !ShowsOneOf({level}, looks).empty(); }
  // Looks until the picture of one of the levels shows, for at most `looks`
  // looks: that level, or empty.
  std::string ShowsOneOf(const std::vector<std::string>& levels, int looks = 60) {
    std::vector<Picture> backgrounds;
    for (const std::string& level : levels) backgrounds.push_back(LevelPicture(level, "background.png"));
    for (int look = 0; look < looks; ++look) {
      if (look > 0) hand_.Pause(1000);
      if (!hand_.Look(&screen_)) continue;
      for (size_t n = 0; n < levels.size(); ++n)
        if (Showing(screen_, backgrounds[n]) > kShown) return levels[n];
    }
    return std::string();
  }
  // The share of the level's picture the last look showed.
  double Shown(const std::string& level) const { return Showing(screen_, LevelPicture(level, "background.png")); }
  const Picture& Screen() const { return screen_; }

  // The round score's window, its gold frame left and right.
  bool RoundScoreShown() const {
    if (screen_.width != 1024 || screen_.height != 768) return false;
    for (int y = 250; y <= 500; y += 50)
      if (!Near(Rgb(screen_, 235, y), kScoreFrame) || !Near(Rgb(screen_, 787, y), kScoreFrame)) return false;
    return true;
  }

  // Looks until the round score's window shows (true), for at most `looks`
  // looks a second of the game's time apart.
  bool RoundScoreShows(int looks = 20) {
    for (int look = 0; look < looks; ++look) {
      if (look > 0) hand_.Pause(1000);
      if (hand_.Look(&screen_) && RoundScoreShown()) return true;
    }
    return false;
  }

  // Looks until the main menu shows (true), for at most `looks` looks.
  bool MenuShows(int looks = 90) {
    const Picture menu = PictureRead(folder_ / "gui" / "mainmenu" / "background.png");
    for (int look = 0; look < looks; ++look) {
      if (look > 0) hand_.Pause(1000);
      if (hand_.Look(&screen_) && Showing(screen_, menu) > kShown) return true;
    }
    return false;
  }
  // A saved game continued: the main menu awaited, its Continue pressed
  // until the scene's picture shows (a press that came while the menu was
  // still busy is made again).
  bool MenuContinue(const std::string& scene) { return !MenuContinueToOneOf({scene}).empty(); }
  // The same, for a saved game that may lead to one of the scenes (New Game,
  // in Continue's place, for a game with none): the scene shown, or empty.
  std::string MenuContinueToOneOf(const std::vector<std::string>& scenes) {
    if (!MenuShows()) {
      ADD_FAILURE() << "the main menu did not show";
      return std::string();
    }
    hand_.Pause(1000);
    for (int press = 0; press < 3; ++press) {
      hand_.Tap(kMenuContinue);
      const std::string shown = ShowsOneOf(scenes, 30);
      if (!shown.empty()) return shown;
    }
    std::string names;
    for (const std::string& scene : scenes) names += (names.empty() ? "" : " or ") + scene;
    ADD_FAILURE() << "the main menu's Continue did not lead to " << names;
    return std::string();
  }

  // A level's well-done picture (a star, a ribbon or a cup on a dark blue
  // oval), shown over the level between its last find and its round score.
  bool WellDoneShown() const {
    if (screen_.width != 1024 || screen_.height != 768) return false;
    for (At at : {At{360, 384}, At{664, 384}, At{400, 330}, At{624, 330}})
      if (!Near(Rgb(screen_, at.x, at.y), kWellDoneOval)) return false;
    return true;
  }

  // The round score's Continue pressed once the window shows, again until
  // the next level shows.
  bool OnTo(const std::string& next, At button) {
    // A round score with Replay left of Continue, or Continue alone in the
    // middle (the map's pop-up has its own button).
    const bool roundScore = button.x == kRoundScoreContinue.x || button.x == kPuzzleContinue.x;
    for (int press = 0; press < 12; ++press) {
      if (Shows(next, 2)) return true;
      for (int look = 0; roundScore && look < 10 && !RoundScoreShown(); ++look) {
        hand_.Pause(1000);
        hand_.Look(&screen_);
      }
      if (roundScore && RoundScoreShown()) {
        const uint32_t left = Rgb(screen_, 340, 534);
        button = (left & 0xff) > (left >> 16) ? kPuzzleContinue : kRoundScoreContinue;
      }
      hand_.Tap(button);
      hand_.Pause(2500);
    }
    return Shows(next, 10);
  }

  // The splash screen, the main menu's new-player window: the name typed,
  // the check boxes tapped (Ann, a player of the Challenge, no tutorial,
  // unless told otherwise), OK, into the attic.
  bool NewPlayer(const std::string& name = "Ann", const std::vector<At>& ticks = {kChallenge}) {
    bool asked = false;
    for (int look = 0; look < 90 && !asked; ++look) {
      hand_.Pause(1000);
      asked = hand_.Look(&screen_) && screen_.width == 1024 &&
              Near(Rgb(screen_, kNameFieldEdge.x, kNameFieldEdge.y), kFieldGold);
    }
    if (!asked) {
      ADD_FAILURE() << "the new player's name was never asked for";
      return false;
    }
    hand_.Pause(1000);
    hand_.Type(name);
    hand_.Pause(300);
    for (At tick : ticks) hand_.Tap(tick);
    hand_.Tap(kNewPlayerOk);
    return Shows("attic");
  }

  // A hint button pressed: the hint's sparkles, new on the screen, counted
  // at their most over the next seconds, less those of a look without a hint.
  int HintSparkles(At button) {
    Picture before, again, shot;
    hand_.Pause(500);
    if (!hand_.Look(&before)) return -1;
    hand_.Pause(700);
    if (!hand_.Look(&again)) return -1;
    const int still = NewSparkles(before, again);
    hand_.Tap(button);
    hand_.Pause(1500);
    int most = 0;
    for (int i = 0; i < 8; ++i) {
      if (hand_.Look(&shot)) most = std::max(most, NewSparkles(before, shot));
      hand_.Pause(300);
    }
    hand_.Pause(3000);
    return most - still;
  }

  // The attic: its lines of conversation, the free hint, every item on the
  // picture and in the chest's close-up, tapped round after round until the
  // level ends.
  int freeHintSparkles = 0;
  bool Attic() {
    AtticLines();
    freeHintSparkles = HintSparkles(kFreeHint);
    return AtticFound({Where("attic", "BSL-owl.png"), Where("attic", "BNS-feather.png"),
                       Where("attic", "BNSL-shell.png"), Where("attic", "HDN-coin.png")});
  }
  // The attic's opening lines of conversation clicked through.
  void AtticLines() {
    hand_.Pause(1500);
    for (int i = 0; i < 3; ++i) {
      hand_.Tap(kConversation);
      hand_.Pause(600);
    }
    hand_.Pause(1000);
  }
  // The attic's listed items on the picture and in the chest's close-up,
  // and the `more` places, tapped round after round until the round score
  // shows.
  bool AtticFound(const std::vector<At>& more) {
    for (int round = 0; round < 6; ++round) {
      for (At item : kAtticItems) hand_.Tap(item);
      for (At item : more) hand_.Tap(item);
      hand_.Pause(300);
      hand_.Tap(kChest);
      hand_.Pause(1500);
      for (At item : kCloseUpItems) hand_.Tap(item);
      hand_.Pause(2500);
      if (DoneShown()) return true;
      hand_.Tap(kOutsideCloseUp);
      hand_.Pause(1000);
      if (DoneShown()) return true;
    }
    return false;
  }

  // The map's Continue, then its first-visit pop-up's into the stars.
  bool Map() {
    hand_.Pause(1500);
    hand_.Tap(kMapContinue);
    hand_.Pause(3000);
    return OnTo("jtd_stars", kFirstVisitContinue);
  }

  // The stars joined in their order.
  bool Stars() {
    hand_.Pause(2000);
    for (int n = 1; n <= 7; ++n) {
      hand_.Tap(Where("jtd_stars", "JTD-" + std::to_string(n) + ".png"));
      hand_.Pause(300);
    }
    return Finished("jtd_stars");
  }

  // A hint pack bought in the shop from the pause menu, then the library:
  // the bought hint, its items, its crate opened by the hammer and the
  // nail, its box by the key, the shelf's close-up.
  int boughtHintSparkles = 0;
  bool Library() {
    hand_.Pause(2000);
    hand_.Tap(kHudMenu);
    hand_.Pause(800);
    hand_.Tap(kPauseShop);
    hand_.Pause(1200);
    hand_.Tap(kShopFirstItem);
    hand_.Pause(800);
    hand_.Tap(kShopBuy);
    hand_.Pause(800);
    hand_.Tap(kShopBack);
    hand_.Pause(600);
    hand_.Tap(kPauseBack);
    hand_.Pause(1000);
    boughtHintSparkles = HintSparkles(kBoughtHintButton);
    const At crate = Where("library", "PRE-hammer-nail-crate.png"), box = Where("library", "PRE-key-open_box+box.png");
    hand_.Drag(Where("library", "INS-hammer.png"), crate);
    hand_.Pause(1500);
    hand_.Drag(Where("library", "INS-nail.png"), crate);
    hand_.Pause(1500);
    hand_.Drag(Where("library", "INS-key.png"), box);
    hand_.Pause(2500);
    for (int round = 0; round < 4; ++round) {
      for (const char* item : {"PCK-globe.png", "PCK-quill.png", "PCK-scroll.png", "PCK-inkpot.png", "HDN-bookmark.png"})
        hand_.Tap(Where("library", item));
      hand_.Pause(2500);
      if (Ended("library")) return true;
    }
    // The shelf's close-up covers the library: only the round score tells its end.
    hand_.Tap(Where("library", "SUB1.png"));
    hand_.Pause(1500);
    hand_.Tap(Where("library", "HOT-atlas.png"));
    for (int look = 0; look < 4; ++look)
      if (DoneShown()) return true;
    return false;
  }

  // The gears: the first turned until it is upright (each tap turns the
  // next a quarter back), then the second, which leaves the third upright.
  bool Gears() {
    hand_.Pause(2000);
    for (int gear = 1; gear <= 2; ++gear) {
      const Picture picture = LevelPicture("rot_gears", "rot-gear" + std::to_string(gear) + ".png");
      const At at = Where("rot_gears", "ROT-gear" + std::to_string(gear) + ".png");
      for (int tap = 0; tap < 4; ++tap) {
        if (!hand_.Look(&screen_)) return false;
        if (TurnAt(screen_, picture, at.x, at.y).quarters == 0) break;
        hand_.Tap(at);
        hand_.Pause(800);
      }
    }
    return Finished("rot_gears");
  }

  // The window's panes: each slot read, and a pane away from home swapped
  // onto its home, looking again after each swap.
  bool Window() {
    hand_.Pause(2000);
    std::vector<Picture> panes;
    std::vector<At> homes;
    for (int n = 1; n <= 6; ++n) {
      panes.push_back(LevelPicture("flp_window", "flp-pane" + std::to_string(n) + ".png"));
      homes.push_back(Where("flp_window", "FLP-pane" + std::to_string(n) + ".png"));
    }
    for (int swap = 0; swap < 8; ++swap) {
      if (!hand_.Look(&screen_)) return false;
      if (Ended("flp_window")) return true;
      // The pane each slot shows.
      std::vector<int> on(6);
      for (size_t slot = 0; slot < 6; ++slot) {
        double best = 1e9;
        for (size_t pane = 0; pane < 6; ++pane) {
          const double d = Difference(screen_, panes[pane], homes[slot].x, homes[slot].y);
          if (d < best) best = d, on[slot] = int(pane);
        }
      }
      size_t slot = 0;
      while (slot < 6 && on[slot] == int(slot)) ++slot;
      if (slot == 6) break;
      // The pane that belongs here, wherever it is, is swapped in.
      size_t from = 0;
      while (from < 6 && on[from] != int(slot)) ++from;
      if (from == 6) return false;
      hand_.Tap(homes[from]);
      hand_.Pause(300);
      hand_.Tap(homes[slot]);
      hand_.Pause(1200);
    }
    return Finished("flp_window");
  }

  // The tiles: the board read, the shortest way to order found, each tile
  // tapped after the one before has landed; read again if it did not end.
  bool Tiles() {
    hand_.Pause(2000);
    std::array<At, 9> squares;
    std::vector<Picture> tiles;
    for (int n = 0; n < 9; ++n) {
      tiles.push_back(LevelPicture("sld_tiles", "sld-tile" + std::to_string(n) + ".png"));
      squares[size_t(n)] = Where("sld_tiles", "SLD-tile" + std::to_string((n + 1) % 9) + ".png");
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      Board board{};
      bool read = false;
      for (int look = 0; look < 10 && !read; ++look) {
        if (look > 0) hand_.Pause(1000);
        if (!hand_.Look(&screen_)) continue;
        // The tile shown on each square; the gap shows none well.
        board = {};
        for (size_t square = 0; square < 9; ++square) {
          double best = 40;
          for (int n = 1; n <= 8; ++n) {
            const double d = Difference(screen_, tiles[size_t(n)], squares[square].x, squares[square].y);
            if (d < best) best = d, board[square] = n;
          }
        }
        Board sorted = board;
        std::sort(sorted.begin(), sorted.end());
        read = sorted == Board{0, 1, 2, 3, 4, 5, 6, 7, 8};
      }
      if (!read) {
        ADD_FAILURE() << "the tiles could not be read";
        return false;
      }
      for (int tile : vkt_test::TilesSolution(board)) {
        size_t square = 0, gap = 0;
        while (board[square] != tile) ++square;
        while (board[gap] != 0) ++gap;
        hand_.Tap(squares[square]);
        hand_.Pause(1500);
        std::swap(board[square], board[gap]);
      }
      if (Finished("sld_tiles")) return true;
    }
    return false;
  }

  // The differences: two on the left portrait, two on the right.
  bool Differences() {
    hand_.Pause(2000);
    for (const char* name : {"DIF-diff1a.png", "DIF-diff2b.png", "DIF-diff3b.png", "DIF-diff4a.png"}) {
      hand_.Tap(Where("dif_portraits", name));
      hand_.Pause(400);
    }
    return Finished("dif_portraits");
  }

  // The harbour: the piece seen whole on the stack dragged home from where
  // it lies, then tapped until it is upright; looked for again each time.
  bool Jigsaw() {
    hand_.Pause(2000);
    std::vector<Picture> pieces;
    std::vector<At> homes;
    for (int n = 1; n <= 6; ++n) {
      pieces.push_back(LevelPicture("jig_harbour", "jig-part" + std::to_string(n) + ".png"));
      homes.push_back(Where("jig_harbour", "JIG-part" + std::to_string(n) + ".png"));
    }
    std::vector<bool> home(6, false);
    for (int move = 0; move < 12; ++move) {
      if (!hand_.Look(&screen_)) return false;
      Seen best;
      size_t which = 6;
      for (size_t n = 0; n < 6; ++n) {
        if (home[n]) continue;
        // The stack lies round (512, 518): centres 400 either side and 50 above
        // and below it, searched 10 beyond.
        const Seen seen = Find(screen_, pieces[n], 512 - 400, 518 - 60, 512 + 400, 518 + 60);
        if (seen.difference < best.difference) best = seen, which = n;
      }
      if (which == 6) break;
      if (best.difference > kWhole) {
        ADD_FAILURE() << "no piece is seen whole on the stack; the best differs by " << best.difference;
        return false;
      }
      hand_.Drag({best.x, best.y}, homes[which]);
      hand_.Pause(800);
      for (int tap = 0; tap < 4; ++tap) {
        if (!hand_.Look(&screen_)) return false;
        if (TurnAt(screen_, pieces[which], homes[which].x, homes[which].y).quarters == 0) break;
        hand_.Tap(homes[which]);
        hand_.Pause(800);
      }
      home[which] = true;
      if (std::find(home.begin(), home.end(), false) == home.end()) break;
    }
    return Finished("jig_harbour");
  }

  // The cards turned in pairs.
  bool Cards() {
    hand_.Pause(2000);
    for (const char* pair : {"1", "2", "3"}) {
      hand_.Tap(Where("prs_cards", std::string("PRS-card") + pair + "a.png"));
      hand_.Pause(300);
      hand_.Tap(Where("prs_cards", std::string("PRS-card") + pair + "b.png"));
      hand_.Pause(1200);
    }
    return Finished("prs_cards");
  }

  // The cellar: the crowbar dragged onto the barrel, the old key onto the chest.
  bool Cellar() {
    hand_.Pause(2000);
    hand_.Drag(Where("ins_cellar", "INS-crowbar.png"), Where("ins_cellar", "PRE-crowbar-open_barrel+barrel.png"));
    hand_.Pause(2500);
    hand_.Drag(Where("ins_cellar", "INS-oldkey.png"), Where("ins_cellar", "PRE-oldkey-open_chest+chest.png"));
    return Finished("ins_cellar");
  }

  // Past the end screen: its Continue leads to the main menu, whose Continue
  // leads to the map, which after the end offers nothing to continue into:
  // no Continue, no panel announcing a next scene, and a tap where Continue
  // stood opens no pop-up.
  bool AfterTheEnd() {
    bool menuShown = false;
    for (int press = 0; press < 3 && !menuShown; ++press) {
      hand_.Tap(kEndContinue);
      hand_.Pause(1000);
      menuShown = MenuShows(10);
    }
    if (!menuShown) {
      ADD_FAILURE() << "the end screen's Continue did not lead to the main menu";
      return false;
    }
    hand_.Pause(1000);
    bool map = false;
    for (int press = 0; press < 3 && !map; ++press) {
      hand_.Tap(kMenuContinue);
      map = Shows("map", 10);
    }
    if (!map) {
      ADD_FAILURE() << "the main menu's Continue did not lead to the map";
      return false;
    }
    return MapOffersNothingMore();
  }

  // The map after the end, shown: no Continue, no panel announcing a next
  // scene, and a tap where Continue stood opens no pop-up.
  bool MapOffersNothingMore() {
    hand_.Pause(2000);
    Picture before;
    if (!hand_.Look(&before)) return false;
    const Picture background = LevelPicture("map", "background.png");
    bool bare = true;
    if (ShowingIn(before, background, 837, 700, 987, 740) < 0.95) {  // GUIMapContinueButton, 150 x 40
      ADD_FAILURE() << "the map offers Continue after the end";
      bare = false;
    }
    if (ShowingIn(before, background, 16, 520, 336, 744) < 0.95) {  // GUIMapSceneInfoBg, 320 x 224
      ADD_FAILURE() << "the map's panel announces a next scene after the end";
      bare = false;
    }
    hand_.Tap(kMapContinue);
    hand_.Pause(2000);
    if (!hand_.Look(&screen_)) return false;
    if (ShowingIn(screen_, before, 232, 124, 792, 644) < 0.95) {  // the first-visit pop-up, 560 x 520
      ADD_FAILURE() << "a tap where the map's Continue stood opened a pop-up after the end";
      bare = false;
    }
    return bare && Showing(screen_, background) > kShown;
  }

  // Every level from `from` to the end screen's; the levels reached are
  // listed in `reached`.
  std::vector<std::string> reached;
  bool Play(size_t from = 0, size_t to = 11) {
    for (size_t level = from; level < to; ++level) {
      const std::string& name = kChain[level];
      if (!Shows(name)) {
        ADD_FAILURE() << name << " did not show";
        return false;
      }
      reached.push_back(name);
      bool done = false;
      if (name == "attic") done = Attic();
      if (name == "map") done = Map();
      if (name == "jtd_stars") done = Stars();
      if (name == "library") done = Library();
      if (name == "rot_gears") done = Gears();
      if (name == "flp_window") done = Window();
      if (name == "sld_tiles") done = Tiles();
      if (name == "dif_portraits") done = Differences();
      if (name == "jig_harbour") done = Jigsaw();
      if (name == "prs_cards") done = Cards();
      if (name == "ins_cellar") done = Cellar();
      if (!done) {
        ADD_FAILURE() << name << " did not end";
        return false;
      }
      if (name == "map") continue;  // its pop-up led on
      const bool puzzle = name.find('_') != std::string::npos && name != "ins_cellar";
      if (!OnTo(kChain[level + 1], puzzle ? kPuzzleContinue : kRoundScoreContinue)) {
        ADD_FAILURE() << "the round score of " << name << " did not lead to " << kChain[level + 1];
        return false;
      }
    }
    if (to == kChain.size() - 1) reached.push_back(kChain.back());
    return true;
  }

 private:
  using Board = vkt_test::TilesBoard;

  static constexpr double kShown = 0.3;  // a level's picture shows
  static constexpr uint32_t kScoreFrame = 0xc8b070;
  static constexpr uint32_t kWellDoneOval = 0x293052;
  static constexpr double kWhole = 30;   // a piece matches the screen where it is seen whole

  // The level has given way to its end (the congratulations, the round score
  // over it): little of its picture shows any more.
  bool Ended(const std::string& level) {
    for (int look = 0; look < 2; ++look) {
      if (look > 0) hand_.Pause(1500);
      if (!hand_.Look(&screen_)) continue;
      if (WellDoneShown()) return RoundScoreAfterWellDone();
      if (RoundScoreShown() || Showing(screen_, LevelPicture(level, "background.png")) < kShown / 2) return true;
    }
    return false;
  }
  // The level's end: its well-done or its round score, looked for twice (a
  // close-up may cover the level). Nothing more is tapped once it shows: a
  // tap meant for an item could press the round score's Replay.
  bool DoneShown() {
    for (int look = 0; look < 2; ++look) {
      if (look > 0) hand_.Pause(1500);
      if (!hand_.Look(&screen_)) continue;
      if (WellDoneShown()) return RoundScoreAfterWellDone();
      if (RoundScoreShown()) return true;
    }
    return false;
  }
  // The well-done gives way to the round score, which stores the level as
  // played: looked for a while, and true either way, since the level ended.
  bool RoundScoreAfterWellDone() {
    if (!RoundScoreShown()) {
      hand_.Pause(1000);
      RoundScoreShows(15);
    }
    return true;
  }
  // A puzzle ends with its last move: looked for a while.
  bool Finished(const std::string& level) {
    for (int look = 0; look < 8; ++look) {
      if (look > 0) hand_.Pause(1500);
      if (Ended(level)) return true;
    }
    return false;
  }


  Hand& hand_;
  std::filesystem::path folder_;
  Picture screen_;
};

}  // namespace whole_game

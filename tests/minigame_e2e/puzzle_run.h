// What the puzzle runs share: reading the probe's piece dumps, cutting a dump
// at its marks, script lines, and the fixture that starts a seeded level.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_folder_run.h"
#include "platform/png_writer.h"

namespace hog_game {

struct PieceDump {
  int x = 0, y = 0, state = -1, visible = -1, angle = 0;
};

// The last "piece" line of each name in the dump (or in one section of it).
inline std::map<std::string, PieceDump> Pieces(const std::string& dump) {
  std::map<std::string, PieceDump> pieces;
  for (const std::string& rest : Dumped(dump, "piece")) {
    std::istringstream in(rest);
    std::string name, place;
    PieceDump p;
    in >> name >> place >> p.state >> p.visible >> p.angle;
    p.x = std::stoi(place.substr(0, place.find(',')));
    p.y = std::stoi(place.substr(place.find(',') + 1));
    pieces[name] = p;
  }
  return pieces;
}

// The dump between two "mark" lines: marks are written as "heard" lines of a
// message nobody sends, so sections are cut at "dump key user mark<n>".
inline std::string Section(const std::string& dump, int n) {
  const size_t a = dump.find("mark" + std::to_string(n) + " absent");
  if (a == std::string::npos) return std::string();
  const size_t b = dump.find("mark" + std::to_string(n + 1) + " absent", a);
  return dump.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

inline std::string Mark(int n) { return "dump key user mark" + std::to_string(n) + "\n"; }
inline std::string Pointer(const char* kind, int x, int y) {
  return std::string("pointer ") + kind + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
inline std::string TapAt(int x, int y) { return Pointer("down", x, y) + Pointer("up", x, y); }
inline int Count(const std::string& dump, const std::string& line) {
  return static_cast<int>(Dumped(dump, line).size());
}
// The step of a piece turned in quarters, from its angle in milliradians.
inline int Quarter(int angle) { return ((angle + 785) / 1571) % 4; }

inline void EveryPieceOnTheCanvas(const std::map<std::string, PieceDump>& pieces, const std::string& dump) {
  for (const auto& [name, piece] : pieces)
    EXPECT_TRUE(piece.x >= 0 && piece.x <= kWidth && piece.y >= 0 && piece.y <= kHeight)
        << name << " at " << piece.x << "," << piece.y << "\n" << dump;
}

// A drag as a hand makes it: pressed at a point of a piece, moved a little
// to lift it, carried to the drop point and let go; then the pieces dumped.
inline std::string CarryPiece(int x, int y, int toX, int toY) {
  return Pointer("down", x, y) + Pointer("move", x, y + 20) + Pointer("move", toX, toY) + Pointer("up", toX, toY) +
         "wait frames 2\ndump pieces\n";
}

// The piece taken at a point and dropped keeps where it was held: it lies
// as far from the drop point as it lay from the point it was taken at.
inline void ExpectCarriedTo(const std::string& dump, const std::string& name, const PieceDump& before, int x, int y,
                            int toX, int toY) {
  const std::map<std::string, PieceDump> after = Pieces(dump);
  ASSERT_EQ(after.count(name), 1u) << dump;
  EXPECT_EQ(after.at(name).x, toX + before.x - x) << dump;
  EXPECT_EQ(after.at(name).y, toY + before.y - y) << dump;
}

// Every item the probe's "tap listed" tapped (a task: whose keys it dragged
// onto its lock) was taken, and none was out of reach: the dump, listening
// to "CollectableEntityCollected", heard it collected.
inline void ExpectTappedTaken(const std::string& dump) {
  for (const std::string& tapped : Dumped(dump, "tapped")) {
    const std::string name = tapped.substr(0, tapped.find(' '));
    if (name == "none") continue;
    if (tapped.find(" out of reach") != std::string::npos) {
      ADD_FAILURE() << name << " is listed and out of a player's reach: no taps on shown buttons lead to its "
                    << "picture, or it (a task: its lock, or a key on the lock's picture) does not show there\n"
                    << dump;
      continue;
    }
    bool heard = false;
    for (const std::string& line : Dumped(dump, "heard CollectableEntityCollected"))
      heard = heard || line.substr(line.rfind(' ') + 1) == name;
    const bool task = tapped.find(" by ") != std::string::npos;
    EXPECT_TRUE(heard) << name << " is listed and "
                       << (task ? "its lock opened (" + tapped + ") does" : "a tap on it does") << " not take it\n"
                       << dump;
  }
}

// A valid picture too large for the heap pictures load in, as the file of
// the game folder copy: the heap's error box comes when it is loaded.
inline void PictureTooLargeWrite(const TempFolder& data, const std::string& file) {
  const int side = 4096;
  std::vector<uint8_t> clear(static_cast<size_t>(side) * side * 4, 0), png;
  ASSERT_TRUE(vkt::platform::PngEncodeRgba(side, side, clear.data(), &png));
  data.Write(file, std::string(png.begin(), png.end()));
}

struct PuzzleRun : GameFolderRun {
  // A cheat profile (the "s" key), a seed, the level shown after its fade-in.
  // The splash screen goes first: once its pictures end it opens the main
  // menu over whatever scene is shown, and the menu takes every press.
  static std::string Start(const std::string& level, int seed = 5) {
    return "profile create 4mvhzdk4\ndestroy splashScreen\nseed " + std::to_string(seed) + "\nscene " + level +
           "\nwait ms 900\n";
  }
  void Play(const std::string& script) {
    ProgramResult r = Run(script);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
};

}  // namespace hog_game

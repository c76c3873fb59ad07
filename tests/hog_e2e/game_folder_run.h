// The generated game folder run in the real host by the probe module in the
// game module's place: the folder copied to a temporary one, a script of probe
// actions, the dump, the log and the frames read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace hog_game {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kArt = fs::path(VKT_SOURCE_DIR) / "tools" / "demogen" / "art";
constexpr int kWidth = 1024, kHeight = 768;

inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> Dumped(const std::string& dump, const std::string& word) {
  std::vector<std::string> found;
  for (const std::string& line : LinesOf(dump))
    if (line.rfind(word + " ", 0) == 0) found.push_back(line.substr(word.size() + 1));
  return found;
}

// A frame read back: RGBA rows from the bottom up.
struct Frame {
  std::string bytes;
  uint32_t At(int x, int y) const {
    const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 | 0xffu;
  }
};

// The sum of a pixel's colour channels.
inline int Brightness(uint32_t rgba) { return int(rgba >> 24) + int((rgba >> 16) & 0xff) + int((rgba >> 8) & 0xff); }
// A pixel under a shade: less than six tenths as bright as it was without.
inline bool Dimmed(uint32_t shaded, uint32_t before) { return Brightness(shaded) * 10 < Brightness(before) * 6; }

struct GameFolderRun : ::testing::Test {
  TempFolder data{"hog-game"};
  TempFolder work{"hog-game-work"};

  void SetUp() override {
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The probe takes the game module's name, so the folder's settings stand.
    fs::copy_file(kBin / "hog_probe.q86", data.path / "yulmarra5Deploy.q86", fs::copy_options::overwrite_existing);
    std::ofstream(data.path / "app.kcf", std::ios::app) << "\n[hogprobe]\nscript = script.txt\n";
    std::ofstream(data.path / "vkt.kcf", std::ios::app) << "\n[vkt]\nWinHeadless = 1\n";
  }
  ProgramResult Run(const std::string& script, std::vector<std::string> environment = {}) {
    data.Write("script.txt", script);
    environment.insert(environment.end(), {"DISPLAY="});
    if (environment.size() == 1) environment.push_back("SDL_AUDIODRIVER=dummy");
    // A level played to its round score runs half a minute of game time,
    // which a loaded machine renders at a third of the speed or less.
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 240);
    dump = ReadWholeFile(work.path / "probe.txt");
    log = ReadWholeFile(work.path / "log.txt");
    return r;
  }
  Frame Read(const std::string& name) const {
    Frame frame{ReadWholeFile(work.path / name)};
    EXPECT_EQ(frame.bytes.size(), static_cast<size_t>(kWidth) * kHeight * 4) << name;
    if (frame.bytes.size() != static_cast<size_t>(kWidth) * kHeight * 4) frame.bytes.assign(kWidth * kHeight * 4, '\0');
    return frame;
  }
  // The samples the disk audio driver wrote that are not silence.
  static size_t SoundSamples(const fs::path& raw) {
    const std::string bytes = ReadWholeFile(raw);
    size_t loud = 0;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
      const int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
      if (sample > 64 || sample < -64) ++loud;
    }
    return loud;
  }
  std::string dump, log;
};

inline bool Near(uint32_t a, uint32_t b) {
  for (int shift = 8; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (d > 10 || d < -10) return false;
  }
  return true;
}

using vkt_test::Occurrences;

// Script lines: a tap and a drag of pointer 0, each step a frame or two apart.
inline std::string Tap(int x, int y) {
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  return "pointer down " + at + "\nwait frames 1\npointer up " + at + "\nwait frames 1\n";
}
inline std::string Drag(int fromX, int fromY, int toX, int toY) {
  const std::string to = std::to_string(toX) + " " + std::to_string(toY);
  return "pointer down " + std::to_string(fromX) + " " + std::to_string(fromY) + "\nwait frames 2\npointer move " + to +
         "\nwait frames 2\npointer up " + to + "\nwait frames 2\n";
}

}  // namespace hog_game

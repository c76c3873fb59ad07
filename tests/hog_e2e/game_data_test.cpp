// The generated game folder in the real host, run by the probe module in the
// game module's place: the splash screen's pictures in the frames read back,
// a level's texture page through the brush manager, a text sprite in one of
// the copied fonts, a sound through the engine's WAV reader to the disk audio
// output and the menu music through the runtime's audio playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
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
const fs::path kArt = fs::path(VKT_SOURCE_DIR) / "tools" / "demogen" / "art";
constexpr int kWidth = 1024, kHeight = 768;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Dumped(const std::string& dump, const std::string& word) {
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

struct GameFolderRun : ::testing::Test {
  TempFolder data{"hog-game"};
  TempFolder work{"hog-game-work"};

  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a module's static destructors at process exit, after dlclose";
#endif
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
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 120);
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

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 8; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (d > 10 || d < -10) return false;
  }
  return true;
}

// "picture <path> <w> <h>" lines of a recipe, by path.
std::map<std::string, std::pair<int, int>> RecipeSizes(const fs::path& recipe) {
  std::map<std::string, std::pair<int, int>> sizes;
  for (const std::string& line : LinesOf(ReadWholeFile(recipe))) {
    std::istringstream in(line);
    std::string word, path;
    int w = 0, h = 0;
    if (in >> word >> path >> w >> h && word == "picture") sizes[path] = {w, h};
  }
  return sizes;
}

TEST_F(GameFolderRun, TheSplashShowsItsScreensAndBrushesTextAndLogAreWhole) {
  ProgramResult r = Run(
      "wait ms 700\nread first.rgba\n"
      "pointer down 512 384\npointer up 512 384\nwait frames 3\nread second.rgba\n"
      "brushes scenes/attic/texturepage0.txt\n"
      "text 100 100 16 fonts/dejavusans.ttf Ink on the frame\nwait frames 3\nread text.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // The first screen's disc, then the second's after the press (the
  // renderer dithers: each channel within a few steps).
  const Frame first = Read("first.rgba");
  EXPECT_TRUE(Near(first.At(512, 384), 0x2a6fdbffu)) << std::hex << first.At(512, 384);
  const Frame second = Read("second.rgba");
  EXPECT_TRUE(Near(second.At(512, 384), 0xe0a030ffu)) << std::hex << second.At(512, 384);

  // Every brush of the attic's page at its picture's size, hit at its centre
  // and not at its corner.
  const auto sizes = RecipeSizes(kArt / "scenes-attic.txt");
  const std::vector<std::string> brushes = Dumped(dump, "brush");
  EXPECT_GE(brushes.size(), 10u) << dump;
  for (const std::string& brush : brushes) {
    std::istringstream in(brush);
    std::string name, size, hit, centre, corner;
    in >> name >> size >> hit >> centre >> corner;
    ASSERT_EQ(sizes.count(name), 1u) << brush;
    EXPECT_EQ(size, std::to_string(sizes.at(name).first) + "x" + std::to_string(sizes.at(name).second)) << brush;
    EXPECT_EQ(centre + corner, "10") << brush;
  }

  // Ink where the text went, in its 600 x 100 box centred 100 pixels right
  // of and below the canvas centre; nothing else of the frame changed.
  const Frame text = Read("text.rgba");
  size_t ink = 0, elsewhere = 0;
  int left = kWidth, right = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (text.At(x, y) == second.At(x, y)) continue;
      const bool inBox = x >= 312 && x < 912 && y >= 434 && y < 534;
      (inBox ? ink : elsewhere)++;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  EXPECT_GT(ink, 500u);
  EXPECT_EQ(elsewhere, 0u);
  // Every character drew: the ink spans most of the laid-out width.
  const std::vector<std::string> widths = Dumped(dump, "text");
  ASSERT_EQ(widths.size(), 1u) << dump;
  EXPECT_GT(right - left + 1, std::stoi(widths[0]) * 9 / 10) << left << ".." << right << " " << widths[0];

  for (const char* missing : {"Missing string", "not found", "Could not", "cannot", "Cannot"})
    EXPECT_EQ(log.find(missing), std::string::npos) << missing << " in:\n" << log;
}

TEST_F(GameFolderRun, FindWavAndTheMenuMusicReachTheSoundOutput) {
  const fs::path effect = work.path / "effect.raw";
  ProgramResult r = Run("sound audio/sfx/find.wav\nwait ms 600\nquit\n",
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + effect.string()});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // The recipe: 22,050 samples a second for 400 ms.
  EXPECT_EQ(Dumped(dump, "sound"), std::vector<std::string>{"audio/sfx/find.wav 8820 22050"}) << dump;
  EXPECT_GT(SoundSamples(effect), 1000u);

  const fs::path music = work.path / "music.raw";
  r = Run("music audio/music/mainmenumusic.mp3\nwait ms 1500\nquit\n",
          {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + music.string()});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(SoundSamples(music), 10000u);
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

}  // namespace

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

#include "game_folder_run.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using namespace hog_game;

namespace {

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
  // SDL's disk output writes at the pace of a sound card, and like a sound
  // card it plays silence where a starved mixer thread fell behind: on a
  // loaded machine an effect can lose most of its 400 ms. It is played three
  // times, and the run lasts well past the last.
  ProgramResult r = Run("sound audio/sfx/find.wav\nwait ms 600\nsound audio/sfx/find.wav\nwait ms 600\n"
                        "sound audio/sfx/find.wav\nwait ms 1500\nquit\n",
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + effect.string()});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // The recipe: 22,050 samples a second for 400 ms.
  EXPECT_EQ(Dumped(dump, "sound"), std::vector<std::string>(3, "audio/sfx/find.wav 8820 22050")) << dump;
  EXPECT_GT(SoundSamples(effect), 1000u);

  const fs::path music = work.path / "music.raw";
  r = Run("music audio/music/mainmenumusic.mp3\nwait ms 1500\nquit\n",
          {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + music.string()});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(SoundSamples(music), 10000u);
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// Muted through the options (a click on "Mute all", -200, 30 from the
// centre), the game plays nothing at all: an effect started while the
// master volume is 0 is silent from its first sample.
TEST_F(GameFolderRun, AnEffectStartedWhileMutedIsSilent) {
  const fs::path effect = work.path / "muted.raw";
  ProgramResult r = Run("profile create Bob\ndestroy splashScreen\nwait ms 300\nopen gui/options/options.txt\n"
                        "wait frames 3\npointer down 312 414\nwait frames 1\npointer up 312 414\nwait ms 300\n"
                        "dump control OptionsToggleMuteAll\n"
                        "sound audio/sfx/find.wav\nwait ms 600\nsound audio/sfx/find.wav\nwait ms 600\nquit\n",
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + effect.string()});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dump.find("control OptionsToggleMuteAll checked 1\n"), std::string::npos) << dump;
  EXPECT_EQ(SoundSamples(effect), 0u);
}


// A player who muted the game is muted from the first sample of the next
// start: nothing the splash or the menu plays before her options are read
// reaches the output.
TEST_F(GameFolderRun, AMutedPlayerStaysSilentFromTheNextStart) {
  ProgramResult r = Run("profile create Bob\ndestroy splashScreen\nwait ms 300\nopen gui/options/options.txt\n"
                        "wait frames 3\npointer down 312 414\nwait frames 1\npointer up 312 414\nwait ms 300\n"
                        "dump control OptionsToggleMuteAll\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(dump.find("control OptionsToggleMuteAll checked 1\n"), std::string::npos) << dump;

  const fs::path next = work.path / "next.raw";
  r = Run("wait ms 1500\nsound audio/sfx/find.wav\nwait ms 600\nquit\n",
          {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + next.string()});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SoundSamples(next), 0u);
}

}  // namespace

// A level of the generated game folder played by the game module itself as a
// person plays it: the host's input script taps and drags, snapshots show
// what the taps did, and the log and the saved user file tell the rest. A
// player's saved game (a profile whose current level is the one to play)
// stands in for the levels played before; the main menu's Continue leads
// into it. The splash screen is cut to a frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game_folder_run.h"
#include "tests/platform/png_reader.h"
#include "tests/support/input_gestures.h"
#include "tests/support/level_coords.h"
#include "tests/support/settings_entry.h"

namespace hog_game {

// A window pixel; the canvas centre is 512, 384.
struct At {
  int x, y;
};
constexpr At kMenuContinue{512, 264};  // MainMenuContinueButton at (0, -120)
constexpr At kAtticConversation{812, 684};
constexpr At kFreeHint{64, 708};       // gameGuiHintButton at (-448, 324)
constexpr At kBoughtHint{812, 48};     // the commodity gameGuiHintButton at (300, -336)
// The notification panel's colour beside its text, when it is down.
constexpr uint32_t kNotificationPanel = 0x392c10;

// An input script built step by step, every line two frames after the one
// before, with the gestures of tests/support/input_gestures.h.
struct PlayScript : vkt_test::ScriptText<PlayScript> {
  PlayScript() : ScriptText(10) {}
  // A tap whose release is snapped in the frame in which the game sees it
  // (both stand at one frame): the very frame the tap made.
  PlayScript& TapSnapshot(At at, const std::string& name) {
    Press(at);
    text += std::to_string(frame) + " pointer-up 1 " + Xy(at) + "\n";
    return Snapshot(name);
  }
  PlayScript& Snapshot(const std::string& name) { return Line("snapshot ram://" + name + ".png"); }
  // The window's close button, a little after the last snapshot was written.
  PlayScript& Close() { return Wait(300).Line("close"); }
};

struct PlayedLevel : GameFolderRun {
  void SetUp() override {
    GameFolderRun::SetUp();
    if (IsSkipped()) return;
    fs::copy_file(kGameFolder / "yulmarra5Deploy.q86", data.path / "yulmarra5Deploy.q86",
                  fs::copy_options::overwrite_existing);
    data.Write("gui/splashscreen/splashscreen.txt",
               "krCSplashScreenGui {\n\tname = \"splashScreen\"\n\tminDurationMs = \"0\"\n\tmaxDurationMs = \"1\"\n"
               "\tnextGui = \"gui/mainmenu/mainmenu.txt\"\n}\n");
    std::ofstream(data.path / "vkt.kcf", std::ios::app) << "InputScript = \"rom://input.txt\"\n";
  }
  // Ann's saved game: a player who is not casual, at the level, with the
  // user file's further lines ("key = \"value\",").
  void SavedGameAt(const std::string& level, const std::vector<std::string>& more = {}) {
    std::ofstream(work.path / "global.txt", std::ios::binary)
        << "currprofile = \"0\",\r\nnumprofiles = \"1\",\r\nprofilefilename0 = \"user0.txt\",\r\n"
           "profilename0 = \"Ann\",\r\n";
    std::ofstream user(work.path / "user0.txt", std::ios::binary);
    user << "casual = \"0\",\r\ncheat = \"0\",\r\ncurrlev = \"" << level << "\",\r\n";
    for (const std::string& line : more) user << line << "\r\n";
  }
  // Plays the script; the run must end by itself (the script closes the window).
  void Play(const PlayScript& script) {
    data.Write("input.txt", script.text);
    const ProgramResult r = Run("");
    ASSERT_FALSE(r.timedOut) << log;
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
  std::string Work(const std::string& file) const { return ReadWholeFile(work.path / file); }
  // The value of an entry of the user file (keys stand in lower case), or "absent".
  std::string UserValue(const std::string& key) const {
    return vkt_test::SettingsEntry(Work("user0.txt"), key).value_or("absent");
  }
  vkt::test::PngImage Shot(const std::string& name) const {
    vkt::test::PngImage image;
    const std::string error = vkt::test::PngReadFile((work.path / (name + ".png")).string(), &image);
    EXPECT_EQ(error, "") << name;
    if (image.width != kWidth || image.height != kHeight) {
      ADD_FAILURE() << name << " is " << image.width << " x " << image.height;
      image.width = kWidth;
      image.height = kHeight;
      image.rgba.assign(size_t(kWidth) * kHeight * 4, 0);
    }
    return image;
  }
  // The window pixel of an entity of the level's coordinates file (an item
  // below a close-up is placed relative to its background, which keeps the
  // item where the file puts it).
  static At ItemAt(const std::string& level, const std::string& entity) {
    const std::optional<vkt_test::CoordsLine> line =
        vkt_test::CoordsFind(kGameFolder / "scenes" / level / "coords.txt", entity);
    if (line) return {kWidth / 2 + line->x, kHeight / 2 + line->y};
    ADD_FAILURE() << entity << " is not in " << level << "/coords.txt";
    return {-1000, -1000};
  }
};

// 0xRRGGBB of a snapshot's pixel.
inline uint32_t Rgb(const vkt::test::PngImage& image, At at) {
  const uint8_t* p = image.Pixel(at.x, at.y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Two 0xRRGGBB colours within a few steps of each other in every channel.
inline bool NearRgb(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d > 12 || d < -12) return false;
  }
  return true;
}

}  // namespace hog_game

// A player whose saves cannot be written: the game folder started through
// the launcher, headless, with its working folder (where the saves go) on a
// full small file system, or mounted read-only. The player types her name and
// presses OK, which creates her profile and saves; the attic loads behind the
// screen fade, and once it has faded in the notification panel says the game
// cannot save, and where, for its whole time; the game goes on. The mounts
// live in a mount namespace of the run's own, so nothing outside it changes.
//
// The player's input is the host's input script; the probe module (the
// game's own application with an observer) watches: it waits for the attic
// and for the screen to clear, however long a busy machine takes, then reads
// the frames back into a folder outside the mounts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/input_gestures.h"
#include "tests/support/run_program.h"
#include "whole_game_path.h"

namespace fs = std::filesystem;
using namespace whole_game;

namespace {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";

// The player's part, paced by frames so that a slow machine only takes
// longer: the splash is cut to a frame (the test's own copy of its layout),
// so the new-player window is up within the first frames.
std::string PlayerScript() {
  vkt_test::GestureScript script(60);
  script.Type("Ann").Tap(kChallenge).Tap(kNewPlayerOk);
  // Only if the probe never ends the run: the window's close button.
  return script.Line("wait 240000").Line("close").text;
}

// The observer's part. The screen clears once the attic has faded in; the
// panel then slides in over 200 ms and stays 3 s, in the game's time. A frame
// is at most 200 ms of it, and a frame read back is the one before, so the
// first read falls 2.4 to 2.8 s into the panel's time: in place, while a
// panel whose time had run behind the fade would be gone. The second falls
// past its end.
constexpr char kProbeScript[] =
    "awaitbuilt attic\n"
    "awaitclear\n"
    "wait ms 2800\n"
    "read shown.rgba\n"
    "dump notifications\n"
    "wait ms 1000\n"
    "read later.rgba\n"
    "dump notifications\n"
    "dump shown HogLevel\n"
    "quit\n";

// The panel's own brown, at its left margin below the text.
constexpr At kPanel{210, 60};
constexpr uint32_t kPanelBrown = 0x312410;
constexpr int kWidth = 1024, kHeight = 768;

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 8) return false;
  return true;
}

struct FailedSave : ::testing::Test {
  vkt_test::TempFolder data{"failed-save"};
  vkt_test::TempFolder work{"failed-save-work"};
  vkt_test::TempFolder out{"failed-save-out"};

  void SetUp() override {
    if (!vkt_test::OnPath("unshare") || vkt_test::RunProgram({vkt_test::FindOnPath("unshare"), "-r", "-m", "true"},
                                                             work.path)
                                                 .status != 0)
      GTEST_SKIP() << "no mount namespace can be made here";
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(kBin / "hog_probe.q86", data.path / "yulmarra5Deploy.q86", fs::copy_options::overwrite_existing);
    std::ofstream(data.path / "vkt.kcf", std::ios::app)
        << "\n[vkt]\nWinHeadless = 1\nInputScript = \"rom://input.txt\"\n";
    std::ofstream(data.path / "app.kcf", std::ios::app)
        << "\n[hogprobe]\nscript = probe.txt\nout = \"raw://" << out.path.string() << "/\"\n";
    data.Write("gui/splashscreen/splashscreen.txt",
               "krCSplashScreenGui {\n\tname = \"splashScreen\"\n\tminDurationMs = \"0\"\n\tmaxDurationMs = \"1\"\n"
               "\tnextGui = \"gui/mainmenu/mainmenu.txt\"\n}\n");
    data.Write("input.txt", PlayerScript());
    data.Write("probe.txt", kProbeScript);
  }

  // The launcher, as a person starts it, after `mount` has prepared the
  // working folder inside the run's own mount namespace.
  vkt_test::ProgramResult Launch(const std::string& mount) {
    const std::string w = work.path.string();
    return vkt_test::RunProgram({vkt_test::FindOnPath("unshare"), "-r", "-m", "sh", "-c",
                                 mount + " && cd '" + w + "' && exec '" +
                                     (data.path / "yulmarraGlenmorrow5Launcher").string() + "'"},
                                work.path,
                                {"DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                 "EGL_PLATFORM=surfaceless"},
                                300);
  }

  std::string Dump() const { return vkt_test::ReadWholeFile(out.path / "probe.txt"); }
  // The "notification ..." lines of the dump, each read's set after its
  // "read" line.
  std::string NotificationsAfter(const std::string& read) const {
    const std::string dump = Dump();
    const size_t at = dump.find("read " + read + " ");
    if (at == std::string::npos) return "(no read)";
    std::string lines;
    size_t line = dump.find('\n', at);
    while (line != std::string::npos && dump.compare(line + 1, 13, "notification ") == 0) {
      const size_t end = dump.find('\n', line + 1);
      lines += dump.substr(line + 1, end - line);
      line = end;
    }
    return lines;
  }
  // The pixel of a frame read back (RGBA rows bottom-up) as 0xRRGGBB.
  uint32_t Pixel(const std::string& read, At at) const {
    const std::string rgba = vkt_test::ReadWholeFile(out.path / read);
    if (rgba.size() != size_t(kWidth) * kHeight * 4) return 0xffffffffu;
    const size_t i = (size_t(kHeight - 1 - at.y) * kWidth + at.x) * 4;
    return uint32_t(uint8_t(rgba[i])) << 16 | uint32_t(uint8_t(rgba[i + 1])) << 8 | uint8_t(rgba[i + 2]);
  }
  bool PanelIn(const std::string& read) const { return Near(Pixel(read, kPanel), kPanelBrown); }

  // What a failed save shows: the panel over the attic with the game's text
  // and the folder, for its time, and the attic played on after it.
  void ExpectToldOnScreen(const vkt_test::ProgramResult& r) {
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Dump().find("read shown.rgba 1024x768\n"), std::string::npos) << Dump() << r.err;
    EXPECT_TRUE(PanelIn("shown.rgba")) << std::hex << Pixel("shown.rgba", kPanel);
    EXPECT_EQ(NotificationsAfter("shown.rgba"),
              "notification Your progress cannot be saved in " + fs::weakly_canonical(work.path).string() +
                  ".\n")
        << Dump();
    EXPECT_FALSE(PanelIn("later.rgba")) << std::hex << Pixel("later.rgba", kPanel);
    EXPECT_EQ(NotificationsAfter("later.rgba"), "");
    EXPECT_NE(Dump().find("\nshown HogLevel 1\n"), std::string::npos) << Dump();
  }
};

TEST_F(FailedSave, AFullDiskIsToldOnScreenAndThePlayGoesOn) {
  const std::string w = work.path.string();
  // A 64 KiB file system filled to its last byte.
  ExpectToldOnScreen(Launch("mount -t tmpfs -o size=64k none '" + w + "' && (dd if=/dev/zero of='" + w +
                            "/fill' bs=4k 2>/dev/null; true)"));
}

TEST_F(FailedSave, AReadOnlyFolderIsToldOnScreenAndThePlayGoesOn) {
  const std::string w = work.path.string();
  ExpectToldOnScreen(Launch("mount --bind '" + w + "' '" + w + "' && mount -o remount,ro,bind '" + w + "'"));
  EXPECT_FALSE(fs::exists(work.path / "global.txt"));
}

// The same run with saves that work shows no panel: the brown above is the
// failure's, not the attic's.
TEST_F(FailedSave, SavesThatWorkShowNoPanel) {
  vkt_test::ProgramResult r = Launch("true");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Dump().find("read shown.rgba 1024x768\n"), std::string::npos) << Dump() << r.err;
  EXPECT_FALSE(PanelIn("shown.rgba")) << std::hex << Pixel("shown.rgba", kPanel);
  EXPECT_EQ(NotificationsAfter("shown.rgba"), "");
  EXPECT_TRUE(fs::exists(work.path / "global.txt"));
}

}  // namespace

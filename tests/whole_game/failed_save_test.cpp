// A player whose saves cannot be written: the game folder started through
// the launcher, headless, with its working folder (where the saves go) on a
// full small file system, or mounted read-only. The player creates a profile,
// which saves; the notification panel says the game cannot save, and the game
// goes on into the attic. The mounts live in a mount namespace of the run's
// own, so nothing outside it changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/png_reader.h"
#include "tests/support/run_program.h"
#include "whole_game_path.h"

namespace fs = std::filesystem;
using namespace whole_game;

namespace {

const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
constexpr int kSnapshots = 16;

// The menu, a new player "Ann", then snapshots every quarter second while the
// attic comes up (the panel shows for about three and a half seconds).
std::string Script(const fs::path& shots) {
  std::string text;
  int frame = 10;
  auto line = [&](const std::string& event) {
    text += std::to_string(frame) + " " + event + "\n";
    frame += 2;
  };
  auto wait = [&](int ms) {
    line("wait " + std::to_string(ms));
    line("wait-frames 3");
  };
  auto tap = [&](At at) {
    const std::string xy = std::to_string(at.x) + " " + std::to_string(at.y);
    line("pointer-move " + xy);
    line("wait-frames 2");
    line("pointer-down 1 " + xy);
    line("wait 60");
    line("wait-frames 3");
    line("pointer-up 1 " + xy);
    line("wait-frames 2");
  };
  wait(6000);
  line("char Ann");
  wait(100);
  tap(kChallenge);
  tap(kNewPlayerOk);
  for (int i = 0; i < kSnapshots; ++i) {
    line("wait 250");
    line("snapshot raw://" + (shots / ("shot" + std::to_string(i) + ".png")).string());
  }
  wait(3000);
  line("snapshot raw://" + (shots / "later.png").string());
  line("wait-frames 5");
  line("close");
  return text;
}

// The panel's own brown, at its left margin below the text.
constexpr At kPanel{210, 60};
constexpr uint32_t kPanelBrown = 0x312410;

uint32_t Pixel(const fs::path& file, At at) {
  vkt::test::PngImage image;
  if (!vkt::test::PngReadFile(file.string(), &image).empty()) return 0xffffffffu;
  const uint8_t* p = image.Pixel(at.x, at.y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 8) return false;
  return true;
}

struct FailedSave : ::testing::Test {
  vkt_test::TempFolder data{"failed-save"};
  vkt_test::TempFolder work{"failed-save-work"};
  vkt_test::TempFolder shots{"failed-save-shots"};

  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a module's static destructors at process exit, after dlclose";
#endif
    if (!vkt_test::OnPath("unshare") || vkt_test::RunProgram({vkt_test::FindOnPath("unshare"), "-r", "-m", "true"},
                                                             work.path)
                                                 .status != 0)
      GTEST_SKIP() << "no mount namespace can be made here";
    fs::copy(kGameFolder, data.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(data.path / "vkt.kcf", std::ios::app)
        << "\n[vkt]\nWinHeadless = 1\nInputScript = \"rom://input.txt\"\n";
    data.Write("input.txt", Script(shots.path));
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

  int PanelShots() const {
    int shown = 0;
    for (int i = 0; i < kSnapshots; ++i)
      if (Near(Pixel(shots.path / ("shot" + std::to_string(i) + ".png"), kPanel), kPanelBrown)) ++shown;
    return shown;
  }
};

TEST_F(FailedSave, AFullDiskIsToldOnScreenAndThePlayGoesOn) {
  const std::string w = work.path.string();
  // A 64 KiB file system filled to its last byte.
  vkt_test::ProgramResult r =
      Launch("mount -t tmpfs -o size=64k none '" + w + "' && (dd if=/dev/zero of='" + w +
             "/fill' bs=4k 2>/dev/null; true)");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(PanelShots(), 0) << r.err;
  // The play went on into the attic, and the panel went away again.
  EXPECT_TRUE(fs::exists(shots.path / "later.png"));
  EXPECT_FALSE(Near(Pixel(shots.path / "later.png", kPanel), kPanelBrown));
}

TEST_F(FailedSave, AReadOnlyFolderIsToldOnScreenAndThePlayGoesOn) {
  const std::string w = work.path.string();
  vkt_test::ProgramResult r =
      Launch("mount --bind '" + w + "' '" + w + "' && mount -o remount,ro,bind '" + w + "'");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(PanelShots(), 0) << r.err;
  EXPECT_TRUE(fs::exists(shots.path / "later.png"));
  EXPECT_FALSE(fs::exists(work.path / "global.txt"));
}

// The same run with saves that work shows no panel: the brown above is the
// failure's, not the attic's.
TEST_F(FailedSave, SavesThatWorkShowNoPanel) {
  vkt_test::ProgramResult r = Launch("true");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PanelShots(), 0);
  EXPECT_TRUE(fs::exists(work.path / "global.txt"));
  EXPECT_TRUE(fs::exists(shots.path / "later.png"));
}

}  // namespace

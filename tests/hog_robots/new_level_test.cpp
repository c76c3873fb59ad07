// A level maker's path, as docs/levels.md tells it: a new level folder (its
// settings file, coords.txt, a main picture and one picture per item, in the
// game's own names and coordinates) put into a copy of the built game folder,
// the start of a new game pointed at it and the load robot switched on by two
// lines appended to appsettings.txt, then the launcher started from another
// folder. The robot must reach the new level, skip it and go on to the end by
// itself, with nothing reported about the level's files, and keep the first
// frame of each level it crossed where the snapshot setting says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_image/image_file_writers.h"
#include "tests/platform/png_reader.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";

// The run crosses the new level and the last one; a loaded machine renders
// the fades and the end screen at a fraction of their speed.
constexpr int kRunLimitSeconds = 300;

struct NewLevel : ::testing::Test {
  vkt_test::TempFolder game{"new-level-game"};
  vkt_test::TempFolder work{"new-level-work"};
  std::string log;

  void SetUp() override {
    fs::copy(kGameFolder, game.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void Png(const std::string& name, const Picture& picture) const {
    const Bytes bytes = WritePngRgb(picture, true);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  void Append(const std::string& name, const std::string& text) const {
    std::ofstream(game.path / name, std::ios::app | std::ios::binary) << text;
  }
  vkt_test::ProgramResult Launch() {
    vkt_test::ProgramResult r =
        vkt_test::RunProgram({(game.path / "yulmarraGlenmorrow5Launcher").string()}, work.path,
                             {"DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM=surfaceless"},
                             kRunLimitSeconds);
    log = vkt_test::ReadWholeFile(work.path / "log.txt");
    return r;
  }
};

TEST_F(NewLevel, AFolderMadeAsTheLevelPageSaysLoadsAndTheLoadRobotSkipsIt) {
  // The folder: settings, coords.txt with the background first, the pictures
  // in lower case while coords.txt names them as entities.
  game.Write("scenes/pond/pond.txt",
             "-- A pond with two things to find and a stone to tap.\n"
             "music = \"audio/music/levelloop.mp3\",\n"
             "numHogItems = \"2\",\n"
             "ACT1NextLev = \"end\",\n");
  game.Write("scenes/pond/coords.txt",
             "Background.png,0,0\n"
             "PCK-frog.png,-200,-100\n"
             "PCK-lily.png,220,140\n"
             "HOT-stone.png,0,180\n");
  Png("scenes/pond/background.png", MakeSolid(1024, 768, {0x20, 0x50, 0x60, 255}));
  Png("scenes/pond/pck-frog.png", MakeSolid(64, 64, {0x30, 0xa0, 0x30, 255}));
  Png("scenes/pond/pck-lily.png", MakeSolid(64, 64, {0xf0, 0xf0, 0xf0, 255}));
  Png("scenes/pond/hot-stone.png", MakeSolid(80, 48, {0x80, 0x80, 0x80, 255}));
  // Trying it: a later line of appsettings.txt wins.
  Append("appsettings.txt", "\nfirstScene = \"pond\",\nautoTest = \"levelLoad\",\n");
  Append("appsettings.txt", "autoTestSnapshotFolder = \"ram://shots\",\n");
  fs::create_directories(work.path / "shots");

  vkt_test::ProgramResult r = Launch();
  ASSERT_FALSE(r.timedOut) << log;
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(log.find("LOG(krIAutoTestLevelUserInputComponent::update) pond  level skipped"), std::string::npos) << log;
  // A missing or unreadable picture, a line the loader cannot place or a
  // component it cannot build would each be an ERROR line.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ERROR(", 0) != 0) continue;
    // The last level's HUD has a pick list and nothing for it to list.
    EXPECT_EQ(line.rfind("ERROR(krCPickListGui::entityAddToList) ", 0), 0u) << line;
  }
  // The pond as it had faded in (its water around the stone), then the last level.
  std::vector<std::string> shots;
  for (const auto& entry : fs::directory_iterator(work.path / "shots")) shots.push_back(entry.path().filename().string());
  std::sort(shots.begin(), shots.end());
  EXPECT_EQ(shots, (std::vector<std::string>{"01-pond.png", "02-end.png"}));
  vkt::test::PngImage pond;
  ASSERT_EQ(vkt::test::PngReadFile((work.path / "shots" / "01-pond.png").string(), &pond), "");
  ASSERT_EQ(pond.width, 1024);
  const uint8_t* water = pond.Pixel(100, 300);
  EXPECT_NEAR(water[0], 0x20, 8);
  EXPECT_NEAR(water[1], 0x50, 8);
  EXPECT_NEAR(water[2], 0x60, 8);
  // The run's own profile is gone again; the player's files were never there.
  EXPECT_EQ(vkt_test::ReadWholeFile(work.path / "global.txt").find("mirbak"), std::string::npos);
  EXPECT_FALSE(fs::exists(work.path / "user0.txt"));
}

}  // namespace

// The game module mounts the archive named by [tarnu] autoload when it
// starts: a layout that exists only in the archive is built by the probe.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

struct GameArchive : GameFolderRun {};

TEST_F(GameArchive, ALayoutOnlyInTheAutoloadArchiveIsBuilt) {
  TempFolder source{"hog-game-archive"};
  source.Write("gui/packed/box.txt", "krCMessageBoxGui {\n\tname = \"fromArchive\"\n}\n");
  ProgramResult packed = RunProgram({TARNUPACK_PATH, source.path.string(), (data.path / "game.dtz").string()},
                                    data.path, {}, 60);
  ASSERT_EQ(packed.status, 0) << packed.err;
  const std::string script = "gui gui/packed/box.txt\nwait frames 2\ndump tree AppDisplay\nquit\n";

  ProgramResult r = Run(script);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_EQ(dump.find("fromArchive"), std::string::npos) << dump;  // not mounted: not found

  std::ofstream(data.path / "app.kcf", std::ios::app) << "\n[tarnu]\nautoload = game.dtz\n";
  r = Run(script);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_NE(dump.find("tree   fromArchive"), std::string::npos) << dump;
}

}  // namespace

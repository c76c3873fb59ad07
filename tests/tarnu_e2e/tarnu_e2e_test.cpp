// Archived files read by a game module through the runtime's ordinary file
// calls: the packer builds the archive, the real host runs the module, and
// the module copies what it read into the ram folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

// Text with enough repetition for LZ and zlib to pay off, and enough variety
// that blocks differ.
std::string Text(size_t size, unsigned seed) {
  static const char* const kWords[] = {"lantern ", "attic ", "key ", "clock ", "mirror ", "\n", "garden ", "7 "};
  std::string text;
  unsigned state = seed;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % 8];
  }
  text.resize(size);
  return text;
}

struct ArchiveRun : ::testing::Test {
  TempFolder source{"tarnu-source"};
  TempFolder data{"tarnu-data"};
  TempFolder work{"tarnu-work"};
  std::string level = Text(150000, 1);  // ten 16 KB blocks
  std::string packReport;

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "tarnu_probe.q86", data.path / "probe.q86");
    data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\n");
    source.Write("root.txt", "in the root folder\n");
    source.Write("data/levels/l1.txt", level);
    source.Write("data/levels/l1copy.txt", level);           // every block shared with l1.txt
    source.Write("data/levels/map.z", Text(40000, 2));       // zlib blocks
    source.Write("data/levels/table.st", Text(20000, 3));    // stored blocks
    source.Write("data/levels/zeros.bin", std::string(50000, '\0'));  // zero fill
    source.Write("data/levels/empty.txt", "");
    source.Write("data/music/theme.txt", Text(3000, 4));
    Pack({"--share", "--split", "4000"});
  }
  void Pack(std::vector<std::string> options) {
    std::vector<std::string> argv = {TARNUPACK_PATH, "--block-size", "16384", "--kind-for", ".z=zlib",
                                     "--kind-for", ".st=stored"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(source.path.string());
    argv.push_back((data.path / "game.dtz").string());
    ProgramResult r = RunProgram(argv, data.path, {}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    packReport = r.out + r.err;
  }
  ProgramResult Run(const std::string& kcf) {
    data.Write("app.kcf", kcf);
    return RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, {}, 60);
  }
  std::string Source(const std::string& name) const { return ReadWholeFile(source.path / name); }
  std::string Work(const std::string& name) const { return ReadWholeFile(work.path / name); }
};

TEST_F(ArchiveRun, PackedArchiveHasEveryKindOfBlockAndAPartFile) {
  EXPECT_TRUE(fs::exists(data.path / "game.dtz.part1"));
  ASSERT_NE(packReport.find("blocks ("), std::string::npos) << packReport;
  for (const char* none : {"(0 lz,", " 0 zlib,", " 0 stored,", " 0 zero fill,"})
    EXPECT_EQ(packReport.find(none), std::string::npos) << packReport;
  EXPECT_EQ(packReport.find(" 0 shared uses"), std::string::npos) << packReport;
}

TEST_F(ArchiveRun, AutoloadedArchiveServesFilesInAnyCaseWithEitherSeparator) {
  ProgramResult r = Run(
      "[tarnu]\nautoload = game.dtz\n"
      "[probe]\naction = read\n"
      "path1 = data/levels/l1.txt\n"
      "path2 = DATA\\Levels\\L1.TXT\n"
      "path3 = /data/LEVELS/map.Z\n"
      "path4 = Root.txt\n"
      "path5 = data/levels/zeros.bin\n"
      "path6 = data/levels/table.st\n"
      "path7 = data/levels/l1copy.txt\n"
      "path8 = data/levels/empty.txt\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(Work("read.txt"),
            "1 1 150000\n2 1 150000\n3 1 40000\n4 1 19\n5 1 50000\n6 1 20000\n7 1 150000\n8 1 0\n")
      << r.err;
  EXPECT_TRUE(Work("out1.bin") == level) << r.err;
  EXPECT_TRUE(Work("out2.bin") == level);
  // The module's C library reaches the archive through the same file calls.
  EXPECT_TRUE(Work("crt1.bin") == level);
  EXPECT_TRUE(Work("crt2.bin") == level);
  EXPECT_TRUE(Work("crt3.bin") == Source("data/levels/map.z"));
  EXPECT_TRUE(Work("out3.bin") == Source("data/levels/map.z"));
  EXPECT_EQ(Work("out4.bin"), "in the root folder\n");
  EXPECT_TRUE(Work("out5.bin") == std::string(50000, '\0'));
  EXPECT_TRUE(Work("out6.bin") == Source("data/levels/table.st"));
  EXPECT_TRUE(Work("out7.bin") == level);
  EXPECT_EQ(Work("out8.bin"), "");
}

TEST_F(ArchiveRun, PathsTheArchiveLacksAreNotFound) {
  // A bare name finds only a root file; a folder name alone is no file.
  Run("[tarnu]\nautoload = game.dtz\n[probe]\naction = read\n"
      "path1 = l1.txt\npath2 = levels/l1.txt\npath3 = data/levels\npath4 = data/levels/l2.txt\n");
  EXPECT_EQ(Work("read.txt"), "1 0 -1\n2 0 -1\n3 0 -1\n4 0 -1\n");
}

TEST_F(ArchiveRun, WithoutAutoloadNothingIsServed) {
  Run("[probe]\naction = read\npath1 = data/levels/l1.txt\n");
  EXPECT_EQ(Work("read.txt"), "1 0 -1\n");
}

TEST_F(ArchiveRun, OnePieceZlibBlocksNeedTheMinimumBuffer) {
  // Blocks produced in one piece raise the decoding buffers to their size;
  // MinBufSize raises them further.
  Pack({"--one-piece", "--block-size", "200000", "--kind", "zlib"});
  Run("[tarnu]\nautoload = game.dtz\nMinBufSize = 300000\n[probe]\naction = read\npath1 = data/levels/l1.txt\n");
  EXPECT_EQ(Work("read.txt"), "1 1 150000\n");
  EXPECT_TRUE(Work("out1.bin") == level);
}

TEST_F(ArchiveRun, FolderListingGivesTheStoredNames) {
  Run("[tarnu]\nautoload = game.dtz\n[probe]\naction = list\npath1 = Data/Levels/\n");
  EXPECT_EQ(Work("list.txt"), "empty.txt\nl1.txt\nl1copy.txt\nmap.z\ntable.st\nzeros.bin\n");
}

TEST_F(ArchiveRun, ReadWriteModeFallsThroughToTheRealDrive) {
  work.Write("data/levels/l1.txt", "the real drive's copy");
  Run("[tarnu]\nautoload = game.dtz\n[probe]\naction = rplus\npath1 = data/levels/l1.txt\n");
  EXPECT_EQ(Work("rplus.bin"), "the real drive's copy");
}

TEST_F(ArchiveRun, AnArchivedFileLeftOpenEndsCleanlyWithTheModule) {
  // At module end the runtime closes what is still open on the archives before
  // the archives go away.
  ProgramResult r = Run("[tarnu]\nautoload = game.dtz\n[probe]\naction = open\npath1 = data/levels/map.z\n");
  EXPECT_EQ(Work("open.txt"), "read=100\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

TEST_F(ArchiveRun, TheThirtyThirdMountFailsAndTheOthersStay) {
  // 32 archives' decoding windows fit the module's heap; no part file, as all
  // of the runtime's file handles are taken by the archives.
  fs::remove(data.path / "game.dtz.part1");
  Pack({"--window", "12"});
  ProgramResult r = Run("[probe]\naction = mount\narchive = game.dtz\n");
  EXPECT_EQ(Work("mount.txt"), std::string(32, '0') + "5\nmounted=32\n") << r.err;
}

TEST_F(ArchiveRun, BadArchivesFailTheMountWithTheirCodes) {
  data.Write("short.dtz", "DTRZ");
  data.Write("wrong.dtz", std::string("ZRTD\1\0\1\0\0", 9));
  Run("[probe]\naction = mount\narchive = short.dtz\n");
  EXPECT_EQ(Work("mount.txt"), std::string(33, '2') + "\nmounted=0\n");
  Run("[probe]\naction = mount\narchive = wrong.dtz\n");
  EXPECT_EQ(Work("mount.txt"), std::string(33, '3') + "\nmounted=0\n");
  Run("[probe]\naction = mount\narchive = missing.dtz\n");
  EXPECT_EQ(Work("mount.txt"), std::string(33, '2') + "\nmounted=0\n");
}

}  // namespace

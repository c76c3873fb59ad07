/*
 * These tests cover the rules beneath the public file calls, reaching into the module's internals
 * where needed: how a path is normalised, when case is kept, which record an internal open gets
 * and how threads share the cache. The second half is about drive settings. Two tests feed them
 * from a map through a pair of lookup functions, and the last one takes the whole route:
 * configuration files on the drives are loaded first, then vktFileDrivesConfigure applies what
 * they say.
 */
#include <thread>

#include "core/config/config.h"
#include "core/file/file_internal.h"
#include "file_fixture.h"

namespace {

TEST_F(FileTest, PathCheckNormalises) {
  // In the first case "." and the empty element vanish, ".." takes "c" with it and the trailing
  // slash goes, leaving "a/b/d". A path that cancels out keeps one character, "/" or ".", instead
  // of becoming empty. Raw paths pass through untouched, with their case and their third slash.
  struct Case {
    const char* path;
    const char* checked;
  } cases[] = {
      {"a/./b//c/../d/", "a/b/d"}, {"ROM://Data\\File.TXT", "rom://data/file.txt"}, {"/x/y", "x/y"},
      {"/", "/"},                  {"/a/..", "/"},                                   {"./", "."},
      {"raw:///Keep/Case", "raw:///Keep/Case"},
  };
  for (const Case& c : cases) {
    char out[256];
    ASSERT_TRUE(FilePathCheck(c.path, out, VKT_MODULE_FILE)) << c.path;
    EXPECT_STREQ(out, c.checked) << c.path;
  }
  char out[256];
  EXPECT_FALSE(FilePathCheck(nullptr, out, VKT_MODULE_FILE));
  std::string text;
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_PARAM);
  EXPECT_NE(text.find("Null path"), std::string::npos);
}

TEST_F(FileTest, UseCaseKeepsNamesAndSortsByByte) {
  // With this flag set, names are neither folded nor compared without case. 'B' is byte 0x42 and
  // 'a' is 0x61, so B.txt comes first; a folded order would put a.txt first.
  g_file.useCase = true;
  WriteHostFile(ram / "dir" / "a.txt", "a");
  WriteHostFile(ram / "dir" / "B.txt", "b");
  vktFileList* list = vktFileListDirectory("dir");
  ASSERT_NE(list, nullptr);
  char name[64];
  ASSERT_EQ(vktFileListNext(list, name, sizeof name), 0);
  EXPECT_STREQ(name, "B.txt");
  ASSERT_EQ(vktFileListNext(list, name, sizeof name), 0);
  EXPECT_STREQ(name, "a.txt");
  vktFileListClose(list);
}

TEST_F(FileTest, InternalOpensUseTheReservedRecordOncePerRun) {
  WriteHostFile(ram / "r.txt", "r");
  vktFile* first;
  vktFile* second;
  {
    // While this scope lives, opens count as internal, and the first one gets the reserved record.
    // Closing it does not make it available again within the run, so the second open has to take
    // an ordinary record.
    ErrorSuppressScope internal;
    first = vktFileOpen("r.txt", "rb");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(first), kFileReservedHandle);
    EXPECT_EQ(vktFileClose(first), 0);
    second = vktFileOpen("r.txt", "rb");
    ASSERT_NE(second, nullptr);
  }
  EXPECT_NE(reinterpret_cast<intptr_t>(second), kFileReservedHandle);
  EXPECT_EQ(vktFileClose(first), 1);  // a closed reserved record is not a handle any more
  EXPECT_EQ(vktFileClose(second), 0);
}

TEST_F(FileTest, UnavailableBeforeInit) {
  // The fixture has the module running, so it is shut down here and must be started again before
  // the test ends.
  FileTerminate();
  EXPECT_EQ(vktFileOpen("x", "rb"), nullptr);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_UNAVAIL);
  ASSERT_EQ(FileInit(), 0);
}

// The module's own lock keeps the shared cache whole when threads that skip
// the global runtime lock (sound threads) use files at the same time.
TEST_F(FileTest, ThreadsShareTheCacheSafely) {
  // Writing single bytes makes the two threads enter the cache as often as possible, each with its
  // own fill letter, so a mixed-up block shows as a wrong letter. "w+b" empties the file each
  // round, which is why it ends at exactly 40 bytes. Failure is returned as a value and checked
  // after the join.
  auto work = [](const char* name, char fill) {
    for (int round = 0; round < 50; ++round) {
      vktFile* f = vktFileOpen(name, "w+b");
      if (!f) return false;
      for (int i = 0; i < 40; ++i) vktFileWrite(&fill, 1, 1, f);
      vktFileSeek(f, 0, 0);
      char back[40];
      bool same = vktFileRead(back, 1, sizeof back, f) == sizeof back;
      for (char c : back) same = same && c == fill;
      vktFileClose(f);
      if (!same) return false;
    }
    return true;
  };
  bool okA = false, okB = false;
  std::thread a([&] { okA = work("ta.bin", 'a'); });
  std::thread b([&] { okB = work("tb.bin", 'b'); });
  a.join();
  b.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  EXPECT_EQ(ReadHostFile(ram / "ta.bin"), std::string(40, 'a'));
  EXPECT_EQ(ReadHostFile(ram / "tb.bin"), std::string(40, 'b'));
}

}  // namespace

namespace {

// Settings of section [VKT] for one test.
std::map<std::string, std::string>& Settings() {
  static std::map<std::string, std::string> settings;
  return settings;
}
// The caller's buffer must hold 256 bytes, and a longer value is cut to 255 characters. For an
// absent key the buffer is left untouched.
bool SettingString(const char* key, char* out) {
  auto it = Settings().find(key);
  if (it == Settings().end()) return false;
  std::snprintf(out, 256, "%s", it->second.c_str());
  return true;
}
// Only the exact text "true" counts as true; any other value present is false, whatever the
// default.
bool SettingBool(const char* key, bool defaultValue) {
  auto it = Settings().find(key);
  return it == Settings().end() ? defaultValue : it->second == "true";
}

TEST_F(FileTest, ConfiguredExtraDrivesAndDataFolderAsWorkFolder) {
  fs::create_directories(root / "one");
  fs::create_directories(root / "two");
  WriteHostFile(root / "two" / "t.txt", "t");
  WriteHostFile(rom / "d.txt", "d");
  // Just one of the four drives is usable: number 0 names a missing folder, 1 claims the data
  // drive's prefix, and 3 has an ID without "://". Drive 2 must still be added, so a bad entry
  // does not end the loop.
  Settings() = {
      {"FileExtraDrive0ID", "gone://"},  {"FileExtraDrive0Prefix", (root / "missing").string()},
      {"FileExtraDrive1ID", "rom://"},   {"FileExtraDrive1Prefix", (root / "one").string()},
      {"FileExtraDrive2ID", "two://"},   {"FileExtraDrive2Prefix", (root / "two").string()},
      {"FileExtraDrive3ID", "bare"},     {"FileExtraDrive3Prefix", (root / "one").string()},
      {"DataDirIsRAM", "true"},
  };
  // The refused drives are expected here, so error messages go to a sink that drops them until the
  // configuration is done.
  RuntimeErrorSinkInstall([](const char*) {});
  FileDrivesConfigureFrom(FileDriveSettings{SettingString, SettingBool});
  RuntimeErrorSinkInstall(nullptr);
  EXPECT_TRUE(vktFileCheckExists("two://t.txt"));
  EXPECT_FALSE(vktFileCheckExists("gone://t.txt"));
  // "rom://" stayed the data folder's name: it was refused as an extra drive.
  // With the data folder as the work folder, writes land beside the data.
  EXPECT_TRUE(vktFileCheckExists("d.txt"));
  vktFile* f = vktFileOpen("new.txt", "wb");
  ASSERT_NE(f, nullptr);
  vktFileClose(f);
  EXPECT_TRUE(fs::exists(rom / "new.txt"));
  EXPECT_FALSE(fs::exists(root / "one" / "new.txt"));
  EXPECT_TRUE(vktFileCheckExists("rom://d.txt"));
  EXPECT_FALSE(vktFileCheckExists("baretxt"));
}

TEST_F(FileTest, ConfigurationStopsAtTheFirstMissingFolder) {
  WriteHostFile(root / "late" / "l.txt", "l");
  // Drive 0 has an ID but no Prefix key at all. That ends the configuration, unlike a prefix that
  // names a missing folder, which only skips its own drive.
  Settings() = {
      {"FileExtraDrive0ID", "early://"},
      {"FileExtraDrive1ID", "late://"}, {"FileExtraDrive1Prefix", (root / "late").string()},
      {"FileUseCase", "true"},
  };
  FileDrivesConfigureFrom(FileDriveSettings{SettingString, SettingBool});
  EXPECT_FALSE(vktFileCheckExists("late://l.txt"));
  // The rest of the settings were skipped too: names still fold to lower case.
  char out[256];
  ASSERT_TRUE(FilePathCheck("A.TXT", out, VKT_MODULE_FILE));
  EXPECT_STREQ(out, "a.txt");
}

}  // namespace

namespace {

// The configuration files are read through the file module's drives, and the
// drive settings in them take effect.
TEST_F(FileTest, ConfigurationIsReadThroughTheDrives) {
  fs::create_directories(root / "extra");
  WriteHostFile(root / "extra" / "e.txt", "e");
  WriteHostFile(rom / "VKT.KCF", "[vkt]\nFileExtraDrive0ID = \"ext://\"\nFileExtraDrive0Prefix = \"" +
                                     (root / "extra").string() + "\"\nFileUseCase = true\n");
  WriteHostFile(ram / "app.kcf", "[vkt]\nDataDirIsRAM = false\n");
  // The order matters: the configuration must be up and loaded before vktFileDrivesConfigure,
  // which takes the drive settings from it.
  SubsystemMarkOn(SUBSYS_CONFIG);
  ASSERT_EQ(ConfigInit(), 0);
  EXPECT_EQ(ConfigLoadAll(), 0);
  vktFileDrivesConfigure();
  EXPECT_TRUE(vktFileCheckExists("ext://e.txt"));
  char out[256];
  // FileUseCase was set in the file only, so the kept capitals prove that the value travelled from
  // the drive into the module.
  ASSERT_TRUE(FilePathCheck("Keep.TXT", out, VKT_MODULE_FILE));
  EXPECT_STREQ(out, "Keep.TXT");
  ConfigTerminate();
  SubsystemMarkOff(SUBSYS_CONFIG);
}

}  // namespace

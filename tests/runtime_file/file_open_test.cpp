/*
 * Drives the file module through its public calls over the fixture's data and work folders, then
 * checks the outcome on the host with std::filesystem or stdio. The tests run from how a path and
 * a mode are resolved, through reading, seeking, handles and caching, to failures of the device
 * beneath. Most failures are checked twice, by the return value and by the error code, and reading
 * that code clears it for the next check. Bytes written may sit in a cache, so host contents are
 * compared after a close or a flush.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <random>

#include "file_fixture.h"

namespace {

TEST_F(FileTest, DataFileFoundInAnyCaseAndCopiedUpForUpdate) {
  WriteHostFile(rom / "Levels" / "Level1.XML", "<level/>");
  vktFile* f = vktFileOpen("levels/level1.xml", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "<level/>");
  EXPECT_EQ(vktFileClose(f), 0);

  // Opening for update copies the data file into the work folder and changes only the copy.
  f = vktFileOpen("levels/level1.xml", "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(vktFileWrite("[", 1, 1, f), 1u);
  EXPECT_EQ(vktFileClose(f), 0);
  EXPECT_EQ(ReadHostFile(rom / "Levels" / "Level1.XML"), "<level/>");
  // The folder takes the caller's spelling, "levels", while the file keeps the data folder's own,
  // "Level1.XML". The one byte written at position 0 replaced '<' and left the rest.
  EXPECT_EQ(ReadHostFile(ram / "levels" / "Level1.XML"), "[level/>");
  // Reads now come from the work folder's copy.
  f = vktFileOpen("LEVELS\\LEVEL1.XML", "rb");
  // Backslashes and capitals lead to the same file, and the '[' read below shows it is the work
  // copy and not the original.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "[level/>");
  vktFileClose(f);
}

TEST_F(FileTest, WritesGoToTheWorkFolderAndDataFolderIsReadOnly) {
  // Present in the data folder alone, so the open for writing below has to make the folder on the
  // work side itself.
  fs::create_directories(rom / "levels");
  WriteHostFile(rom / "fixed.dat", "x");
  vktFile* f = vktFileOpen("save.dat", "w");
  ASSERT_NE(f, nullptr);
  vktFileClose(f);
  EXPECT_TRUE(fs::exists(ram / "save.dat"));
  // A folder that only the data folder has is made in the work folder first.
  f = vktFileOpen("levels/x.dat", "wb");
  ASSERT_NE(f, nullptr);
  vktFileClose(f);
  EXPECT_TRUE(fs::is_regular_file(ram / "levels" / "x.dat"));

  std::string text;
  // A path that names the data drive outright is refused, where the same open by plain name would
  // have made a work copy.
  EXPECT_EQ(vktFileOpen("rom://fixed.dat", "r+"), nullptr);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_ACCESS);
  EXPECT_NE(text.find("Attempt to open read-only file rom://fixed.dat for writing"), std::string::npos) << text;
}

TEST_F(FileTest, ModeTexts) {
  WriteHostFile(ram / "m.txt", "m");
  struct Case {
    const char* mode;
    bool valid;
  } cases[] = {{"rb+", true}, {"r+b", true}, {"rt", true}, {"rbU", true}, {"rw", false},
               {"x", false},  {"r+bx", false}, {"rMb", true}};
  for (const Case& c : cases) {
    vktFile* f = vktFileOpen("m.txt", c.mode);
    EXPECT_EQ(f != nullptr, c.valid) << c.mode;
    if (f) vktFileClose(f);
    // Reading the code also clears it, so an error from one mode cannot be taken for the next
    // one's.
    EXPECT_EQ(LastError(), c.valid ? 0 : VKT_FILE_ERR_INVALID_MODE) << c.mode;
  }
}

TEST_F(FileTest, PathLimits) {
  // 123 + 4 = 127 characters is the longest name accepted here; one more is refused as too long.
  std::string name127 = std::string(123, 'a') + ".dat";
  ASSERT_EQ(name127.size(), 127u);
  vktFile* f = vktFileOpen(name127.c_str(), "w");
  ASSERT_NE(f, nullptr);
  vktFileClose(f);
  std::string text;
  EXPECT_EQ(vktFileOpen((name127 + "x").c_str(), "w"), nullptr);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_INVALID_PATH);
  EXPECT_NE(text.find("Path too long"), std::string::npos);
  std::string raw = "raw://" + (ram / "r").string();
  raw += std::string(255 - raw.size(), 'b');
  f = vktFileOpen(raw.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (f) vktFileClose(f);
  EXPECT_EQ(vktFileOpen((raw + "c").c_str(), "w"), nullptr);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_INVALID_PATH);
  // Paths that climb out of a drive's folder are refused.
  WriteHostFile(root / "secret", "s");
  // The work folder lies directly under root, so "../secret" names a file that does exist: a null
  // here means refusal, not absence. The query and the listing below hold to the same rule.
  EXPECT_EQ(vktFileOpen("ram://../secret", "rb"), nullptr);
  EXPECT_EQ(vktFileOpen("../secret", "rb"), nullptr);
  EXPECT_EQ(vktFileGetFileInt("ram://..", 1), 0);
  EXPECT_EQ(vktFileListDirectory("ram://.."), nullptr);
}

TEST_F(FileTest, TextModeCrTable) {
  WriteHostFile(ram / "cr.txt", std::string("A\r\nB\rC\r"));
  vktFile* f = vktFileOpen("cr.txt", "r");
  ASSERT_NE(f, nullptr);
  std::vector<s32> got;
  for (s32 c; (c = vktFileGetChar(f)) != -1;) got.push_back(c);
  // Text mode turns CR LF into LF, keeps a lone CR in mid-file and drops one at the very end, so 7
  // bytes give 5 characters.
  EXPECT_EQ(got, (std::vector<s32>{'A', '\n', 'B', '\r', 'C'}));
  EXPECT_TRUE(vktFileEOF(f));
  EXPECT_EQ(LastError(), VKT_FILE_ERR_EOF);
  vktFileClose(f);

  f = vktFileOpen("cr.txt", "rt");
  char buffer[16] = {};
  // The block read has to translate just as the character reads did; in binary mode below, the 7
  // bytes come through untouched.
  EXPECT_EQ(vktFileRead(buffer, 1, sizeof buffer, f), 5u);
  EXPECT_EQ(std::string(buffer, 5), "A\nB\rC");
  vktFileClose(f);
  f = vktFileOpen("cr.txt", "rb");
  EXPECT_EQ(vktFileRead(buffer, 1, sizeof buffer, f), 7u);
  vktFileClose(f);
}

TEST_F(FileTest, ReadCountsWholeItemsAndSeekGuardsTheStart) {
  WriteHostFile(ram / "ten.bin", "0123456789");
  vktFile* f = vktFileOpen("ten.bin", "rb");
  char buffer[12];
  // 12 bytes are asked for and 10 exist: 10 / 4 gives 2 whole items, and running into the end sets
  // the end mark, which the next seek clears.
  EXPECT_EQ(vktFileRead(buffer, 4, 3, f), 2u);
  EXPECT_TRUE(vktFileEOF(f));
  ASSERT_EQ(vktFileSeek(f, 3, 0), 0);
  EXPECT_FALSE(vktFileEOF(f));
  std::string text;
  EXPECT_EQ(vktFileSeek(f, -1, 0), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_PARAM);
  EXPECT_NE(text.find("Attempt to seek before beginning of file"), std::string::npos);
  // The refused seek left the position where the last good one put it.
  EXPECT_EQ(vktFileTell(f), 3);
  // Two before the end of 10 bytes is position 8, which holds '8'.
  EXPECT_EQ(vktFileSeek(f, -2, 2), 0);
  EXPECT_EQ(vktFileGetChar(f), '8');
  EXPECT_EQ(vktFileSeek(f, 100, 0), 0);
  // Seeking past the end moves the position to 100 but does not make the file longer.
  EXPECT_EQ(vktFileGetSize(f), 10);
  EXPECT_EQ(vktFileTell(f), 100);
  // A size and count whose product overflows are refused, not wrapped to a small read.
  EXPECT_EQ(vktFileRead(buffer, SIZE_MAX / 2, 4, f), 0u);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_PARAM);
  vktFileClose(f);
}

TEST_F(FileTest, ReadString) {
  WriteHostFile(ram / "lines.txt", "one\r\ntwo");
  vktFile* f = vktFileOpen("lines.txt", "rb");
  char line[16];
  // The line end counts as part of the line, and binary mode keeps its CR.
  EXPECT_STREQ(vktFileReadString(line, sizeof line, f), "one\r\n");
  // The size includes the terminator, so 3 leaves room for "tw".
  EXPECT_STREQ(vktFileReadString(line, 3, f), "tw");
  // Room for the terminator alone gives an empty string and consumes nothing: the next call still
  // finds the "o". At the end of the file the result is null instead, which tells the two apart.
  EXPECT_STREQ(vktFileReadString(line, 1, f), "");
  EXPECT_STREQ(vktFileReadString(line, sizeof line, f), "o");
  EXPECT_EQ(vktFileReadString(line, sizeof line, f), nullptr);
  vktFileClose(f);
}

TEST_F(FileTest, HandlesAndSharing) {
  WriteHostFile(ram / "shared.txt", "s");
  std::vector<vktFile*> open;
  for (int i = 0; i < 32; ++i) {
    vktFile* f = vktFileOpen("shared.txt", "rb");
    ASSERT_NE(f, nullptr) << i;
    // A handle is a number from 1000 to 1031 in the shape of a pointer, so it must not be
    // dereferenced.
    EXPECT_GE(reinterpret_cast<intptr_t>(f), 1000);
    EXPECT_LE(reinterpret_cast<intptr_t>(f), 1031);
    open.push_back(f);
  }
  std::string text;
  EXPECT_EQ(vktFileOpen("shared.txt", "rb"), nullptr);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_TOO_MANY);
  EXPECT_NE(text.find("Out of vktFile handles"), std::string::npos);
  // Several reads may share a file; a write may not join them.
  vktFileClose(open.back());
  // With one handle free again, the refusal below must come from sharing and not from a lack of
  // handles.
  open.pop_back();
  EXPECT_EQ(vktFileOpen("shared.txt", "r+"), nullptr);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_ACCESS);
  EXPECT_NE(text.find("file shared.txt is already open"), std::string::npos) << text;
  for (vktFile* f : open) EXPECT_EQ(vktFileClose(f), 0);
  // The number is no longer in use, so a second close fails with 1 instead of touching another
  // file.
  EXPECT_EQ(vktFileClose(open[0]), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_PARAM);
  EXPECT_NE(text.find("Invalid vktFile descriptor"), std::string::npos);
}

TEST_F(FileTest, WritesNeedAWriteModeAndAppendLandsOnce) {
  WriteHostFile(ram / "log.txt", "0123456789");
  vktFile* f = vktFileOpen("log.txt", "rb");
  std::string text;
  EXPECT_EQ(vktFileWrite("x", 1, 1, f), 0u);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_ACCESS);
  EXPECT_EQ(vktFileClose(f), 0);
  EXPECT_EQ(ReadHostFile(ram / "log.txt"), "0123456789");

  // A read fills the cache; the appended bytes must still land once, at the end.
  f = vktFileOpen("log.txt", "a+b");
  ASSERT_NE(f, nullptr);
  char head[4];
  // Leaves the position at 4 of 10. The three bytes written next must land at 10 to 12 all the
  // same, not at 4.
  ASSERT_EQ(vktFileRead(head, 1, 4, f), 4u);
  ASSERT_EQ(vktFileWrite("ab", 1, 2, f), 2u);
  ASSERT_EQ(vktFilePutChar('c', f), 'c');
  EXPECT_EQ(vktFileClose(f), 0);
  EXPECT_EQ(ReadHostFile(ram / "log.txt"), "0123456789abc");
}

TEST_F(FileTest, MemoryFileStaysInsideItsBuffer) {
  char buffer[100] = {};
  vktFile* f = vktFileOpenFromMemory(buffer, sizeof buffer);
  ASSERT_NE(f, nullptr);
  std::string hundred(100, 'h');
  // Fills the buffer to its last byte, so the single byte after it is the first that does not fit.
  EXPECT_EQ(vktFileWrite(hundred.data(), 1, 100, f), 100u);
  EXPECT_EQ(vktFileWrite("x", 1, 1, f), 0u);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_DATA);
  EXPECT_EQ(vktFileSeek(f, 10, 2), 0);
  // Ten past the end is held to 100, the buffer's size; a file on disk lets the position go beyond
  // its end.
  EXPECT_EQ(vktFileTell(f), 100);
  EXPECT_EQ(vktFileSeek(f, 98, 0), 0);
  char two[4];
  // From 98 just two of the four bytes asked for are left.
  EXPECT_EQ(vktFileRead(two, 1, 4, f), 2u);
  vktFileClose(f);
  EXPECT_EQ(vktFileOpenFromMemory(nullptr, 4), nullptr);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_PARAM);
}

// Small reads, writes and seeks on two files at once, mirrored on stdio.
TEST_F(FileTest, CacheMatchesStdioOnInterleavedFiles) {
  // The fixed seed gives the same steps on each run, so a step number in a failure message can be
  // reached again.
  std::mt19937 random(1234);
  std::string initial(1500, '\0');
  for (char& c : initial) c = static_cast<char>(random());
  const char* names[2] = {"a.bin", "b.bin"};
  vktFile* files[2];
  std::FILE* reference[2];
  for (int i = 0; i < 2; ++i) {
    WriteHostFile(ram / names[i], initial);
    WriteHostFile(root / (std::string("ref-") + names[i]), initial);
    files[i] = vktFileOpen(names[i], "r+b");
    reference[i] = std::fopen((root / (std::string("ref-") + names[i])).c_str(), "r+b");
    ASSERT_NE(files[i], nullptr);
    ASSERT_NE(reference[i], nullptr);
  }
  for (int step = 0; step < 4000; ++step) {
    // Picking the file at random switches between the two at odd moments, so cached bytes or
    // positions mixed up between them would show.
    int i = static_cast<int>(random() % 2);
    vktFile* f = files[i];
    std::FILE* r = reference[i];
    std::fseek(r, 0, SEEK_CUR);  // stdio needs a seek between reads and writes
    int n = 1 + static_cast<int>(random() % 700);
    switch (random() % 4) {
      case 0: {
        std::string bytes(static_cast<size_t>(n), '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        ASSERT_EQ(vktFileWrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), r), bytes.size());
        break;
      }
      case 1: {
        std::string got(static_cast<size_t>(n), '\0'), want(static_cast<size_t>(n), '\0');
        size_t g = vktFileRead(got.data(), 1, got.size(), f);
        size_t w = std::fread(want.data(), 1, want.size(), r);
        ASSERT_EQ(g, w) << "step " << step;
        ASSERT_EQ(got.substr(0, g), want.substr(0, w)) << "step " << step;
        break;
      }
      case 2: {
        int origin = static_cast<int>(random() % 3);
        // From the start the offset is 0 to 1199; from the current position or the end it is -600
        // to 599.
        long offset = static_cast<long>(random() % 1200) - (origin == 0 ? 0 : 600);
        long target = origin == 0 ? offset : origin == 1 ? std::ftell(r) + offset : 0;
        if (origin == 2) {
          // The size is found by moving the stdio file to its end and back, so its position must
          // be restored before the real seek.
          long at = std::ftell(r);
          std::fseek(r, 0, SEEK_END);
          target = std::ftell(r) + offset;
          std::fseek(r, at, SEEK_SET);
        }
        // Targets before the start are left out so that neither side moves. Those past the end
        // stay in, and a later write there leaves a gap that must match too.
        if (target < 0) break;
        ASSERT_EQ(vktFileSeek(f, offset, origin), 0);
        ASSERT_EQ(std::fseek(r, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END), 0);
        break;
      }
      default: ASSERT_EQ(vktFileTell(f), std::ftell(r)) << "step " << step;
    }
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(vktFileClose(files[i]), 0);
    std::fclose(reference[i]);
    // Compared after both sides are closed, when the bytes held back by either have reached the
    // disk.
    EXPECT_EQ(ReadHostFile(ram / names[i]), ReadHostFile(root / (std::string("ref-") + names[i]))) << names[i];
  }
}

// A cached write that the device refuses later is reported by flush and close.
TEST_F(FileTest, DiskFullIsReportedByFlushAndClose) {
  // The size limit and the ignored signal apply to a whole process, so a child takes them and the
  // other tests keep their own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails and the module gets to report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{700, 700};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A bit for each check: the exit status tells which ones failed, and their sum of at most 127
    // fits in it.
    int failures = 0;
    vktFile* f = vktFileOpen("full.bin", "wb");
    std::string chunk(100, 'f');
    // 1000 bytes go past the limit of 700, yet each write is expected to succeed; the loss comes
    // out at the flush.
    for (int i = 0; i < 10; ++i)
      if (vktFileWrite(chunk.data(), 1, 100, f) != 100u) failures |= 1;
    if (vktFileFlush(f) != 1) failures |= 2;
    if (ErrorGet(VKT_MODULE_FILE) != VKT_FILE_ERR_DATA) failures |= 4;
    // A failed flush does not shut the file: the next write is taken again, and the close has to
    // report its loss.
    if (vktFileWrite(chunk.data(), 1, 100, f) != 100u) failures |= 8;
    if (vktFileClose(f) != 1) failures |= 16;
    // Truncating to a length the device refuses fails too.
    if (vktFileTruncate("full.bin", 1 << 20) != 1) failures |= 32;
    if (ErrorGet(VKT_MODULE_FILE) != VKT_FILE_ERR_DEVICE) failures |= 64;
    // Leaves without running the test program's exit handlers or flushing its copied stdio buffers
    // a second time.
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The bytes below the limit were kept; just those past it were lost.
  EXPECT_EQ(fs::file_size(ram / "full.bin"), 700u);
}

TEST_F(FileTest, FlushKeepsAWrittenFileAndADeviceHasNothingToKeep) {
  vktFile* f = vktFileOpen("kept.txt", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(vktFileWrite("kept", 1, 4, f), 4u);
  EXPECT_EQ(vktFileFlush(f), 0);
  EXPECT_EQ(ErrorGet(VKT_MODULE_FILE), 0);
  // Read while the file is still open, so the flush and not the close must have brought the bytes
  // here.
  EXPECT_EQ(ReadHostFile(ram / "kept.txt"), "kept");
  EXPECT_EQ(vktFileClose(f), 0);
  // A character device cannot be synced; flushing it is still no failure.
  f = vktFileOpen("raw:///dev/null", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(vktFileWrite("x", 1, 1, f), 1u);
  EXPECT_EQ(vktFileFlush(f), 0);
  EXPECT_EQ(ErrorGet(VKT_MODULE_FILE), 0);
  EXPECT_EQ(vktFileClose(f), 0);
}

TEST_F(FileTest, FailedSizeQueriesGiveMinusOneAndDeviceError) {
  ASSERT_EQ(mkfifo((ram / "pipe").c_str(), 0600), 0);
  std::string pipe = "raw://" + (ram / "pipe").string();
  EXPECT_FALSE(vktFileCheckExists("pipe"));  // asked without opening: no blocking on the pipe
  // Opening a pipe for both reading and writing does not wait for a partner on Linux; opening it
  // for reading alone would.
  vktFile* f = vktFileOpen(pipe.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vktFileGetSize(f), -1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_DEVICE);
  vktFileClose(f);

  // A file system whose seek fails cannot size its file.
  MemoryFileSys::Files() = {{"broken.dat", "data"}};
  vktFileUserFileSys table = MemoryFileSys::Table();
  // Changes this copy of the table alone; a lambda without captures converts to the plain function
  // pointer the entry needs.
  table.seek = [](void*, s32, s32) -> s32 { return 1; };
  ASSERT_EQ(vktFileAddUserFileSys(&table), 0);
  EXPECT_EQ(vktFileGetFileInt("broken.dat", 4), -1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_DEVICE);
  // The result is -1 as for the broken file, so the error code is what tells a missing file from
  // one that cannot be sized.
  EXPECT_EQ(vktFileGetFileInt("missing.dat", 4), -1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NOT_FOUND);
  WriteHostFile(ram / "four.dat", "1234");
  EXPECT_EQ(vktFileGetFileInt("four.dat", 4), 4);

  // Sizes and positions past 4 GB are whole 64-bit values.
  WriteHostFile(ram / "huge.bin", "");
  fs::resize_file(ram / "huge.bin", 5ll << 30);  // sparse: no disk space used
  f = vktFileOpen("huge.bin", "rb");
  ASSERT_NE(f, nullptr);
  // 5 << 30 is 5368709120; cut to 32 bits it would read 1073741824.
  EXPECT_EQ(vktFileGetSize(f), 5ll << 30);
  ASSERT_EQ(vktFileSeek(f, -1, 2), 0);
  EXPECT_EQ(vktFileTell(f), (5ll << 30) - 1);
  vktFileClose(f);
  EXPECT_EQ(vktFileGetFileInt("huge.bin", 4), 5ll << 30);
}

TEST_F(FileTest, TemporaryDriveIsPrivateAndRemovedAtTerminate) {
  ASSERT_EQ(vktFileTempDriveCreate(), 0);
  char host[256];
  ASSERT_NE(vktFileGetFileString("tmp://", 9, host, sizeof host), nullptr);
  fs::path folder = host;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  // A link planted in the folder is not followed by a write.
  fs::create_symlink(root / "victim", folder / "planted");
  vktFile* f = vktFileOpen("tmp://planted", "wb");
  EXPECT_EQ(f, nullptr);
  // The link's target does not exist, so a write that followed it would have created it.
  EXPECT_FALSE(fs::exists(root / "victim"));
  f = vktFileOpen("tmp://t.dat", "wb");
  ASSERT_NE(f, nullptr);
  vktFileWrite("t", 1, 1, f);
  vktFileClose(f);
  EXPECT_EQ(fs::status(folder / "t.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Called early so that the folder's removal can be seen; the FileInit below gives TearDown a
  // running module to end.
  FileTerminate();
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(FileInit(), 0);
}

}  // namespace

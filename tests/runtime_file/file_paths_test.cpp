#include <chrono>

#include "file_fixture.h"

namespace {

// Drains an open list until vktFileListNext returns nonzero, which is also how a normal end shows
// itself: the last call leaves VKT_FILE_ERR_NO_MORE recorded. The list stays open, so the caller
// still has to close it.
std::vector<std::string> ListAll(vktFileList* list) {
  std::vector<std::string> names;
  char name[128];
  while (vktFileListNext(list, name, sizeof name) == 0) names.push_back(name);
  return names;
}

TEST_F(FileTest, ListingMergesDrivesSortedWithoutDuplicates) {
  WriteHostFile(rom / "Levels" / "Level1.XML", "1");
  WriteHostFile(rom / "Levels" / "b.txt", "b");
  WriteHostFile(ram / "levels" / "b.txt", "b");
  WriteHostFile(ram / "levels" / "c.txt", "c");
  // "levels/c.txt" also exists in ram, so it tests the merge with a user file system.
  // "levels/z/deep.txt" lies one level further down and may only show up as its folder, "z".
  MemoryFileSys::Files() = {{"levels/a.dat", "a"}, {"levels/c.txt", "c"}, {"levels/z/deep.txt", "z"}};
  vktFileUserFileSys table = MemoryFileSys::Table();
  ASSERT_EQ(vktFileAddUserFileSys(&table), 0);

  vktFileList* list = vktFileListDirectory("levels");
  ASSERT_NE(list, nullptr);
  // Seven sources give five names: b.txt is in rom and ram, c.txt in ram and the user file system,
  // and each is listed once. Level1.XML comes back folded to lower case, which also settles its
  // place in the order.
  EXPECT_EQ(ListAll(list), (std::vector<std::string>{"a.dat", "b.txt", "c.txt", "level1.xml", "z"}));
  std::string text;
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NO_MORE);
  EXPECT_EQ(vktFileListClose(list), 0);
  // A closed handle has to be recognised as stale instead of being followed, so the second close
  // returns 1 and records a parameter error.
  EXPECT_EQ(vktFileListClose(list), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_PARAM);
  EXPECT_NE(text.find("Invalid vktFileList handle"), std::string::npos);

  // With a prefix only that drive and the user file systems are listed.
  list = vktFileListDirectory("ram://levels");
  ASSERT_NE(list, nullptr);
  // level1.xml is on the data drive alone, so naming the ram drive drops it from the result.
  EXPECT_EQ(ListAll(list), (std::vector<std::string>{"b.txt", "c.txt"}));
  vktFileListClose(list);

  EXPECT_EQ(vktFileListDirectory("nowhere"), nullptr);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NOT_FOUND);
}

TEST_F(FileTest, DriveListingAndListHandleLimit) {
  vktFileList* lists[4];
  // A null path asks for the drives themselves instead of the contents of a folder.
  lists[0] = vktFileListDirectory(nullptr);
  ASSERT_NE(lists[0], nullptr);
  std::vector<std::string> drives = ListAll(lists[0]);
  EXPECT_NE(std::find(drives.begin(), drives.end(), "rom://"), drives.end());
  EXPECT_NE(std::find(drives.begin(), drives.end(), "ram://"), drives.end());
  // The raw prefix works in paths but is kept out of the drive list.
  EXPECT_EQ(std::find(drives.begin(), drives.end(), "raw://"), drives.end());
  // lists[0] was read to its end but not closed, so it still holds one of the four handles. Three
  // more opens use up the rest, and the next one has to fail with VKT_FILE_ERR_TOO_MANY.
  for (int i = 1; i < 4; ++i) ASSERT_NE(lists[i] = vktFileListDirectory(nullptr), nullptr);
  std::string text;
  EXPECT_EQ(vktFileListDirectory(nullptr), nullptr);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_TOO_MANY);
  EXPECT_NE(text.find("Too many open directory list handles"), std::string::npos);
  for (vktFileList* l : lists) vktFileListClose(l);
}

TEST_F(FileTest, FoldersAndDelete) {
  std::string text;
  // A new folder named without a prefix is made on the ram drive.
  EXPECT_EQ(vktFileMakeDirectory("maps"), 0);
  EXPECT_TRUE(fs::is_directory(ram / "maps"));
  EXPECT_EQ(vktFileMakeDirectory("maps"), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_EXISTS);
  EXPECT_NE(text.find("Directory already exists"), std::string::npos) << text;
  // Only the last path element is created. The parent "none" does not exist, so the call fails
  // instead of making both levels.
  EXPECT_EQ(vktFileMakeDirectory("ram://none/maps"), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_NOT_FOUND);
  WriteHostFile(ram / "maps" / "m1", "m");
  // A folder must be empty before it can be deleted, so m1 has to go first.
  EXPECT_EQ(vktFileDeleteDirectory("maps"), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NOT_EMPTY);
  EXPECT_EQ(vktFileDelete("maps/m1"), 0);
  EXPECT_EQ(vktFileDeleteDirectory("maps"), 0);
  EXPECT_FALSE(fs::exists(ram / "maps"));

  WriteHostFile(rom / "data.bin", "d");
  // Deleting on the data drive fails, and the host file must still be there afterwards: the return
  // value alone would not prove that.
  EXPECT_EQ(vktFileDelete("rom://data.bin"), 1);
  EXPECT_TRUE(fs::exists(rom / "data.bin"));
  // The name is taken by a file, and on rom at that, yet it still blocks a new folder. The check
  // for an existing name covers files as well as folders and looks beyond the drive that would be
  // written.
  EXPECT_EQ(vktFileMakeDirectory("data.bin"), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_EXISTS);
}

TEST_F(FileTest, Rename) {
  WriteHostFile(rom / "old.dat", "o");
  WriteHostFile(ram / "a.dat", "a");
  WriteHostFile(ram / "b.dat", "b");
  std::string text;
  // Renaming a file to itself succeeds. This case has to be settled before the test for an
  // existing target, which would otherwise report VKT_FILE_ERR_EXISTS.
  EXPECT_EQ(vktFileRename("a.dat", "a.dat"), 0);
  EXPECT_EQ(vktFileRename("a.dat", "b.dat"), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_EXISTS);
  // old.dat is found on rom while a new name without a prefix belongs to ram, so this would be a
  // move between drives and is refused.
  EXPECT_EQ(vktFileRename("old.dat", "new.dat"), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_ACCESS);
  EXPECT_NE(text.find("Cannot rename across drives"), std::string::npos);
  EXPECT_EQ(vktFileRename("a.dat", "c.dat"), 0);
  EXPECT_EQ(ReadHostFile(ram / "c.dat"), "a");
  EXPECT_EQ(vktFileRename("missing.dat", "d.dat"), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NOT_FOUND);
}

TEST_F(FileTest, TruncateTimesAndProperties) {
  WriteHostFile(ram / "t.dat", "0123456789");
  EXPECT_EQ(vktFileTruncate("t.dat", 4), 0);
  EXPECT_EQ(ReadHostFile(ram / "t.dat"), "0123");
  // The host clock for files may count from another epoch than the system clock, hence the
  // conversion. 86400 seconds after the system epoch must read back as 86400000, since the module
  // answers in milliseconds.
  fs::last_write_time(ram / "t.dat",
                      std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{86400}}));
  EXPECT_EQ(vktFileGetLastWriteTime("t.dat"), 86400000);
  EXPECT_EQ(vktFileGetFileInt("t.dat", 5), 86400000);
  EXPECT_EQ(vktFileGetLastWriteTime("none.dat"), -1);
  // The second argument selects the property: 0 asks for a file, 1 for a folder, 5 for the same
  // write time as above. An unknown selector such as 7 gives -1 and a parameter error.
  EXPECT_EQ(vktFileGetFileInt("t.dat", 0), 1);
  EXPECT_EQ(vktFileGetFileInt("t.dat", 1), 0);
  EXPECT_EQ(vktFileGetFileInt("ram://", 1), 1);
  EXPECT_EQ(vktFileGetFileInt("t.dat", 3), 1);
  EXPECT_EQ(vktFileGetFileInt("t.dat", 7), -1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_PARAM);
  EXPECT_GT(vktFileGetFileInt("ram://", 8), 0);
  char buffer[256];
  // String properties have their own numbering. Selector 7 is refused by the integer call above
  // but here yields the drive prefix, and 9 yields the full host path.
  ASSERT_NE(vktFileGetFileString("t.dat", 7, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "ram://");
  ASSERT_NE(vktFileGetFileString("t.dat", 9, buffer, sizeof buffer), nullptr);
  EXPECT_EQ(fs::path(buffer), ram / "t.dat");
  EXPECT_EQ(vktFileGetInt(1), 1);
  EXPECT_GT(vktFileGetInt(2), 0);
  // Value 1 can be read through vktFileGetInt but not set, even to the value it already has.
  EXPECT_EQ(vktFileSetInt(1, 1), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_PARAM);
}

TEST_F(FileTest, UserFileSystems) {
  MemoryFileSys::Files() = {{"only/user.dat", "user data"}};
  vktFileUserFileSys table = MemoryFileSys::Table();
  // A table with a single empty callback slot is refused as a whole, so later calls need not test
  // each slot.
  vktFileUserFileSys missingSlot = table;
  missingSlot.endOrError = nullptr;
  EXPECT_EQ(vktFileAddUserFileSys(&missingSlot), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_PARAM);
  ASSERT_EQ(vktFileAddUserFileSys(&table), 0);

  EXPECT_EQ(vktFileGetFileInt("only/user.dat", 2), 1);
  EXPECT_EQ(vktFileGetFileInt("only/user.dat", 3), 0);
  char kind[16];
  ASSERT_NE(vktFileGetFileString("only/user.dat", 7, kind, sizeof kind), nullptr);
  EXPECT_STREQ(kind, "user");
  // No entry is stored for "only" itself: the folder exists because a file path runs through it.
  EXPECT_EQ(vktFileGetFileInt("only", 1), 1);
  vktFile* f = vktFileOpen("only/user.dat", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "user data");
  // Offset 5 from the start skips "user ", and the position must read back as 5.
  EXPECT_EQ(vktFileSeek(f, 5, 0), 0);
  EXPECT_EQ(vktFileTell(f), 5);

  // With the first table these three make four registrations, which is the limit. The next attempt
  // fails with VKT_FILE_ERR_TOO_MANY, although that very table is already registered.
  for (int i = 1; i < 4; ++i) {
    vktFileUserFileSys other = table;
    other.reserved[0] = reinterpret_cast<void*>(static_cast<intptr_t>(i));
    ASSERT_EQ(vktFileAddUserFileSys(&other), 0);
  }
  EXPECT_EQ(vktFileAddUserFileSys(&table), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_TOO_MANY);
  // Removal compares the reserved slots too: changing reserved[4] alone is enough to make the
  // table unknown.
  vktFileUserFileSys differs = table;
  differs.reserved[4] = &differs;
  std::string text;
  EXPECT_EQ(vktFileRemoveUserFileSys(&differs), 1);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_NOT_FOUND);
  EXPECT_NE(text.find("User callback not found for removal."), std::string::npos);

  // At the end of the run user file systems are dropped; a file left open on one reports it.
  vktFileRunEnd();
  char byte;
  // The handle outlives its file system. A read must come back with 0 items and an error, and must
  // not call into the dropped table.
  EXPECT_EQ(vktFileRead(&byte, 1, 1, f), 0u);
  EXPECT_EQ(LastError(&text), VKT_FILE_ERR_GENERIC);
  EXPECT_NE(text.find("File system function invoked on deleted file system"), std::string::npos);
  vktFileClose(f);
  EXPECT_FALSE(vktFileCheckExists("only/user.dat"));
  MemoryFileSys::CloseLeftOpen();
}

TEST_F(FileTest, ExtraDrives) {
  fs::create_directories(root / "extra");
  WriteHostFile(root / "extra" / "e.txt", "e");
  const vktVFSExtension* vfs = vktVFSExtensionGet();
  ASSERT_EQ(vfs->entryCount, 4);
  // The entries are untyped pointers, so nothing checks these casts: slot 2 must take a host
  // folder and a prefix, slot 3 a prefix alone.
  auto add = reinterpret_cast<s32 (*)(const char*, const char*)>(const_cast<void*>(vfs->entries[2]));
  auto remove = reinterpret_cast<s32 (*)(const char*)>(const_cast<void*>(vfs->entries[3]));
  // A drive whose host folder is missing is not added, and its prefix stays unknown afterwards.
  EXPECT_EQ(add((root / "missing").c_str(), "gone://"), 1);
  EXPECT_EQ(vktFileCheckExists("gone://x"), 0);
  // The data and work drives cannot be taken over by an extra drive.
  EXPECT_EQ(add((root / "extra").c_str(), "ROM://"), 1);
  EXPECT_EQ(add((root / "extra").c_str(), "ram://"), 1);
  ASSERT_EQ(add((root / "extra").c_str(), "ext://"), 0);
  EXPECT_TRUE(vktFileCheckExists("ext://e.txt"));
  EXPECT_FALSE(vktFileCheckExists("e.txt"));  // extra drives answer only their own prefix
  vktFile* f = vktFileOpen("ext://new.txt", "wb");
  ASSERT_NE(f, nullptr);
  vktFileClose(f);
  EXPECT_TRUE(fs::exists(root / "extra" / "new.txt"));
  EXPECT_EQ(remove("ext://"), 0);
  EXPECT_FALSE(vktFileCheckExists("ext://e.txt"));
}

}  // namespace

namespace {

// Raw paths reach the raw drive without a search, so every question about what
// is there has to be asked of the host itself.
TEST_F(FileTest, RawPathsAnswerWhatTheHostHas) {
  WriteHostFile(ram / "raw" / "there.bin", "12345");
  fs::create_directories(ram / "raw" / "folder");
  const std::string there = "raw://" + (ram / "raw" / "there.bin").string();
  const std::string folder = "raw://" + (ram / "raw" / "folder").string();
  const std::string missing = "raw://" + (ram / "raw" / "no" / "such" / "file").string();
  const std::string longMissing = "raw://" + (ram / std::string(242 - ram.string().size(), 'x')).string();
  ASSERT_EQ(longMissing.size(), 249u);

  // The paths are held by reference, so the strings above must outlive the table.
  struct Case {
    const std::string& path;
    vktBool exists;
    s64 isFile, isDirectory, size;
  } cases[] = {
      {there, 1, 1, 0, 5},
      {folder, 0, 0, 1, -1},
      {missing, 0, 0, 0, -1},
      {longMissing, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(vktFileCheckExists(c.path.c_str()), c.exists);
    EXPECT_EQ(LastError(), 0) << "an existence question records nothing";
    EXPECT_EQ(vktFileGetFileInt(c.path.c_str(), 0), c.isFile);
    EXPECT_EQ(vktFileGetFileInt(c.path.c_str(), 1), c.isDirectory);
    EXPECT_EQ(vktFileGetFileInt(c.path.c_str(), 2), 0) << "raw is no user file system";
    // Throws away whatever is recorded so far, so that the next check sees only the error of the
    // size query.
    LastError();
    EXPECT_EQ(vktFileGetFileInt(c.path.c_str(), 4), c.size);
    EXPECT_EQ(LastError(), c.size < 0 ? VKT_FILE_ERR_NOT_FOUND : 0);
    // Properties 3 and 4 are answered for files only: a folder gets -1 and VKT_FILE_ERR_NOT_FOUND
    // just like a missing path.
    EXPECT_EQ(vktFileGetFileInt(c.path.c_str(), 3), c.exists ? 1 : -1);
    EXPECT_EQ(LastError(), c.exists ? 0 : VKT_FILE_ERR_NOT_FOUND);
    // The write time and the host path are answered for folders as well, unlike
    // vktFileCheckExists, which says 0 for a folder.
    bool anything = c.exists || c.isDirectory;
    EXPECT_EQ(vktFileGetLastWriteTime(c.path.c_str()) > 0, anything);
    LastError();
    char host[256];
    EXPECT_EQ(vktFileGetFileString(c.path.c_str(), 9, host, sizeof host) != nullptr, anything);
    EXPECT_EQ(LastError(), anything ? 0 : VKT_FILE_ERR_NOT_FOUND);
  }

  // With the answers right, a folder and a rename can be made on raw.
  const std::string made = "raw://" + (ram / "raw" / "made").string();
  EXPECT_EQ(vktFileMakeDirectory(made.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(ram / "raw" / "made"));
  const std::string renamed = "raw://" + (ram / "raw" / "renamed.bin").string();
  EXPECT_EQ(vktFileRename(there.c_str(), renamed.c_str()), 0);
  EXPECT_EQ(ReadHostFile(ram / "raw" / "renamed.bin"), "12345");
  EXPECT_EQ(vktFileCheckExists(there.c_str()), 0);
  // The earlier rename freed the name in "there", so the target is no obstacle and the error can
  // only come from the missing source.
  EXPECT_EQ(vktFileRename(missing.c_str(), there.c_str()), 1);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NOT_FOUND);

  vktFileList* list = vktFileListDirectory(missing.c_str());
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(LastError(), VKT_FILE_ERR_NOT_FOUND);
}

}  // namespace

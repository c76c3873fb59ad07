/*
 * These tests store, read and delete the single record that secure storage keeps in appdata.q3d on
 * the ram drive, and compare its bytes with a layout of a four-byte checksum followed by the data.
 * They damage the file, ask for wrong sizes and end a process in the middle of a store to see
 * which errors and which contents result.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "core/securestorage/secure_storage.h"
#include "file_fixture.h"

namespace {

struct SecureStorageTest : FileTest {
  s32 LastStoreError() { return ErrorGet(VKT_MODULE_SECURESTORAGE); }
};

TEST_F(SecureStorageTest, RecordBytesAndReadBack) {
  ASSERT_EQ(vktSecureStoragePut("abc", 3), 0);
  // The Adler-32 sums for "abc" are 1+97+98+99 = 0x127 and 98+196+295 = 0x24D, stored low byte
  // first. The literal is split because "\x02abc" would be read as one long hex escape.
  EXPECT_EQ(ReadHostFile(ram / "appdata.q3d"), std::string("\x27\x01\x4D\x02" "abc", 7));
  EXPECT_EQ(fs::status(ram / "appdata.q3d").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  char buffer[8] = {};
  EXPECT_EQ(vktSecureStorageGet(buffer, 3), 0);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The four checksum bytes count towards the size: asking for 2 means 6 bytes against a record of
  // 7. Asking for 4 means 8, more than the file holds, and is reported as corrupt.
  EXPECT_EQ(vktSecureStorageGet(buffer, 2), 1);
  EXPECT_EQ(LastStoreError(), VKT_SECURESTORAGE_ERR_INSUFF);
  EXPECT_NE(std::string(ErrorGetString(VKT_MODULE_SECURESTORAGE)).find("Size 6 is insufficient for data record size 7"),
            std::string::npos);
  EXPECT_EQ(vktSecureStorageGet(buffer, 4), 1);
  EXPECT_EQ(LastStoreError(), VKT_SECURESTORAGE_ERR_CORRUPT);

  std::string bytes = ReadHostFile(ram / "appdata.q3d");
  // Byte 5 is the 'b' after the checksum, so one flipped bit there must break the match.
  bytes[5] ^= 0x01;
  WriteHostFile(ram / "appdata.q3d", bytes);
  EXPECT_EQ(vktSecureStorageGet(buffer, 3), 1);
  EXPECT_EQ(LastStoreError(), VKT_SECURESTORAGE_ERR_CORRUPT);
}

TEST_F(SecureStorageTest, DeleteSizesAndChecksum) {
  // Storing null with size 0 deletes the record, and succeeds even when there is none.
  EXPECT_EQ(vktSecureStoragePut(nullptr, 0), 0);
  char buffer[4];
  EXPECT_EQ(vktSecureStorageGet(buffer, 4), 1);
  EXPECT_EQ(LastStoreError(), VKT_SECURESTORAGE_ERR_NOT_FOUND);
  std::string big(65535, 'q');
  big[100] = 'x';
  EXPECT_EQ(vktSecureStoragePut(big.data(), 65536), 1);
  EXPECT_EQ(LastStoreError(), VKT_SECURESTORAGE_ERR_PARAM);
  ASSERT_EQ(vktSecureStoragePut(big.data(), 65535), 0);
  EXPECT_EQ(fs::file_size(ram / "appdata.q3d"), 65539u);
  std::string back(65535, '\0');
  EXPECT_EQ(vktSecureStorageGet(back.data(), 65535), 0);
  EXPECT_EQ(back, big);
  EXPECT_EQ(vktSecureStoragePut(nullptr, 0), 0);
  EXPECT_FALSE(fs::exists(ram / "appdata.q3d"));
  EXPECT_EQ(vktSecureStorageAdler32("", 0), 1u);
  EXPECT_EQ(vktSecureStorageAdler32("Wikipedia", 9), 0x11E60398u);
  // The sums are reduced often enough that long runs of 0xFF never overflow.
  std::string ff(100000, '\xff');
  // The reference reduces both sums after every byte, so it cannot overflow.
  u32 a = 1, b = 0;
  for (unsigned char c : ff) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(vktSecureStorageAdler32(ff.data(), ff.size()), b << 16 | a);
}

TEST_F(SecureStorageTest, CrashBeforeReplaceKeepsThePreviousRecord) {
  ASSERT_EQ(vktSecureStoragePut("old", 3), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The hook runs once the new data is ready but before it replaces the record. Exit status 0
    // proves it was reached. _exit skips destructors and the fixture's cleanup, which would
    // otherwise run in the child on the parent's folders.
    SecureStorageSetBeforeReplaceHook([] { _exit(0); });
    vktSecureStoragePut("new!", 4);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  char buffer[4] = {};
  EXPECT_EQ(vktSecureStorageGet(buffer, 3), 0);
  EXPECT_EQ(std::string(buffer, 3), "old");
  // The next store replaces both the record and the interrupted leftover.
  ASSERT_EQ(vktSecureStoragePut("new!", 4), 0);
  EXPECT_EQ(vktSecureStorageGet(buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "new!");
}

}  // namespace

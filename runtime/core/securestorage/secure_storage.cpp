// The data-store record file. A new record is written beside the old one,
// synced, and then renamed over it, so a crash or a full disk mid-write
// leaves the previous record readable.
#include "core/securestorage/secure_storage.h"

#include <cstring>

#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"
#include "platform/files.h"

namespace pf = vkt::platform;

namespace {

constexpr const char* kRecordName = "appdata.q3d";
constexpr s32 kHostPathSize = 256;
void (*g_beforeReplace)() = nullptr;

void Fail(s32 code, const char* detail = nullptr) { ErrorReport(VKT_MODULE_SECURESTORAGE, code, 1, detail); }

// Lowest byte first whatever the host's byte order, so a record file reads the same on any
// machine: 0x11223344 becomes 44 33 22 11.
void StoreLittleEndian(u8* out, u32 value) {
  for (s32 i = 0; i < 4; ++i) out[i] = static_cast<u8>(value >> (8 * i));
}

// Each byte is widened to u32 before its shift; as a plain int, a top byte of 0x80 or more would
// be shifted into the sign bit.
u32 LoadLittleEndian(const u8* in) {
  return static_cast<u32>(in[0]) | static_cast<u32>(in[1]) << 8 | static_cast<u32>(in[2]) << 16 |
         static_cast<u32>(in[3]) << 24;
}

// Writes the whole record to a new private file beside the target, syncs it and
// renames it over the target. False when any step fails; the old record stays.
bool ReplaceRecord(const char* target, const u8* bytes, size_t size) {
  // A target of at most 255 characters plus ".new" and the terminator needs 260 bytes, which the 8
  // extra cover.
  char temporary[kHostPathSize + 8];
  vktSnprintf(temporary, sizeof temporary, "%s.new", target);
  // This must come before the open below, because an exclusive create fails while the name still
  // exists.
  pf::FileUnlink(temporary);  // a leftover of an interrupted write
  int fd = pf::FileOpen(temporary, pf::FILE_OPEN_WRITE | pf::FILE_OPEN_CREATE | pf::FILE_OPEN_EXCLUSIVE |
                                       pf::FILE_OPEN_PRIVATE | pf::FILE_OPEN_NOFOLLOW);
  if (fd < 0) {
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "File open error.");
    return false;
  }
  // A short write counts as a failure, and the sync must succeed before the rename, or the new
  // name could point at data that never reached the disk.
  bool ok = pf::FileWrite(fd, bytes, size) == static_cast<int64_t>(size) && pf::FileSync(fd);
  // FileClose stands first in the expression so that the descriptor is closed even when the write
  // or sync failed.
  ok = pf::FileClose(fd) && ok;
  if (ok && g_beforeReplace) g_beforeReplace();
  ok = ok && pf::FileRename(temporary, target);
  if (!ok) {
    pf::FileUnlink(temporary);
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "Write to file error.");
    return false;
  }
  // The rename changes the folder, so the folder is synced too. Its result is not checked: the new
  // record is already in place by then.
  char folder[kHostPathSize];
  vktStrLCpy(folder, target, sizeof folder);
  char* slash = std::strrchr(folder, '/');
  if (slash) {
    *slash = '\0';
    // For a target such as "/appdata.q3d" the cut leaves an empty string, which stands for the
    // root folder.
    pf::DirSync(folder[0] ? folder : "/");
  } else {
    pf::DirSync(".");
  }
  return true;
}

}  // namespace

// The sums are reduced once per block, not per byte: 5550 bytes of 255 added to already reduced
// sums still fit b in 32 bits. A single byte 97 gives a = 98 and b = 98, so the result is
// 0x00620062.
u32 vktSecureStorageAdler32(const void* data, size_t size) {
  const u8* p = static_cast<const u8*>(data);
  u32 a = 1;
  u32 b = 0;
  while (size > 0) {
    size_t block = size < 5550 ? size : 5550;
    size -= block;
    while (block--) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

s32 vktSecureStoragePut(const void* data, s32 size) {
  // Deleting a record that does not exist counts as success. The suppression ends with the inner
  // block, so Fail reports outside it.
  if (!data) {
    bool exists;
    s32 failed = 0;
    {
      ErrorSuppressScope quiet;
      exists = vktFileCheckExists(kRecordName);
      if (exists) failed = vktFileDelete(kRecordName);
    }
    if (failed) {
      Fail(VKT_SECURESTORAGE_ERR_DEVICE);
      return 1;
    }
    return 0;
  }
  // A size of 65536 has no low bits left and is refused like 0.
  u32 n = static_cast<u32>(size) & 0xFFFF;
  if (n == 0) {
    Fail(VKT_SECURESTORAGE_ERR_PARAM);
    return 1;
  }
  char target[kHostPathSize];
  s32 noPath;
  {
    ErrorSuppressScope quiet;
    noPath = vktFileGetHostPath(target, kRecordName, 20, sizeof target, VKT_MODULE_SECURESTORAGE);
  }
  if (noPath) {
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "File open error.");
    return 1;
  }
  // The record is the 4 checksum bytes followed by the n data bytes, built in one buffer so that
  // it goes out in a single write.
  u8* record = static_cast<u8*>(vktMallocOS(n + 4));
  if (!record) {
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "Write to file error.");
    return 1;
  }
  StoreLittleEndian(record, vktSecureStorageAdler32(data, n));
  std::memcpy(record + 4, data, n);
  bool ok = ReplaceRecord(target, record, n + 4);
  vktFreeOS(record);
  return ok ? 0 : 1;
}

// The caller must ask for exactly the length that was stored. The buffer is written only after all
// checks pass, so a failed call leaves it as it was.
s32 vktSecureStorageGet(void* buffer, s32 size) {
  u32 n = static_cast<u32>(size) & 0xFFFF;
  if (!buffer || n == 0) {
    Fail(VKT_SECURESTORAGE_ERR_PARAM);
    return 1;
  }
  bool exists;
  s64 stored;
  {
    ErrorSuppressScope quiet;
    exists = vktFileCheckExists(kRecordName);
    stored = exists ? vktFileGetFileInt(kRecordName, 4) : -1;
  }
  if (!exists) {
    Fail(VKT_SECURESTORAGE_ERR_NOT_FOUND);
    return 1;
  }
  s64 wanted = static_cast<s64>(n) + 4;
  // A request for 10 bytes wants 14 with the checksum; a stored file of 20 is reported as
  // insufficient. The opposite case, a file shorter than wanted, is read and then reported as
  // corrupt below.
  if (wanted < stored) {
    ErrorSetDetail("Size %d is insufficient for data record size %d", static_cast<s32>(wanted),
                   static_cast<s32>(stored));
    ErrorSet(VKT_MODULE_SECURESTORAGE, VKT_SECURESTORAGE_ERR_INSUFF, 1);
    return 1;
  }
  u8* record = static_cast<u8*>(vktMallocOS(static_cast<size_t>(wanted)));
  if (!record) {
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "Read from file error.");
    return 1;
  }
  std::memset(record, 0, static_cast<size_t>(wanted));
  vktFile* file;
  size_t got = 0;
  {
    ErrorSuppressScope quiet;
    file = vktFileOpen(kRecordName, "rb");
    if (file) {
      got = vktFileRead(record, 1, static_cast<size_t>(wanted), file);
      vktFileClose(file);
    }
  }
  // From here on failures set the result instead of returning, so that the record buffer is freed
  // on each path.
  s32 result = 0;
  if (!file) {
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "File open error.");
    result = 1;
  } else if (static_cast<s64>(got) != stored) {
    Fail(VKT_SECURESTORAGE_ERR_DEVICE, "Read from file error.");
    result = 1;
  } else if (stored != wanted || LoadLittleEndian(record) != vktSecureStorageAdler32(record + 4, n)) {
    // A record of another length can never be the data asked for.
    Fail(VKT_SECURESTORAGE_ERR_CORRUPT);
    result = 1;
  } else {
    std::memcpy(buffer, record + 4, n);
  }
  vktFreeOS(record);
  return result;
}

s32 SecureStorageInit() { return 0; }
void SecureStorageTerminate() {}

void SecureStorageSetBeforeReplaceHook(void (*hook)()) { g_beforeReplace = hook; }

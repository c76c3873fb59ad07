// Open files: the record pool, the shared 512-byte cache and the open, read,
// write and seek family of the API.
#include <cstdint>
#include <cstring>

#include "core/file/file_internal.h"
#include "core/text/text.h"

namespace {

// The largest transfer one call accepts; size * count beyond it would overflow.
constexpr size_t kFileMaxTransfer = size_t{1} << 62;

// The handle is a small number carried in a pointer type and must never be dereferenced;
// FileRecordOf turns it back into a record.
vktFile* HandleOf(s32 value) { return reinterpret_cast<vktFile*>(static_cast<intptr_t>(value)); }

// A thread inside an internal call gets the reserved record first, so such an open can succeed
// even with the pool full. reservedTaken is not cleared on close, so later internal opens use the
// pool.
vktFileRecord* RecordTake(s32* handle) {
  ThreadRecord* thread = ThreadRecordGet();
  if (thread && thread->internalCalls > 0 && !g_file.reservedTaken) {
    g_file.reservedTaken = true;
    g_file.reserved = vktFileRecord{};
    g_file.reserved.inUse = 1;
    g_file.reserved.flags = FILE_FLAG_RESERVED;
    g_file.reserved.pushBack = -1;
    *handle = kFileReservedHandle;
    return &g_file.reserved;
  }
  for (s32 i = 0; i < kFilePoolSize; ++i) {
    s32 slot = static_cast<s32>((g_file.poolCounter + static_cast<u32>(i)) % kFilePoolSize);
    vktFileRecord& record = g_file.pool[slot];
    if (record.inUse) continue;
    ++g_file.poolCounter;
    record = vktFileRecord{};
    record.inUse = 1;
    // -1 means no byte is pushed back. The zero left by the reset would be read as a pushed-back
    // NUL byte.
    record.pushBack = -1;
    *handle = kFileHandleBase + slot;
    return &record;
  }
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_TOO_MANY, 2, "Out of vktFile handles");
  return nullptr;
}

void RecordFree(vktFileRecord* record) {
  if (record->flags & FILE_FLAG_RESERVED) {
    record->inUse = 0;  // keeps its contents; it serves one open per run
    return;
  }
  *record = vktFileRecord{};
}

// Failures and missing operations all come back as 0 bytes, so callers only compare counts.
s64 DriveRead(vktFileRecord* f, void* buffer, s64 n) {
  if (!FileDriveUsable(f->drive) || !f->drive->ops->read) return 0;
  s64 got = f->drive->ops->read(f->drive, buffer, n, f->osHandle);
  return got < 0 ? 0 : got;
}

s64 DriveWrite(vktFileRecord* f, const void* data, s64 n) {
  if (!FileDriveUsable(f->drive) || !f->drive->ops->write || f->drive->readOnly) return 0;
  s64 put = f->drive->ops->write(f->drive, data, n, f->osHandle);
  return put < 0 ? 0 : put;
}

s64 DriveSeek(vktFileRecord* f, s64 offset, s32 origin) {
  if (!FileDriveUsable(f->drive) || !f->drive->ops->seek) return -1;
  return f->drive->ops->seek(f->drive, f->osHandle, offset, origin);
}

// True while the cached block belongs to this file and has bytes past the read position. The
// end-of-file checks use it, since the drive may be at its end before the caller is.
bool CacheHoldsUnread(vktFileRecord* f) {
  const vktFileCache& c = g_file.cache;
  return c.file == f && c.position < c.filled;
}

// Begins an empty block at the drive's current position. One cache serves all files, so the
// previous owner must have been released first. From here, position is the caller's place in the
// block, filled its valid bytes, and base how far the drive has moved past the block's start.
void CacheStart(vktFileRecord* f) {
  vktFileCache& c = g_file.cache;
  c.file = f;
  c.position = c.filled = c.base = 0;
  c.dirty = false;
}

s64 CacheRead(u8* buffer, s64 n, vktFileRecord* f) {
  vktFileCache& c = g_file.cache;
  s64 got = 0;
  if (c.file == f) {
    s64 available = c.filled - c.position;
    s64 take = available < n ? available : n;
    if (take > 0) {
      std::memcpy(buffer, c.data + c.position, static_cast<size_t>(take));
      c.position += static_cast<s32>(take);
      got = take;
    }
    if (got == n) return n;
    // What was cached is used up, so the block is released, which also writes it back if dirty.
    // With 10 cached bytes and a request for 100, 90 remain to be fetched.
    vktFileCacheRelease();
  } else if (c.file) {
    vktFileCacheRelease();
  }
  s64 rest = n - got;
  // A remainder of 512 bytes or more would gain nothing from the cache, and direct files must
  // bypass it.
  if (rest >= kFileCacheSize || (f->flags & FILE_FLAG_DIRECT)) {
    got += DriveRead(f, buffer + got, rest);
  } else {
    CacheStart(f);
    c.filled = static_cast<s32>(DriveRead(f, c.data, kFileCacheSize));
    // The drive now stands at the end of the block it has just read, so base equals filled.
    c.base = c.filled;
    s64 take = c.filled < rest ? c.filled : rest;
    std::memcpy(buffer + got, c.data, static_cast<size_t>(take));
    c.position = static_cast<s32>(take);
    got += take;
  }
  if (got < n) f->flags |= FILE_FLAG_EOF;
  return got;
}

s64 CacheWrite(const u8* data, s64 n, vktFileRecord* f) {
  // Set for cached and direct writes alike, so that the next flush also reaches the drive's own
  // flush.
  f->written = 1;
  vktFileCache& c = g_file.cache;
  // Appending files write straight through: the OS puts every write at the end,
  // so a cached block written back at its old place would land there twice.
  if (n > kFileCacheSize || (f->flags & FILE_FLAG_DIRECT) || (f->modeCode & FILE_MODE_APPEND)) {
    // This file's own block must go out first, or the direct write would land at the wrong place.
    // Another file's block can stay.
    if (c.file == f) vktFileCacheRelease();
    return DriveWrite(f, data, n);
  }
  // Releases a block of another file, or this file's own when the bytes would not fit: at position
  // 500, 20 more would pass 512. A release clears the owner, so the next line then starts a fresh
  // block.
  if (c.file != f || c.position + n > kFileCacheSize) vktFileCacheRelease();
  if (c.file != f) CacheStart(f);
  std::memcpy(c.data + c.position, data, static_cast<size_t>(n));
  c.dirty = true;
  c.position += static_cast<s32>(n);
  // Writing inside a block that was read keeps its tail; only writing past the end extends it.
  // After a 512-byte fill, 4 bytes written at 10 give position 14 with filled still 512.
  if (c.filled < c.position) c.filled = c.position;
  return n;
}

s32 ReadByte(vktFileRecord* f) {
  u8 byte;
  s64 got = (f->flags & FILE_FLAG_DIRECT) ? DriveRead(f, &byte, 1) : CacheRead(&byte, 1, f);
  if (got == 1) return byte;
  f->flags |= FILE_FLAG_EOF;
  return -1;
}

// Text mode: CR LF reads as LF, a lone CR stays, a CR that ends the file reads as the end.
s32 ReadTextChar(vktFileRecord* f) {
  s32 c;
  if (f->pushBack >= 0) {
    c = f->pushBack;
    f->pushBack = -1;
  } else {
    c = ReadByte(f);
  }
  // A pushed-back CR passes through the same test, so CR CR LF reads as CR and then LF.
  if (c != '\r') return c;
  s32 next = ReadByte(f);
  if (next == '\n') return '\n';
  if (next < 0) return -1;
  // The byte after a lone CR has already been consumed, so it is kept for the next read.
  f->pushBack = next;
  return '\r';
}

void RecordEndOfFile(vktFileRecord* f) {
  if (!CacheHoldsUnread(f)) FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_EOF, 0);
}

// Reports a cached write the device refused since the last flush.
bool TakeDeferredError(vktFileRecord* f) {
  if (!f->deferredError) return false;
  FileFail(VKT_MODULE_FILE, f->deferredError, 2, "Could not write cached data to file p=%p", static_cast<void*>(f));
  // Cleared once reported, so one lost write fails one flush or close, not both.
  f->deferredError = 0;
  return true;
}

}  // namespace

s64 FileTellOf(vktFileRecord* f) {
  s64 at = DriveSeek(f, 0, 1);
  // The drive's position is corrected by the caller's place in the block. After a 512-byte fill
  // with 10 bytes consumed, the drive is at 512 and the result is 512 + 10 - 512 = 10.
  if (at >= 0 && g_file.cache.file == f) at += g_file.cache.position - g_file.cache.base;
  return at;
}

// The number is checked against the pool range 1000 to 1031, or the reserved 1032, before it is
// used as an index. A record that is not in use is refused as well.
vktFileRecord* FileRecordOf(vktFile* file, s32 errorModule) {
  intptr_t h = reinterpret_cast<intptr_t>(file);
  if (h == kFileReservedHandle && g_file.reserved.inUse) return &g_file.reserved;
  if (h >= kFileHandleBase && h < kFileHandleBase + kFilePoolSize && g_file.pool[h - kFileHandleBase].inUse)
    return &g_file.pool[h - kFileHandleBase];
  FileFail(errorModule, VKT_FILE_ERR_PARAM, 2, "Invalid vktFile descriptor %#x", static_cast<u32>(h));
  return nullptr;
}

// Hands the block back and leaves the drive where the caller believes the file to be. Code that
// reaches the drive directly for the cached file must call this first, or it works from the wrong
// position.
void vktFileCacheRelease() {
  vktFileCache& c = g_file.cache;
  vktFileRecord* f = c.file;
  if (!f) return;
  // The owner is cleared before the drive is called, so a nested release returns at once.
  c.file = nullptr;
  if (c.dirty) {
    c.dirty = false;
    // Goes back to the block's start, then writes all filled bytes. For a block read as 512 bytes
    // with position 14, it seeks -512, writes 512 and then seeks 14 - 512 = -498. With base 0 the
    // drive is already at the start.
    bool ok = c.base == 0 || DriveSeek(f, -c.base, 1) >= 0;
    if (ok && c.filled > 0) ok = DriveWrite(f, c.data, c.filled) == c.filled;
    if (ok) {
      if (c.position != c.filled) DriveSeek(f, c.position - c.filled, 1);
    } else {
      // The bytes the caller was told were written are lost: keep that for flush and close.
      f->deferredError = VKT_FILE_ERR_DATA;
    }
  } else if (c.position != c.base) {
    // A clean block only gives back what was read ahead: position 10 with base 512 seeks -502.
    DriveSeek(f, c.position - c.base, 1);
  }
  c.position = c.filled = c.base = 0;
}

void FileCacheReleaseIf(vktFileRecord* record) {
  if (g_file.cache.file == record) vktFileCacheRelease();
}

void FileFlushAll() {
  // The release comes first because it may write to a file that the loop then flushes.
  vktFileCacheRelease();
  auto flush = [](vktFileRecord& r) {
    if (!r.inUse || !r.written) return;
    if (FileDriveUsable(r.drive) && r.drive->ops->flush) r.drive->ops->flush(r.drive, r.osHandle);
    r.written = 0;
  };
  for (vktFileRecord& r : g_file.pool) flush(r);
  flush(g_file.reserved);
}

// A null drive closes the files of all drives.
void FileCloseAllOn(vktFileDrive* drive) {
  auto close = [drive](vktFileRecord& r) {
    if (!r.inUse || (drive && r.drive != drive)) return;
    FileCacheReleaseIf(&r);
    // Tests active directly rather than through FileDriveUsable, which would record an error for
    // an unmounted drive.
    if (r.drive && r.drive->active && r.drive->ops->close) r.drive->ops->close(r.drive, r.osHandle);
    RecordFree(&r);
  };
  for (vktFileRecord& r : g_file.pool) close(r);
  close(g_file.reserved);
}

void FileCloseAll() { FileCloseAllOn(nullptr); }

// ---- API ----

vktFile* vktFileOpen(const char* path, const char* mode) {
  FILE_LOCK;
  if (!g_file.initialised) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_UNAVAIL, 1);
    return nullptr;
  }
  if (!mode) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "NULL paramater");
    return nullptr;
  }
  char checked[kFileHostPathSize];
  if (!FilePathCheck(path, checked, VKT_MODULE_FILE)) return nullptr;
  s32 handle = 0;
  // From here on each failing path must free the record, or its pool slot stays taken.
  vktFileRecord* record = RecordTake(&handle);
  if (!record) return nullptr;
  bool text = true;
  bool skipUser = false;
  s32 code = vktFileModeParse(mode, &text, &skipUser);
  if (!code) {
    RecordFree(record);
    return nullptr;
  }
  if (text) record->flags |= FILE_FLAG_TEXT;
  s32 flags = 0;
  // A mode that may create the file searches with the parent flag, since the file itself need not
  // exist yet.
  if (!(code & FILE_MODE_MUST_EXIST)) flags |= FILE_FIND_PARENT;
  // Code 9 is FILE_MODE_MUST_EXIST plus FILE_MODE_READ (0x1 + 0x8), the plain read. Other modes
  // need a drive that can be written.
  if (code != 9) flags |= FILE_FIND_WRITE;
  if (skipUser) flags |= FILE_FIND_SKIP_USER;
  vktFileDrive* drive = vktFileDriveFind(path, flags, VKT_MODULE_FILE);
  if (!drive) {
    RecordFree(record);
    return nullptr;
  }
  // Files on user drives skip the shared cache, so each transfer goes straight to the drive's own
  // functions.
  if (drive->ops->user) record->flags |= FILE_FLAG_DIRECT;
  u32 hash = FilePathHash(checked);
  // Readers of one path may share it, but a clash arises as soon as either side has the write bit.
  // Paths are matched by their hash.
  auto clashes = [&](const vktFileRecord& other) {
    return &other != record && other.inUse && other.pathHash == hash &&
           ((other.modeCode & FILE_MODE_WRITE) || (code & FILE_MODE_WRITE));
  };
  bool clash = clashes(g_file.reserved);
  for (const vktFileRecord& other : g_file.pool) clash = clash || clashes(other);
  if (clash) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_ACCESS, 1, "file %s is already open", checked);
    RecordFree(record);
    return nullptr;
  }
  const char* drivePath = drive->index == kFileDriveRaw ? path : checked;
  intptr_t os = drive->ops->open ? drive->ops->open(drive, drivePath, FileHostModeText(code), code) : 0;
  if (!os) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1, "OS failure opening %s", checked);
    RecordFree(record);
    return nullptr;
  }
  // Filled in only after the drive has opened the file, so a record that failed never carries a
  // path hash or an OS handle.
  record->drive = drive;
  record->osHandle = os;
  record->pathHash = hash;
  record->modeCode = code;
  return HandleOf(handle);
}

// The record has no text flag, so bytes pass unchanged, and it is direct because the data is
// already in memory. The caller keeps ownership of the buffer.
vktFile* vktFileOpenFromMemory(void* buffer, s32 length) {
  FILE_LOCK;
  if (!buffer) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Null buffer pointer.");
    return nullptr;
  }
  s32 handle = 0;
  vktFileRecord* record = RecordTake(&handle);
  if (!record) return nullptr;
  intptr_t os = FileMemoryOpen(buffer, length);
  if (!os) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_TOO_MANY, 2, "Out of vktFile handles");
    RecordFree(record);
    return nullptr;
  }
  record->drive = &g_file.drives[kFileDriveMemory];
  record->osHandle = os;
  record->flags |= FILE_FLAG_DIRECT;
  // 28 is 0x4 + 0x8 + 0x10: truncate, read and write. The write bit is what lets vktFileWrite and
  // vktFilePutChar accept the file.
  record->modeCode = 28;
  return HandleOf(handle);
}

s32 vktFileClose(vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return 1;
  // The block is written back while the OS handle is still open. Only then is the deferred error
  // known, and it must be read before the record is cleared. A result of 1 means bytes were lost;
  // the handle is gone in either case.
  FileCacheReleaseIf(f);
  bool failed = TakeDeferredError(f);
  if (FileDriveUsable(f->drive) && f->drive->ops->close) f->drive->ops->close(f->drive, f->osHandle);
  RecordFree(f);
  return failed ? 1 : 0;
}

size_t vktFileRead(void* buffer, size_t size, size_t count, vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return 0;
  if (!buffer) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Null pointer");
    return 0;
  }
  if (!size || !count) return 0;
  if (!FileDriveUsable(f->drive)) return 0;
  // Dividing the limit avoids multiplying first, since size * count could wrap to a small number.
  // The zero check above makes the division valid.
  if (count > kFileMaxTransfer / size) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Read of %u items too large", static_cast<u32>(count));
    return 0;
  }
  s64 total = static_cast<s64>(size * count);
  u8* out = static_cast<u8*>(buffer);
  s64 got = 0;
  // Text goes one character at a time because CR LF shrinks to LF, so the drive may give up more
  // bytes than are stored.
  if (f->flags & FILE_FLAG_TEXT) {
    while (got < total) {
      s32 c = ReadTextChar(f);
      if (c < 0) break;
      out[got++] = static_cast<u8>(c);
    }
  } else if (f->flags & FILE_FLAG_DIRECT) {
    got = DriveRead(f, out, total);
  } else {
    got = CacheRead(out, total, f);
  }
  if (got < total) {
    f->flags |= FILE_FLAG_EOF;
    RecordEndOfFile(f);
  }
  // Counts whole items only: 10 bytes read with size 4 return 2, though the last 2 bytes are in
  // the buffer too.
  return static_cast<size_t>(got) / size;
}

size_t vktFileWrite(const void* buffer, size_t size, size_t count, vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return 0;
  if (!buffer) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1, "Null data buffer pointer.");
    return 0;
  }
  if (!size || !count) return 0;
  // A write ends the lookahead, so a byte kept from an earlier text read must not turn up later.
  if (f->flags & FILE_FLAG_TEXT) f->pushBack = -1;
  if (!FileDriveUsable(f->drive)) return 0;
  if (f->drive->readOnly) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_UNSUPPORTED, 1);
    return 0;
  }
  if (!(f->modeCode & FILE_MODE_WRITE)) {
    // The OS would refuse the bytes later, after this call had reported them written.
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_ACCESS, 1, "File p=%p is open for reading only", static_cast<void*>(f));
    return 0;
  }
  if (count > kFileMaxTransfer / size) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Write of %u items too large", static_cast<u32>(count));
    return 0;
  }
  s64 total = static_cast<s64>(size * count);
  // Success can mean that the bytes are only in the cache. If the drive refuses them afterwards,
  // the next flush or close of this file reports it.
  s64 put = CacheWrite(static_cast<const u8*>(buffer), total, f);
  if (put != total) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DATA, 2, "Could not write %d bytes to file p=%p", static_cast<s32>(total),
             static_cast<void*>(f));
    return 0;
  }
  return count;
}

// Bytes come back as 0 to 255, so a 0xFF byte is 255 and cannot be confused with the -1 that means
// the end.
s32 vktFileGetChar(vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f || !FileDriveUsable(f->drive)) return -1;
  s32 c = (f->flags & FILE_FLAG_TEXT) ? ReadTextChar(f) : ReadByte(f);
  if (c < 0) RecordEndOfFile(f);
  return c;
}

s32 vktFilePutChar(s32 character, vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return -1;
  if (f->flags & FILE_FLAG_TEXT) f->pushBack = -1;
  if (!FileDriveUsable(f->drive)) return -1;
  if (f->drive->readOnly || !(f->modeCode & FILE_MODE_WRITE)) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_UNSUPPORTED, 1);
    return -1;
  }
  // Only the low eight bits are written and returned: 0x141 stores 0x41.
  u8 byte = static_cast<u8>(character);
  if (CacheWrite(&byte, 1, f) != 1) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DATA, 1);
    return -1;
  }
  return byte;
}

// maxLength counts the terminator, so 5 stores at most 4 bytes. Reading stops after a newline,
// which is kept. Null means the end came before the first byte; a maxLength of 1 returns an empty
// string without reading.
char* vktFileReadString(char* buffer, s32 maxLength, vktFile* file) {
  s32 maximum = maxLength;
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return nullptr;
  if (!buffer) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Null string pointer.");
    return nullptr;
  }
  if (maximum <= 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1, "maxLen is 0");
    return nullptr;
  }
  s32 stored = 0;
  bool anyRead = maximum == 1;
  while (stored < maximum - 1) {
    s32 c;
    // A byte left over from a text read comes first, or it would be lost from the line.
    if (f->pushBack >= 0) {
      c = f->pushBack;
      f->pushBack = -1;
    } else {
      c = ReadByte(f);
    }
    if (c < 0) break;
    anyRead = true;
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored] = '\0';
  return anyRead ? buffer : nullptr;
}

s64 vktFileTell(vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return -1;
  return FileTellOf(f);
}

s32 vktFileSeek(vktFile* file, s64 offset, s32 origin) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return 1;
  if (origin < 0 || origin > 2) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
    return 1;
  }
  // Negative offsets are turned into absolute ones so that a target before the start is refused
  // before anything moves. At position 100, an offset of -30 from the current place becomes 70
  // from the start, while -130 fails.
  if (offset < 0) {
    s64 from = 0;
    if (origin != 0) {
      ErrorSuppressScope quiet;
      // Asking for the size seeks back into this function with offset 0, which skips this branch,
      // so the recursion ends there. The lock must be recursive for that.
      from = origin == 1 ? FileTellOf(f) : vktFileGetSize(file);
    }
    s64 target = from + offset;
    if (target < 0 || from < 0) {
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1, "Attempt to seek before beginning of file (%d %d %d)",
               static_cast<s32>(offset), origin, static_cast<s32>(from));
      return 1;
    }
    offset = target;
    origin = 0;
  }
  // The release puts the drive at the caller's logical position, which a relative seek with a
  // positive offset depends on.
  FileCacheReleaseIf(f);
  f->pushBack = -1;
  if (DriveSeek(f, offset, origin) < 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
    return 1;
  }
  f->flags &= ~static_cast<u32>(FILE_FLAG_EOF);
  return 0;
}

// Measures by seeking to the end, reading the position and seeking back. If the old position
// cannot be restored the result is -1, even though the size was found.
s64 vktFileGetSize(vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return -1;
  s64 size = -1;
  {
    // Errors of the single steps are held back, and one device error below stands for them all.
    ErrorSuppressScope quiet;
    s64 at = FileTellOf(f);
    if (at >= 0 && vktFileSeek(file, 0, 2) == 0) {
      size = FileTellOf(f);
      if (vktFileSeek(file, at, 0) != 0) size = -1;
    }
  }
  if (size < 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
    return -1;
  }
  return size;
}

// The flag is set by a read that comes up short, not by reaching the last byte: after reading
// exactly 3 bytes of a 3-byte binary file the answer is still 0. An invalid handle answers 1,
// which ends a read loop.
vktBool vktFileEOF(vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return 1;
  if (CacheHoldsUnread(f)) return 0;
  return (f->flags & FILE_FLAG_EOF) ? 1 : 0;
}

s32 vktFileFlush(vktFile* file) {
  FILE_LOCK;
  vktFileRecord* f = FileRecordOf(file, VKT_MODULE_FILE);
  if (!f) return 1;
  // The cached bytes must reach the drive before its flush is called, and this release is also
  // where a refused write sets the deferred error tested at the end.
  FileCacheReleaseIf(f);
  if (f->written) {
    if (FileDriveUsable(f->drive) && f->drive->ops->flush) f->drive->ops->flush(f->drive, f->osHandle);
    f->written = 0;
  }
  return TakeDeferredError(f) ? 1 : 0;
}

// Descriptors, file status, remove and rename over the runtime's file entries.
#include <cerrno>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_path.h"
#include "kvcrt/kv_std_streams.h"
#include "kvcrt/kv_stdio.h"
#include "vkt/vkt_errors.h"

namespace kvcrt {
namespace {

// Gives module code numbered descriptors over the runtime's vktFile handles. DescriptorOpen claims
// a table slot under the descriptor lock and opens the file after unlocking; read, write, lseek,
// close and fstat get back to the slot through Find, which takes no lock. The standard streams are
// served ahead of the table, and close also handles a separate number range for sockets. Most
// failures return -1 with the reason in g_errno, while remove and rename hand back the runtime's
// own result.
constexpr s32 kFlagWrite = 1;
constexpr s32 kFlagReadWrite = 2;
constexpr s32 kFlagAppend = 0x400;

constexpr s32 kFilePropertyDirectory = 1;
constexpr s32 kFilePropertySize = 4;
constexpr s32 kFilePropertyWriteTimeMs = 5;

struct Descriptor {
  s32 descriptor;  // 0: free
  s32 openFlags;
  // Set when the path would not open as a file but is a directory. file is then null, so read,
  // write and lseek fail with EBADF while fstat and close still work.
  bool directory;
  char* path;  // KvCrtMalloc copy
  vktFile* file;
};
Descriptor g_descriptors[kDescriptorCount];

struct SocketDescriptor {
  s32 socket;
  s32 descriptor;  // 0: free
};
SocketDescriptor g_sockets[kSocketCount];

// One value for all threads. Successful calls here leave it alone, so it means something only
// right after a failure.
int g_errno;

Descriptor* Find(int descriptor) {
  // The range test guards the array index. The slot must also hold the same number: a closed slot
  // holds 0, so a stale descriptor gives null.
  if (descriptor < kDescriptorFirst || descriptor >= kDescriptorFirst + kDescriptorCount) return nullptr;
  Descriptor* entry = &g_descriptors[descriptor - kDescriptorFirst];
  return entry->descriptor == descriptor ? entry : nullptr;
}

// Frees the path and clears the slot in one hold of the lock, so DescriptorOpen cannot claim it
// halfway. The file is not closed here; close does that first.
void Release(Descriptor* entry) {
  KvCrtLock(kKvCrtLockDescriptors);
  KvCrtFree(entry->path);
  *entry = {};
  KvCrtUnlock(kKvCrtLockDescriptors);
}

// The '+' counts only as the second character: "ab" gives 0x401 and "r+b" gives 2.
s32 OpenFlagsOf(const char* mode) {
  s32 flags = 0;
  if (mode[0] == 'w') flags = kFlagWrite;
  else if (mode[0] == 'a') flags = kFlagWrite | kFlagAppend;
  if (mode[0] && mode[1] == '+') flags |= kFlagReadWrite;
  return flags;
}

}  // namespace

int& Errno() { return g_errno; }

// The runtime's file error after a failed open or size query, as errno.
void SetErrnoFromFileError() {
  switch (vktFileGetError()) {
    case VKT_FILE_ERR_EXISTS: g_errno = EEXIST; break;
    case VKT_FILE_ERR_NOT_FOUND:
    case VKT_FILE_ERR_INVALID_DRIVE:
    case VKT_FILE_ERR_INVALID_PATH: g_errno = ENOENT; break;
    case VKT_FILE_ERR_ACCESS: g_errno = EACCES; break;
    default: g_errno = ENOMEM; break;
  }
}

// Opens a descriptor for path with a stream mode; the descriptor or -1.
int DescriptorOpen(const char* path, const char* mode, vktFile** fileOut) {
  char absolute[kKvPathBytes];
  KvPathMakeAbsolute(path, absolute);
  const size_t length = std::strlen(absolute);

  Descriptor* entry = nullptr;
  KvCrtLock(kKvCrtLockDescriptors);
  // Stops at the first free slot, even when the path copy fails there; that case and a full table
  // both leave entry null and end as ENOMEM.
  for (s32 i = 0; i < kDescriptorCount && !entry; ++i) {
    if (g_descriptors[i].descriptor) continue;
    char* copy = static_cast<char*>(KvCrtMalloc(length + 1));
    if (copy) {
      std::memcpy(copy, absolute, length + 1);
      // The nonzero number reserves the slot, which is why the file can be opened after the lock
      // is released.
      g_descriptors[i] = {i + kDescriptorFirst, 0, false, copy, nullptr};
      entry = &g_descriptors[i];
    }
    break;
  }
  KvCrtUnlock(kKvCrtLockDescriptors);
  if (!entry) {
    g_errno = ENOMEM;
    return -1;
  }

  entry->file = vktFileOpen(absolute, mode);
  if (!entry->file) {
    // A failed open still succeeds as a descriptor when the path is a directory.
    if (vktFileGetFileInt(absolute, kFilePropertyDirectory) == 1) {
      entry->directory = true;
    } else {
      SetErrnoFromFileError();
      Release(entry);
      return -1;
    }
  }
  entry->openFlags = OpenFlagsOf(mode);
  // For a directory this hands back null although the call succeeds.
  if (fileOut) *fileOut = entry->file;
  return entry->descriptor;
}

int open(const char* path, int flags) {
  if (!path) {
    g_errno = EINVAL;
    return -1;
  }
  const char* mode = "rb";
  const bool truncate = (flags & (O_TRUNC_ | O_CREAT_)) != 0;
  // The low two bits select the access. For O_RDWR_, append wins over truncation, and with neither
  // the mode is "r+b", which keeps the existing contents.
  switch (flags & 3) {
    case O_WRONLY_: mode = (flags & O_APPEND_) ? "ab" : "wb"; break;
    case O_RDWR_: mode = (flags & O_APPEND_) ? "a+b" : truncate ? "w+b" : "r+b"; break;
    default: break;
  }
  return DescriptorOpen(path, mode, nullptr);
}

long read(int descriptor, void* buffer, size_t n) {
  if (n == 0) return 0;
  if (descriptor == 0) return static_cast<long>(KvStdStreamRead(buffer, n));
  Descriptor* entry = Find(descriptor);
  if (!entry || !entry->file) {
    g_errno = EBADF;
    return -1;
  }
  return static_cast<long>(vktFileRead(buffer, 1, n, entry->file));
}

long write(int descriptor, const void* buffer, size_t n) {
  if (descriptor == 1 || descriptor == 2) return static_cast<long>(KvStdStreamWrite(descriptor == 2, buffer, n));
  Descriptor* entry = Find(descriptor);
  if (!entry || !entry->file) {
    g_errno = EBADF;
    return -1;
  }
  return static_cast<long>(vktFileWrite(buffer, 1, n, entry->file));
}

int close(int descriptor) {
  // The standard streams stay open; closing them just reports success.
  if (descriptor >= 0 && descriptor <= 2) return 0;
  if (descriptor >= kSocketFirst && descriptor < kSocketFirst + kSocketCount) {
    SocketDescriptor& socket = g_sockets[descriptor - kSocketFirst];
    KvCrtLock(kKvCrtLockSockets);
    const bool had = socket.descriptor == descriptor;
    // The lock covers both the close and the clearing, so two threads closing the same number
    // cannot both reach the runtime. A number that is not open counts as a failed close.
    const s32 closed = had ? vktSocketClose(socket.socket) : 1;
    if (had) socket = {};
    KvCrtUnlock(kKvCrtLockSockets);
    if (closed != 0) {
      g_errno = EBADF;
      return -1;
    }
    return 0;
  }
  Descriptor* entry = Find(descriptor);
  if (!entry) {
    g_errno = EBADF;
    return -1;
  }
  // A directory has no file to close and counts as closed. The result is taken before Release
  // wipes the entry, and the slot is given up even when the runtime's close fails.
  const bool closed = entry->directory || (entry->file && vktFileClose(entry->file) == 0);
  Release(entry);
  if (!closed) {
    g_errno = EBADF;
    return -1;
  }
  return 0;
}

long lseek(int descriptor, long offset, int origin) {
  Descriptor* entry = Find(descriptor);
  if (!entry || !entry->file) {
    g_errno = EBADF;
    return -1;
  }
  // An origin outside 0 to 2 is refused before the runtime sees it.
  if (origin < 0 || origin > 2 || vktFileSeek(entry->file, offset, origin) != 0) {
    g_errno = EINVAL;
    return -1;
  }
  return static_cast<long>(vktFileTell(entry->file));
}

int stat(const char* path, struct stat* record) {
  if (!path || !path[0] || !record) return -1;
  std::memset(record, 0, sizeof(*record));
  // Only an exact 1 means directory; other results go on to the file checks. A directory keeps the
  // st_size of 0 from the memset.
  if (vktFileGetFileInt(path, kFilePropertyDirectory) == 1) {
    record->st_mode = S_IFDIR_;
  } else {
    record->st_mode = S_IFREG_;
    if (!vktFileCheckExists(path)) {
      g_errno = ENOENT;
      return -1;
    }
    const s64 size = vktFileGetFileInt(path, kFilePropertySize);
    if (size == -1) {
      SetErrnoFromFileError();
      return -1;
    }
    record->st_size = static_cast<u32>(size);
  }
  record->st_blksize = 4096;
  // Milliseconds to whole seconds: 5999 gives 5. A result of -1 becomes 0, because the division
  // truncates toward zero.
  record->st_mtime = static_cast<u32>(vktFileGetFileInt(path, kFilePropertyWriteTimeMs) / 1000);
  record->st_uid = 1000;
  record->st_gid = 1000;
  return 0;
}

int fstat(int descriptor, struct stat* record) {
  if (descriptor >= 0 && descriptor <= 2) {
    std::memset(record, 0, sizeof(*record));
    record->st_mode = S_IFCHR_;
    return 0;
  }
  Descriptor* entry = Find(descriptor);
  if (!entry) {
    g_errno = EBADF;
    return -1;
  }
  // Answers from the path stored at open, so it describes whatever has that name now.
  return stat(entry->path, record);
}

int remove(const char* path) {
  char absolute[kKvPathBytes];
  return vktFileDelete(KvPathMakeAbsolute(path, absolute));
}

// Both absolute paths are needed at once, hence two buffers.
int rename(const char* from, const char* to) {
  char absoluteFrom[kKvPathBytes];
  char absoluteTo[kKvPathBytes];
  return vktFileRename(KvPathMakeAbsolute(from, absoluteFrom), KvPathMakeAbsolute(to, absoluteTo));
}

}  // namespace kvcrt

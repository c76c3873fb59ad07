// Drive operations over host folders, and over caller buffers (memory files).
#include <cstring>

#include "core/file/file_internal.h"
#include "core/text/text.h"
#include "platform/files.h"

namespace pf = vkt::platform;

// ---- The OS slots shared by host files and memory files ----

s32 FileOsSlotTake() {
  // The search starts at the running counter and wraps round. With the counter at 34 the first
  // slot tried is 34 % 33 = 1. The counter moves only when a slot is handed out, so a slot just
  // freed is usually not the next one used.
  for (s32 i = 0; i < kFileOsSlots; ++i) {
    s32 slot = static_cast<s32>((g_file.osSlotCounter + static_cast<u32>(i)) % kFileOsSlots);
    if (g_file.osSlots[slot].inUse) continue;
    ++g_file.osSlotCounter;
    g_file.osSlots[slot] = FileOsSlot{};
    g_file.osSlots[slot].inUse = 1;
    // The value-initialised slot holds descriptor 0, which is a real descriptor, so -1 marks "no
    // host file". A memory file keeps this -1.
    g_file.osSlots[slot].fd = -1;
    return slot;
  }
  return -1;
}

// Resets the record without closing a descriptor, so callers must close the host file first. An
// index outside the pool is ignored.
void FileOsSlotFree(s32 slot) {
  if (slot >= 0 && slot < kFileOsSlots) g_file.osSlots[slot] = FileOsSlot{};
}

// Drive handles are the slot index plus one, which leaves 0 free to mean a failed open; slot 32 is
// handle 33. A free slot gives null, so using or closing a handle after its close does nothing as
// long as the slot has not been taken again.
static FileOsSlot* SlotOf(intptr_t handle) {
  if (handle < 1 || handle > kFileOsSlots) return nullptr;
  FileOsSlot* slot = &g_file.osSlots[handle - 1];
  return slot->inUse ? slot : nullptr;
}

// ---- Host operations ----

namespace {

// The host path of a runtime path this drive answers; false otherwise.
bool HostPath(vktFileDrive* drive, const char* path, char* out) {
  if (!FileHostDriveAccepts(drive, path)) return false;
  return vktFileHostPathBuild(out, kFileHostPathSize, path, drive, VKT_MODULE_FILE);
}

// The first letter picks the base access and a '+' anywhere adds the missing direction, so "r+b"
// and "rb+" give the same flags. "w+" becomes write, create, truncate and read.
unsigned OpenFlagsOf(const char* mode) {
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return pf::FILE_OPEN_READ | (plus ? pf::FILE_OPEN_WRITE : 0u);
    case 'w': return pf::FILE_OPEN_WRITE | pf::FILE_OPEN_CREATE | pf::FILE_OPEN_TRUNCATE | (plus ? pf::FILE_OPEN_READ : 0u);
    case 'a': return pf::FILE_OPEN_WRITE | pf::FILE_OPEN_CREATE | pf::FILE_OPEN_APPEND | (plus ? pf::FILE_OPEN_READ : 0u);
    default: return pf::FILE_OPEN_READ;
  }
}

intptr_t HostOpen(vktFileDrive* drive, const char* path, const char* mode, s32) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 0;
  // The slot is taken before the OS open, so a full pool fails before a "w" mode could create or
  // truncate the file. From here on a failure must give the slot back.
  s32 slot = FileOsSlotTake();
  if (slot < 0) return 0;
  unsigned flags = OpenFlagsOf(mode);
  // The temporary folder is private: nothing in it is reached through a link.
  if (drive->index == kFileDriveTmp) flags |= pf::FILE_OPEN_NOFOLLOW | pf::FILE_OPEN_PRIVATE;
  int fd = pf::FileOpen(host, flags);
  if (fd < 0) {
    FileOsSlotFree(slot);
    return 0;
  }
  g_file.osSlots[slot].fd = fd;
  return slot + 1;
}

// Returns 0 both at the end of the file and on failure; only the failure records an error.
s64 HostRead(vktFileDrive*, void* buffer, s64 length, intptr_t handle) {
  FileOsSlot* slot = SlotOf(handle);
  if (!slot || length <= 0) return 0;
  s64 n = pf::FileRead(slot->fd, buffer, static_cast<size_t>(length));
  if (n < 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_GENERIC, 1);
    return 0;
  }
  return n;
}

s64 HostSeek(vktFileDrive*, intptr_t handle, s64 offset, s32 origin) {
  FileOsSlot* slot = SlotOf(handle);
  if (!slot) return -1;
  s64 at = pf::FileSeek(slot->fd, offset, origin);
  // A negative position with no platform error behind it is passed back without a report.
  if (at < 0 && pf::FileLastError() != pf::FileError::None) FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_GENERIC, 1);
  return at;
}

void HostClose(vktFileDrive*, intptr_t handle) {
  FileOsSlot* slot = SlotOf(handle);
  if (!slot) return;
  // The descriptor is closed while the slot still holds it; freeing the slot first would lose it.
  pf::FileClose(slot->fd);
  FileOsSlotFree(static_cast<s32>(handle - 1));
}

s64 HostWrite(vktFileDrive*, const void* data, s64 length, intptr_t handle) {
  FileOsSlot* slot = SlotOf(handle);
  if (!slot || length <= 0) return 0;
  s64 n = pf::FileWrite(slot->fd, data, static_cast<size_t>(length));
  // A failed write becomes 0 and a short one keeps its count. The callers detect both by comparing
  // the count with what they asked for.
  return n < 0 ? 0 : n;
}

s32 HostFlush(vktFileDrive*, intptr_t handle) {
  // Every byte handed to the drive is with the OS already; a flush also asks the
  // device to keep it, so a save that flushed survives a power cut.
  FileOsSlot* slot = SlotOf(handle);
  if (!slot) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
    return 1;
  }
  if (!pf::FileSync(slot->fd)) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DATA, 1);
    return 1;
  }
  return 0;
}

s32 HostDeleteFile(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 1;
  if (pf::FileUnlink(host)) return 0;
  // The platform error is read straight after the failed call, before another platform call could
  // replace it.
  switch (pf::FileLastError()) {
    case pf::FileError::NotFound: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1); break;
    case pf::FileError::Access:
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_ACCESS, 1, "Attempt to delete a read-only file");
      break;
    default: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1); break;
  }
  return 1;
}

s32 HostMakeDirectory(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 1;
  if (pf::DirMake(host)) return 0;
  switch (pf::FileLastError()) {
    case pf::FileError::NotFound:
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1, "Cannot create directory in directory that does not exist.");
      break;
    case pf::FileError::Exists: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_EXISTS, 1, "Directory already exists"); break;
    default: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1, "Unknown error from system _mkdir"); break;
  }
  return 1;
}

s32 HostDeleteDirectory(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 1;
  if (pf::DirRemove(host)) return 0;
  switch (pf::FileLastError()) {
    case pf::FileError::NotFound:
    case pf::FileError::NotDirectory: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1); break;
    case pf::FileError::NotEmpty:
    case pf::FileError::Exists: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_EMPTY, 1); break;
    default:
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1, "GetLastError returned %d", pf::FileLastErrno());
      break;
  }
  return 1;
}

bool HostDirectoryExists(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  {
    ErrorSuppressScope quiet;
    // A path this drive does not accept is simply an absent folder here, so building the path must
    // not record an error. The inner block ends the suppression before the real query.
    if (!HostPath(drive, path, host)) return false;
  }
  // Trailing separators are cut so that the query gets the bare folder name: "save//" becomes
  // "save". The n > 1 test keeps a lone "/" whole, since that is the root folder.
  s32 n = FileStrLen(host);
  while (n > 1 && (host[n - 1] == '/' || host[n - 1] == '\\')) host[--n] = '\0';
  return pf::FileIsDirectory(host);
}

bool HostFileExists(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  {
    ErrorSuppressScope quiet;
    // An empty host path names no file, so the answer is false without asking the platform.
    if (!HostPath(drive, path, host) || !host[0]) return false;
  }
  return pf::FileIsReadable(host);
}

s32 HostTruncate(vktFileDrive* drive, const char* path, s64 length) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 1;
  // Opened without the create flag, so truncating a missing file fails instead of making a new
  // one.
  int fd = pf::FileOpen(host, pf::FILE_OPEN_READ | pf::FILE_OPEN_WRITE);
  if (fd < 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
    return 1;
  }
  bool ok = pf::FileTruncateHandle(fd, length);
  // Closed before the result is looked at, so both outcomes release the descriptor.
  pf::FileClose(fd);
  if (!ok) {
    // Reported as a failure: the file does not have the length the caller asked for.
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 2, "Couldn't set length of %s", path);
    return 1;
  }
  return 0;
}

s64 HostLastWriteTime(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return -1;
  pf::FileInfo info;
  return pf::FileStat(host, &info) ? info.lastWriteMs : -1;
}

s64 HostFileSize(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return -1;
  pf::FileInfo info;
  // A failed query is -1, never a huge size that a caller would allocate for.
  if (!pf::FileStat(host, &info) || info.isDirectory || info.size < 0) return -1;
  return info.size;
}

s32 HostRename(vktFileDrive* drive, const char* from, const char* to) {
  char hostFrom[kFileHostPathSize];
  char hostTo[kFileHostPathSize];
  // Both names must be accepted by this one drive; otherwise nothing is renamed and the result is
  // 1.
  if (!HostPath(drive, from, hostFrom) || !HostPath(drive, to, hostTo)) return 1;
  if (pf::FileRename(hostFrom, hostTo)) return 0;
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
  return 1;
}

s64 HostFreeSpace(vktFileDrive* drive, const char* path) {
  // The ROM drive reports no free space, whether it is reached through the path or is the drive
  // asked. The test comes before the path is built, so this case records no error.
  if (vktFileDriveIndexOfPath(path) == kFileDriveRom || drive->index == kFileDriveRom) return 0;
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 0;
  // An empty host path stands for the current folder, which the volume query needs spelled as ".".
  s64 bytes = pf::VolumeFreeBytes(host[0] ? host : ".");
  if (bytes < 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
    return 0;
  }
  return bytes;
}

s64 HostTotalSpace(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  if (!HostPath(drive, path, host)) return 0;
  s64 bytes = pf::VolumeTotalBytes(host[0] ? host : ".");
  if (bytes < 0) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
    return 0;
  }
  return bytes;
}

}  // namespace

// Returns 0 when this drive does not take the path, with errors suppressed, because a listing may
// ask several drives and vktFileListDirectory reports a failure only when none of them opened.
intptr_t vktFileHostListOpen(vktFileDrive* drive, const char* path) {
  char host[kFileHostPathSize];
  {
    ErrorSuppressScope quiet;
    if (!HostPath(drive, path, host)) return 0;
  }
  pf::DirList* list = pf::DirOpen(host[0] ? host : ".");
  return reinterpret_cast<intptr_t>(list);
}

s32 vktFileHostListNext(vktFileDrive*, intptr_t list, char* buffer, s32 size) {
  char name[kFileHostPathSize];
  // 0 means a name was delivered and 1 means the listing has ended; ListDrive loops on that.
  if (!pf::DirNext(reinterpret_cast<pf::DirList*>(list), name, sizeof name)) return 1;
  // A name that cannot be normalised is copied as it stands, so the entry still appears in the
  // listing.
  if (!FileNormalise(name, buffer, size)) vktStrLCpy(buffer, name, size);
  return 0;
}

void vktFileHostListClose(vktFileDrive*, intptr_t list) { pf::DirClose(reinterpret_cast<pf::DirList*>(list)); }

// The entries are positional and must follow the member order of vktFileDriveOps. Several
// neighbours share a signature, such as deleteFile and deleteDirectory, so swapping them would
// still compile. The 0 for user lets vktFileOpen leave these files on the shared cache.
const vktFileDriveOps kFileHostOps = {
    FILE_DRIVE_HOST,     0,
    HostOpen,            HostRead,
    HostSeek,            HostClose,
    vktFileHostListOpen, vktFileHostListNext,
    vktFileHostListClose, HostWrite,
    HostDeleteFile,      HostMakeDirectory,
    HostDeleteDirectory, HostDirectoryExists,
    HostTruncate,        HostLastWriteTime,
    HostFileExists,      HostFlush,
    HostRename,          HostFileSize,
    HostFreeSpace,       HostTotalSpace,
};

// ---- Memory files ----

namespace {

// Gives at most what is left. With length 10 and position 8, a read of 5 copies 2 bytes and moves
// to 10, and the next read returns 0.
s64 MemoryRead(vktFileDrive*, void* buffer, s64 length, intptr_t handle) {
  FileOsSlot* slot = SlotOf(handle);
  if (!slot || length <= 0) return 0;
  s64 left = slot->length - slot->position;
  s64 n = length < left ? length : left;
  if (n <= 0) return 0;
  std::memcpy(buffer, slot->data + slot->position, static_cast<size_t>(n));
  slot->position += n;
  return n;
}

s64 MemoryWrite(vktFileDrive*, const void* data, s64 length, intptr_t handle) {
  FileOsSlot* slot = SlotOf(handle);
  // A write fits whole or stores nothing, because the caller's buffer cannot grow: at position 8
  // of 10, a write of 3 returns 0. Subtracting, rather than adding length to position, keeps a
  // huge length from overflowing.
  if (!slot || length <= 0 || length > slot->length - slot->position) return 0;
  std::memcpy(slot->data + slot->position, data, static_cast<size_t>(length));
  slot->position += length;
  return length;
}

s64 MemorySeek(vktFileDrive*, intptr_t handle, s64 offset, s32 origin) {
  FileOsSlot* slot = SlotOf(handle);
  if (!slot) return -1;
  s64 from = origin == 0 ? 0 : origin == 1 ? slot->position : slot->length;
  s64 at = from + offset;
  // The position is clamped to 0..length, the range MemoryRead and MemoryWrite rely on for their
  // pointer arithmetic. With length 10 and position 4, an offset of -6 from the current position
  // gives -2 and lands on 0.
  if (at < 0) at = 0;
  if (at > slot->length) at = slot->length;
  slot->position = at;
  return at;
}

void MemoryClose(vktFileDrive*, intptr_t handle) {
  // Only the slot is released; the buffer stays with the caller.
  if (SlotOf(handle)) FileOsSlotFree(static_cast<s32>(handle - 1));
}

}  // namespace

// The slot points into the caller's buffer without copying it, so the buffer must outlive the open
// file. A negative length is taken as an empty file.
intptr_t FileMemoryOpen(void* buffer, s64 length) {
  s32 slot = FileOsSlotTake();
  if (slot < 0) return 0;
  g_file.osSlots[slot].data = static_cast<u8*>(buffer);
  g_file.osSlots[slot].length = length < 0 ? 0 : length;
  return slot + 1;
}

// Operations that a plain buffer has no use for are null, so callers must test a pointer before
// calling it. Open is null too, because FileMemoryOpen sets up the slot instead.
const vktFileDriveOps kFileMemoryOps = {
    FILE_DRIVE_MEMORY, 0,       nullptr,     MemoryRead, MemorySeek, MemoryClose, nullptr, nullptr,
    nullptr,           MemoryWrite, nullptr, nullptr,    nullptr,    nullptr,     nullptr, nullptr,
    nullptr,           nullptr,     nullptr, nullptr,    nullptr,    nullptr,
};

// Operations on paths: existence, delete, folders, truncate, rename, times,
// sizes and property queries; the copy-up of read-only data into the work folder.
#include <climits>
#include <cstring>

#include "core/file/file_internal.h"
#include "core/text/text.h"
#include "platform/files.h"

namespace pf = vkt::platform;

namespace {

// Answers path questions and carries out path changes by choosing a drive for the path and calling
// that drive's ops table. A typical call takes the file lock, checks the path into a local buffer,
// looks up a drive with flags that say what is wanted, and tests that the op exists before calling
// it. The property queries reuse the same lookups and select an answer by number. The last two
// functions work on the writable side, creating chains of folders and copying a file from the ROM
// drive's folder to the RAM drive's.
bool Checked(const char* path, char* out) { return FilePathCheck(path, out, VKT_MODULE_FILE); }

vktFileDrive* Find(const char* path, s32 flags) { return vktFileDriveFind(path, flags, VKT_MODULE_FILE); }

// For questions about what is there (existence, size, times, properties).
vktFileDrive* FindExisting(const char* path, s32 flags) {
  return FileDriveFindExisting(path, flags, VKT_MODULE_FILE);
}

bool ExistsQuietly(const char* path) {
  ErrorSuppressScope quiet;
  return FindExisting(path, FILE_FIND_QUIET) != nullptr;
}

bool DirectoryExistsQuietly(const char* path) {
  ErrorSuppressScope quiet;
  return vktFileDriveFind(path, FILE_FIND_QUIET | FILE_FIND_DIRECTORY, VKT_MODULE_FILE) != nullptr;
}

// Keeps a 64-bit byte count within what vktFileGetInt can return: 5000000000 becomes 2147483647,
// while smaller and negative values pass unchanged.
s64 Cap(s64 value) { return value > INT_MAX ? INT_MAX : value; }

}  // namespace

vktBool vktFileCheckExists(const char* path) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return 0;
  return FindExisting(path, FILE_FIND_QUIET) ? 1 : 0;
}

s32 vktFileDelete(const char* path) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return 1;
  vktFileCacheRelease();
  vktFileDrive* drive = Find(path, FILE_FIND_WRITE | FILE_FIND_NO_COPY_UP);
  if (!drive || drive->readOnly || !drive->ops->deleteFile) return 1;
  // The raw drive receives the caller's own spelling of the path; other drives receive the checked
  // form. The other path operations here make the same choice.
  return drive->ops->deleteFile(drive, drive->index == kFileDriveRaw ? path : checked);
}

s32 vktFileMakeDirectory(const char* path) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return 1;
  if (ExistsQuietly(path)) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_EXISTS, 1);
    return 1;
  }
  // The new folder cannot be found yet, so the lookup asks for a drive by its parent.
  vktFileDrive* drive = Find(path, FILE_FIND_WRITE | FILE_FIND_PARENT);
  if (!drive || !drive->ops->makeDirectory) return 1;
  return drive->ops->makeDirectory(drive, drive->index == kFileDriveRaw ? path : checked);
}

s32 vktFileDeleteDirectory(const char* path) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return 1;
  vktFileDrive* drive = Find(path, FILE_FIND_WRITE | FILE_FIND_DIRECTORY | FILE_FIND_NO_COPY_UP);
  if (!drive || !drive->ops->deleteDirectory) return 1;
  return drive->ops->deleteDirectory(drive, drive->index == kFileDriveRaw ? path : checked);
}

s32 vktFileTruncate(const char* path, s64 length) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return 1;
  vktFileCacheRelease();
  // Unlike delete, this lookup does not pass FILE_FIND_NO_COPY_UP: a shortened file still needs
  // its existing contents.
  vktFileDrive* drive = Find(path, FILE_FIND_WRITE);
  if (!drive || !drive->ops->truncate) return 1;
  return drive->ops->truncate(drive, drive->index == kFileDriveRaw ? path : checked, length);
}

s64 vktFileGetLastWriteTime(const char* path) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return -1;
  vktFileDrive* drive = FindExisting(path, FILE_FIND_DIR_OR_FILE);
  if (!drive) return -1;
  // A drive that keeps no times gives 0, which callers can tell apart from the -1 of a bad path or
  // a missing file.
  if (!drive->ops->lastWriteTime) return 0;
  return drive->ops->lastWriteTime(drive, drive->index == kFileDriveRaw ? path : checked);
}

s32 vktFileRename(const char* from, const char* to) {
  FILE_LOCK;
  char checkedFrom[kFileHostPathSize];
  char checkedTo[kFileHostPathSize];
  if (!Checked(from, checkedFrom) || !Checked(to, checkedTo)) return 1;
  // Identical strings succeed at once, without testing that the file exists.
  if (!std::strcmp(from, to)) return 0;
  FileFlushAll();
  // An existing file or folder at the destination is refused, so a rename does not overwrite. The
  // probes suppress errors because finding nothing is the good outcome.
  if (DirectoryExistsQuietly(to) || ExistsQuietly(to)) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_EXISTS, 1);
    return 1;
  }
  vktFileDrive* target = nullptr;
  // The target drive is looked up only when the source is a file. A missing source, a folder and
  // an unusable destination therefore all leave target null and share the not-found error below.
  if (ExistsQuietly(from) && !DirectoryExistsQuietly(from)) {
    ErrorSuppressScope quiet;
    target = vktFileDriveFind(to, FILE_FIND_WRITE | FILE_FIND_PARENT | FILE_FIND_NO_COPY_UP, VKT_MODULE_FILE);
  }
  if (!target) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
    return 1;
  }
  vktFileDrive* source = Find(from, 0);
  // Drives are entries in one shared table, so comparing pointers is enough. The rename op takes a
  // single drive and cannot move data between two.
  if (source != target) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_ACCESS, 1, "Cannot rename across drives");
    return 1;
  }
  if (!source->ops->rename) return 1;
  bool raw = source->index == kFileDriveRaw;
  return source->ops->rename(source, raw ? from : checkedFrom, raw ? to : checkedTo);
}

// Answers are chosen by property number. Some cases call other public functions that take the file
// lock again, so that lock must allow nested use by one thread.
s64 vktFileGetFileInt(const char* path, s32 property) {
  FILE_LOCK;
  if (!path) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
    return -1;
  }
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return -1;
  FileFlushAll();
  const char* drivePath = vktFileDriveIndexOfPath(path) == kFileDriveRaw ? path : checked;
  switch (property) {
    case 0: return FindExisting(path, FILE_FIND_QUIET) ? 1 : 0;
    case 1: return Find(path, FILE_FIND_QUIET | FILE_FIND_DIRECTORY) ? 1 : 0;
    // Yields 1 only when the file exists but a lookup that skips application drives misses it,
    // meaning an application file system supplies it.
    case 2: {
      bool onHost;
      {
        ErrorSuppressScope quiet;
        onHost = FindExisting(path, FILE_FIND_QUIET | FILE_FIND_SKIP_USER) != nullptr;
      }
      return !onHost && vktFileCheckExists(path) ? 1 : 0;
    }
    case 3:
      if (!vktFileCheckExists(path)) {
        FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
        return -1;
      }
      return Find(path, FILE_FIND_QUIET | FILE_FIND_WRITE) ? 1 : 0;
    case 4: {
      vktFileDrive* drive = FindExisting(path, FILE_FIND_QUIET);
      if (!drive) {
        FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
        return -1;
      }
      if (drive->ops->fileSize) {
        s64 size = drive->ops->fileSize(drive, drivePath);
        if (size < 0) FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_DEVICE, 1);
        return size < 0 ? -1 : size;
      }
      // Without a size op the file is opened and measured instead. Size stays -1 if the open
      // fails, and errors inside the block are suppressed so that a single not-found error is
      // reported after it.
      s64 size = -1;
      {
        ErrorSuppressScope quiet;
        if (vktFile* file = vktFileOpen(path, "rb")) {
          size = vktFileGetSize(file);
          vktFileClose(file);
        }
      }
      if (size < 0) FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
      return size;
    }
    case 5: return vktFileGetLastWriteTime(path);
    case 6:
    case 8: {
      vktFileDrive* drive = Find(path, FILE_FIND_DIRECTORY);
      if (!drive) return 0;
      // Property 6 reads free space and 8 total space; a drive lacking the op gives 0.
      auto op = property == 6 ? drive->ops->freeSpace : drive->ops->totalSpace;
      return op ? op(drive, drivePath) : 0;
    }
    default: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1); return -1;
  }
}

char* vktFileGetFileString(const char* path, s32 property, char* buffer, s32 size) {
  FILE_LOCK;
  if (!path || !buffer) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "NULL ptr");
    return nullptr;
  }
  char checked[kFileHostPathSize];
  if (!Checked(path, checked)) return nullptr;
  if (property == 7) {
    vktFileDrive* drive = FindExisting(path, 0);
    if (!drive) return nullptr;
    // Application drives report the fixed word "user", since their slots are zeroed on
    // registration and given no prefix of their own.
    vktStrLCpy(buffer, drive->ops->user ? "user" : drive->prefix, size);
    return buffer;
  }
  if (property == 9) {
    vktFileDrive* drive = FindExisting(path, FILE_FIND_QUIET);
    if (!drive) drive = Find(path, FILE_FIND_QUIET | FILE_FIND_DIRECTORY);
    if (!drive) {
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
      return nullptr;
    }
    // Application drives have no host path to give. The buffer must hold at least
    // kFileHostPathSize bytes even when the resulting path would be short.
    if (drive->ops->user || size < kFileHostPathSize) {
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
      return nullptr;
    }
    bool raw = drive->index == kFileDriveRaw;
    return vktFileHostPathBuild(buffer, size, raw ? path : checked, drive, VKT_MODULE_FILE) ? buffer : nullptr;
  }
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
  return nullptr;
}

s32 vktFileGetInt(s32 property) {
  FILE_LOCK;
  switch (property) {
    case 1: return g_file.drives[kFileDriveRom].active && g_file.drives[kFileDriveRom].hostFolder[0] ? 1 : 0;
    case 2:
    case 3: {
      FileFlushAll();
      vktFileDrive* ram;
      {
        ErrorSuppressScope quiet;
        ram = vktFileDriveFind("ram://", FILE_FIND_QUIET | FILE_FIND_DIRECTORY, VKT_MODULE_FILE);
      }
      if (!ram) return 0;
      auto op = property == 2 ? ram->ops->totalSpace : ram->ops->freeSpace;
      return op ? static_cast<s32>(Cap(op(ram, "ram://"))) : 0;
    }
    default: FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1); return -1;
  }
}

s32 vktFileSetInt(s32, s32) {
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
  return 1;
}

// Works only for active drives that use the host ops and have a folder. Everything else, including
// a failed volume query, gives 0, so 0 does not prove that the disk is full.
s64 vktFileGetFree(s32 driveIndex) {
  FILE_LOCK;
  if (driveIndex < 0 || driveIndex >= kFileDriveCount) return 0;
  const vktFileDrive& d = g_file.drives[driveIndex];
  if (!d.active || d.ops != &kFileHostOps || !d.hostFolder[0]) return 0;
  s64 bytes = pf::VolumeFreeBytes(d.hostFolder);
  return bytes < 0 ? 0 : bytes;
}

// ---- Copy-up ----

s32 vktFileDirectoryChain(const char* path, vktFileDrive* drive) {
  // Treats the whole path as a folder, so a caller holding a file path must remove the file name
  // first. A null drive counts as success, as does a folder that already exists.
  FILE_LOCK;
  if (!drive || FileDriveDirectoryExists(drive, path)) return 0;
  if (!drive->ops->makeDirectory) return 1;
  ErrorSuppressScope quiet;
  char normal[kFileHostPathSize];
  if (!FileNormalise(path, normal, sizeof normal)) return 1;
  const char* start = std::strstr(normal, "://");
  start = start ? start + 3 : normal;
  while (*start == '/') ++start;
  s32 result = 1;
  for (char* p = const_cast<char*>(start); *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    result = drive->ops->makeDirectory(drive, normal);
    *p = '/';
  }
  result = drive->ops->makeDirectory(drive, normal);
  return result;
}

// Returns 0 once copied and 1 otherwise. Errors are suppressed throughout, so the return value is
// what tells the caller about failure.
s32 vktFileCopyUp(const char* path) {
  FILE_LOCK;
  ErrorSuppressScope quiet;
  vktFileDrive* rom = &g_file.drives[kFileDriveRom];
  vktFileDrive* ram = &g_file.drives[kFileDriveRam];
  if (!rom->active || !ram->active) return 1;
  char romHost[kFileHostPathSize];
  char ramHost[kFileHostPathSize];
  if (!vktFileHostPathBuild(romHost, sizeof romHost, path, rom, VKT_MODULE_FILE) ||
      !vktFileHostPathBuild(ramHost, sizeof ramHost, path, ram, VKT_MODULE_FILE))
    return 1;
  if (!pf::FileIsRegular(romHost)) return 1;
  // The copy takes the data file's own on-disk name, so the work folder mirrors it.
  char onDisk[kFileHostPathSize * 2];
  if (!pf::PathResolve(romHost, onDisk, sizeof onDisk)) return 1;
  const char* name = std::strrchr(onDisk, '/');
  name = name ? name + 1 : onDisk;
  char target[kFileHostPathSize * 2];
  // Folders come from the RAM path and only the last component from the resolved ROM name. If
  // "data/level.txt" resolves to "data/Level.txt" and the RAM path is "save/level.txt", the target
  // is "save/Level.txt".
  vktStrLCpy(target, ramHost, sizeof target);
  char* slash = std::strrchr(target, '/');
  if (slash) {
    slash[1] = '\0';
  } else {
    target[0] = '\0';
  }
  FileStrLCat(target, name, sizeof target);
  return pf::FileCopyExclusive(romHost, target) ? 0 : 1;
}

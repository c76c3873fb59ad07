// The drive table, path rules, drive search and the module's life cycle.
#include <cstdarg>
#include "vkt/vkt_name_hash.h"
#include <cstdlib>
#include <cstring>

#include "core/config/config.h"
#include "core/file/file_internal.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "platform/files.h"

namespace pf = vkt::platform;

// Holds the table of drives and turns runtime paths into the drive that answers them and, for host
// drives, into a host path. A path is checked and normalised, then the active drives are asked
// from the highest slot down, and the path is joined onto the folder of the drive that was found.
// FileInit fills the built-in slots; the configuration and the mount calls change them afterwards.
// All of this shares g_file, so code that searches or changes drives takes the module lock, and a
// drive pointer is meaningful just as long as its slot stays active.
FileState g_file;

// Recursive because functions that take the module lock call one another, for example
// vktFileGetHostPath calls vktFileDriveFind. The local static is built on first use, so it does
// not depend on the order in which globals are constructed.
std::recursive_mutex& FileMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

void FileFail(s32 module, s32 code, s32 severity, const char* detailFormat, ...) {
  if (detailFormat) {
    char detail[128];
    va_list args;
    va_start(args, detailFormat);
    vktVsnprintf(detail, sizeof detail, detailFormat, args);
    va_end(args);
    ErrorSetDetailText(detail);
  } else {
    // Without a format the detail is set to null, so the text of an earlier error does not stay
    // attached to this one.
    ErrorSetDetailText(nullptr);
  }
  ErrorSet(module, code, severity);
}

// ---- Paths ----

bool FileNormalise(const char* path, char* out, s32 size) {
  return PathNormalise(path, out, size, !g_file.useCase);
}

u32 FilePathHash(const char* path) { return vktNameHashFolded(path); }

// `out` must hold kFileHostPathSize bytes. It receives the normalised path without leading
// slashes, and is not written when the check fails.
bool FilePathCheck(const char* path, char* out, s32 errorModule) {
  if (!path) {
    FileFail(errorModule, VKT_FILE_ERR_PARAM, 2, "Null path");
    return false;
  }
  bool raw = std::strncmp(path, "raw://", 6) == 0;
  // The limit counts the prefix and leaves room for the terminator: 127 characters pass for an
  // ordinary path, 255 for a raw one.
  size_t limit = raw ? 256 : 128;
  size_t length = std::strlen(path);
  if (length >= limit) {
    FileFail(errorModule, VKT_FILE_ERR_INVALID_PATH, 1, "Path too long");
    return false;
  }
  if (raw) {
    // A raw path is a host path after its prefix, so it is copied with its terminator and not
    // normalised.
    std::memcpy(out, path, length + 1);
    return true;
  }
  char normal[kFileHostPathSize];
  if (!FileNormalise(path, normal, sizeof normal)) {
    FileFail(errorModule, VKT_FILE_ERR_INVALID_PATH, 1, "Path too long");
    return false;
  }
  // Leading slashes carry no meaning inside a drive: "/save/a.dat" and "save/a.dat" are the same
  // file. A lone "/" is kept because it names the root folder.
  const char* start = normal;
  while (start[0] == '/' && start[1]) ++start;  // "/" alone stays
  vktStrLCpy(out, start, kFileHostPathSize);
  return true;
}

// Gives the slot whose prefix starts the path, or -1 for a null path, a path without a prefix, or
// one whose drive is not active. Slots above kFileDriveExtraLast are not compared.
s32 vktFileDriveIndexOfPath(const char* path) {
  if (!path) return -1;
  for (s32 i = 0; i <= kFileDriveExtraLast; ++i) {
    const vktFileDrive& d = g_file.drives[i];
    if (!d.active || !d.prefix[0]) continue;
    if (FileStrNICmp(path, d.prefix, FileStrLen(d.prefix)) == 0) return i;
  }
  return -1;
}

bool FileHostDriveAccepts(vktFileDrive* drive, const char* path) {
  s32 named = vktFileDriveIndexOfPath(path);
  // An unprefixed path may be answered by the built-in drives, but not by an extra drive, which
  // has to be named by its prefix.
  if (named < 0) return drive->index <= kFileDriveCache;
  return named == drive->index;
}

static void JoinOnto(char* out, s32 size, const char* part) {
  while (*part == '/') ++part;
  // Slashes are trimmed on both sides so that exactly one joins the parts: "/data/" and "/a.txt"
  // give "/data/a.txt". An `out` of just "/" is kept, since trimming it would turn an absolute
  // path into a relative one. An empty part leaves `out` as it was.
  if (!*part) return;
  s32 length = FileStrLen(out);
  while (length > 1 && out[length - 1] == '/') out[--length] = '\0';
  if (length > 0 && out[length - 1] != '/') FileStrLCat(out, "/", size);
  FileStrLCat(out, part, size);
}

bool vktFileHostPathBuild(char* out, s32 size, const char* path, vktFileDrive* drive, s32 errorModule) {
  if (size > 0) out[0] = '\0';
  if (!path || !*path) {
    FileFail(errorModule, VKT_FILE_ERR_PARAM, 2, "Empty pathname specified");
    return false;
  }
  if (drive && drive->index == kFileDriveRaw) {
    vktStrLCpy(out, path + 6, size);
    return true;
  }
  if (std::strlen(path) >= 128) {
    FileFail(errorModule, VKT_FILE_ERR_INVALID_PATH, 2, "File path %s is too long", path);
    return false;
  }
  const char* rest = std::strstr(path, "://");
  rest = rest ? rest + 3 : path;
  char normal[kFileHostPathSize];
  FileNormalise(rest, normal, sizeof normal);
  // Both forms mean the drive's own folder; an empty text makes the last JoinOnto add nothing.
  if (!std::strcmp(normal, ".") || !std::strcmp(normal, "/")) normal[0] = '\0';
  // A path that climbs out of the drive's folder would reach any host file.
  if (!std::strncmp(normal, "../", 3) || !std::strcmp(normal, "..") || (normal[0] && normal[1] == ':')) {
    // The test looks at the start of the text, so it depends on FileNormalise having folded any
    // inner ".." away. A colon in second place, as in "c:/x", would name a host volume instead of
    // something below the drive's folder.
    vktStrLCpy(out, " <invalid path>", size);
    FileFail(errorModule, VKT_FILE_ERR_INVALID_PATH, 1);
    return false;
  }
  // A host path exists just for drives with host operations; application file systems and the
  // memory drive have no host folder to join onto.
  if (!drive || !drive->active || drive->ops != &kFileHostOps) {
    FileFail(errorModule, VKT_FILE_ERR_INVALID_DRIVE, 1);
    return false;
  }
  // The path is put together in a larger local buffer so that its full length can be compared with
  // the caller's size before anything is copied out.
  char result[kFileHostPathSize * 2];
  vktStrLCpy(result, drive->hostFolder, sizeof result);
  // The application folder goes between the drive's folder and the path, for these two drives
  // alone: "/srv/data", "game" and "a.txt" give "/srv/data/game/a.txt".
  if ((drive->index == kFileDriveRom || drive->index == kFileDriveRam) && g_file.appFolder[0])
    JoinOnto(result, sizeof result, g_file.appFolder);
  JoinOnto(result, sizeof result, normal);
  if (FileStrLen(result) >= size) {
    FileFail(errorModule, VKT_FILE_ERR_INVALID_PATH, 2, "File path %s is too long", path);
    return false;
  }
  vktStrLCpy(out, result, size);
  return true;
}

// ---- Drive calls ----

bool FileDriveUsable(vktFileDrive* drive) {
  if (drive && drive->active) return true;
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_GENERIC, 2, "File system function invoked on deleted file system");
  return false;
}

bool FileDriveDirectoryExists(vktFileDrive* drive, const char* path) {
  // A drive whose operations lack this test counts as not having the folder.
  if (!FileDriveUsable(drive) || !drive->ops->directoryExists) return false;
  return drive->ops->directoryExists(drive, path);
}

bool FileDriveFileExists(vktFileDrive* drive, const char* path) {
  if (!FileDriveUsable(drive) || !drive->ops->fileExists) return false;
  return drive->ops->fileExists(drive, path);
}

// ---- Drive search ----

static bool DrivePasses(vktFileDrive* drive, const char* path, const char* parent, s32 flags) {
  // The order of the tests sets which flag wins. The parent test comes first because a file about
  // to be written need not exist yet, while its folder must.
  if (flags & FILE_FIND_PARENT) return FileDriveDirectoryExists(drive, parent);
  if (flags & FILE_FIND_DIR_OR_FILE)
    return FileDriveDirectoryExists(drive, path) || FileDriveFileExists(drive, path);
  if (flags & FILE_FIND_DIRECTORY) return FileDriveDirectoryExists(drive, path);
  return FileDriveFileExists(drive, path);
}

// Searches in the same order as vktFileDriveFind, leaving out the raw drive. The copy-up step uses
// it to learn whether there is anything to copy.
static vktFileDrive* AnyDriveHas(const char* path, bool directory) {
  for (s32 i = kFileDriveUserLast; i >= 0; --i) {
    vktFileDrive* d = &g_file.drives[i];
    if (!d->active || i == kFileDriveRaw) continue;
    if (directory ? FileDriveDirectoryExists(d, path) : FileDriveFileExists(d, path)) return d;
  }
  return nullptr;
}

// Slots are tried from high to low and the first drive that passes the test wins, so ram is asked
// before rom and a file in the work folder hides one of the same name in the data folder. The loop
// does not compare prefixes; turning down paths meant for another drive is left to the existence
// tests of the drives.
vktFileDrive* vktFileDriveFind(const char* path, s32 flags, s32 errorModule) {
  FILE_LOCK;
  s32 named = vktFileDriveIndexOfPath(path);
  if (named == kFileDriveRaw) {
    vktFileDrive* raw = &g_file.drives[kFileDriveRaw];
    // Raw paths skip the search. Apart from this folder test, the raw drive is returned without a
    // look at whether the path exists; FileDriveFindExisting adds that look.
    if ((flags & FILE_FIND_DIRECTORY) && !FileDriveDirectoryExists(raw, path)) return nullptr;
    return raw;
  }
  char checked[kFileHostPathSize];
  if (!FilePathCheck(path, checked, errorModule)) return nullptr;
  bool writing = flags & FILE_FIND_WRITE;
  bool prefixed = std::strstr(checked, "://") != nullptr;

  char parent[kFileHostPathSize] = "";
  if (flags & (FILE_FIND_PARENT | FILE_FIND_WRITE)) {
    vktStrLCpy(parent, checked, sizeof parent);
    char* slash = std::strrchr(parent, '/');
    if (slash) {
      *slash = '\0';
      s32 n = FileStrLen(parent);
      while (n > 0 && parent[n - 1] == '/') parent[--n] = '\0';
    } else {
      parent[0] = '\0';
    }
    if (!parent[0]) {
      vktStrLCpy(parent, "/", sizeof parent);
    } else if (parent[FileStrLen(parent) - 1] == ':') {
      FileStrLCat(parent, "//", sizeof parent);
    }
  }

  vktFileDrive* ram = &g_file.drives[kFileDriveRam];
  // An unprefixed write goes to ram, though the file may so far exist on another drive. Its folder
  // and then its content are brought over first, so that appending or updating starts from the
  // existing data. The folder has to come before the file that is placed in it.
  if (writing && !prefixed && !(flags & FILE_FIND_NO_COPY_UP) && ram->active) {
    if (!FileDriveDirectoryExists(ram, parent) && AnyDriveHas(parent, true)) vktFileDirectoryChain(parent, ram);
    if (!FileDriveFileExists(ram, checked) && AnyDriveHas(checked, false)) {
      // A failed copy is not an error of the caller's request; the search below decides the
      // outcome.
      ErrorSuppressScope quiet;
      vktFileCopyUp(checked);
    }
  }

  for (s32 i = kFileDriveUserLast; i >= 0; --i) {
    vktFileDrive* d = &g_file.drives[i];
    if (i == kFileDriveRaw || !d->active) continue;
    if ((flags & FILE_FIND_SKIP_USER) && d->ops->user) continue;
    if (writing && !prefixed && i != kFileDriveRam) continue;
    if (!DrivePasses(d, checked, parent, flags)) continue;
    // A read-only drive that has the path ends the search; lower slots are not tried, so the write
    // cannot land on a different file than the one a read would find.
    if (writing && d->readOnly) {
      if (!(flags & FILE_FIND_QUIET))
        FileFail(errorModule, VKT_FILE_ERR_ACCESS, 1, "Attempt to open read-only file %s for writing", checked);
      return nullptr;
    }
    return d;
  }
  if (!(flags & FILE_FIND_QUIET)) FileFail(errorModule, VKT_FILE_ERR_NOT_FOUND, 1, "Path %s not found", checked);
  return nullptr;
}

vktFileDrive* FileDriveFindExisting(const char* path, s32 flags, s32 errorModule) {
  FILE_LOCK;
  vktFileDrive* drive = vktFileDriveFind(path, flags, errorModule);
  // Searches for writing or by parent go through unchanged, because there the file itself may
  // rightly be absent.
  if (!drive || drive->index != kFileDriveRaw || (flags & (FILE_FIND_WRITE | FILE_FIND_PARENT))) return drive;
  if (DrivePasses(drive, path, "", flags)) return drive;
  if (!(flags & FILE_FIND_QUIET)) FileFail(errorModule, VKT_FILE_ERR_NOT_FOUND, 1, "Path %s not found", path);
  return nullptr;
}

s32 vktFileGetHostPath(char* out, const char* path, s32 modeCode, s32 size, s32 errorModule) {
  FILE_LOCK;
  // Code 9 is plain "r" in vktFileModeParse. Each other code counts as writing and is looked up by
  // its parent folder, so the file need not exist. Application file systems are skipped because
  // they have no host path.
  s32 flags = modeCode == 9 ? FILE_FIND_SKIP_USER : (FILE_FIND_WRITE | FILE_FIND_SKIP_USER | FILE_FIND_PARENT);
  vktFileDrive* drive = vktFileDriveFind(path, flags, errorModule);
  if (!drive) return 1;
  char checked[kFileHostPathSize];
  // The search keeps its checked text to itself, so the path is checked again here; the lock spans
  // both steps, which keeps the drive from changing in between.
  if (!FilePathCheck(path, checked, errorModule)) return 1;
  return vktFileHostPathBuild(out, size, checked, drive, errorModule) ? 0 : 1;
}

// ---- Mode texts ----

s32 vktFileModeParse(const char* mode, bool* text, bool* skipUser) {
  // At most nine characters of the mode are looked at, which leaves room for the terminator. The
  // letters M, V, C and R are dropped wherever they stand.
  char m[10];
  s32 n = 0;
  for (s32 i = 0; mode[i] && i < 9; ++i) {
    char c = mode[i];
    if (c == 'M' || c == 'V' || c == 'C' || c == 'R') continue;
    m[n++] = c;
  }
  m[n] = '\0';
  *text = true;
  *skipUser = false;
  if (n >= 2 && (m[1] == 'U' || m[1] == 'b' || m[1] == 't')) {
    if (m[1] == 'U') *skipUser = true;
    if (m[1] == 'b') *text = false;
    if (m[1] == 't') *text = true;
    // Takes the second letter out, terminator included, so that "rb+" becomes "r+" and ends as
    // code 25 with `text` false. The usual "r+b" is left alone here and has its "b" read after the
    // match below.
    std::memmove(m + 1, m + 2, static_cast<size_t>(n - 1));
  }
  static const struct {
    const char* start;
    s32 code;
  } kModes[] = {{"a+", 58}, {"w+", 28}, {"r+", 25}, {"r", 9}, {"w", 20}, {"a", 50}};
  // The entries with "+" must stay ahead of the single letters: if "r" were tried first on "r+",
  // the "+" would be left over and the mode refused.
  for (const auto& entry : kModes) {
    size_t length = std::strlen(entry.start);
    if (std::strncmp(m, entry.start, length) != 0) continue;
    const char* rest = m + length;
    if (*rest == 'b' || *rest == 't') {
      *text = *rest == 't';
      ++rest;
    }
    if (*rest == 'U') {
      *skipUser = true;
      ++rest;
    }
    // Leftover characters make the mode invalid. The result is then 0, which no valid mode uses.
    if (*rest) break;
    return entry.code;
  }
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_INVALID_MODE, 2, "Mode \"%s\" is invalid", mode);
  return 0;
}

// Host files are opened in binary for text modes too, so the host library translates no line ends.
// The code does not carry the text flag; vktFileModeParse reports that separately.
const char* FileHostModeText(s32 code) {
  switch (code) {
    case 9: return "rb";
    case 20: return "wb";
    case 25: return "r+b";
    case 28: return "w+b";
    case 50: return "ab";
    case 58: return "a+b";
    default: return "rb";
  }
}

// ---- Mounting ----

static s32 Mount(s32 index, bool writable) {
  vktFileDrive& d = g_file.drives[index];
  // An active slot is refused rather than replaced, so a drive has to be unmounted before its slot
  // is mounted again.
  if (d.active) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_TOO_MANY, 1, "drive already active: %d", index);
    return 1;
  }
  d.index = index;
  // Operations already set are kept, which is how FileInit mounts the memory drive with its own.
  if (!d.ops) d.ops = &kFileHostOps;
  d.readOnly = writable ? 0 : 1;
  d.active = 1;
  return 0;
}

// Switches a slot on as a host drive. Prefix and folder are not touched, so they have to be in the
// slot already.
s32 vktFileDriveActivate(s32 index, bool writable) {
  FILE_LOCK;
  if (index < 0 || index >= kFileDriveCount) return 1;
  g_file.drives[index].ops = &kFileHostOps;
  return Mount(index, writable);
}

// Works on the built-in drives alone, and returns 1 for an unknown prefix. Unlike Mount it accepts
// a drive that is already active and points it at the new folder.
s32 vktFileDriveSetFolder(const char* prefix, const char* folder) {
  FILE_LOCK;
  if (!prefix) return 1;
  for (s32 i = 0; i <= kFileDriveCache; ++i) {
    vktFileDrive& d = g_file.drives[i];
    if (FileStrICmp(d.prefix, prefix) != 0) continue;
    vktFileCacheRelease();
    if (!folder) {
      // Open files on the drive are closed before it goes inactive. The prefix stays in the slot,
      // so a later call can map the drive again.
      FileCloseAllOn(&d);
      d.active = 0;
      d.hostFolder[0] = '\0';
      return 0;
    }
    vktStrLCpy(d.hostFolder, folder, sizeof d.hostFolder);
    d.ops = &kFileHostOps;
    d.index = i;
    // The data folder is read-only; each other built-in drive is mounted writable.
    d.readOnly = i == kFileDriveRom ? 1 : 0;
    d.active = 1;
    return 0;
  }
  return 1;
}

s32 vktFileAppFolderSet(const char* folder) {
  FILE_LOCK;
  char checked[kFileHostPathSize];
  if (!FilePathCheck(folder, checked, VKT_MODULE_FILE)) return 1;
  // Either form means no application folder, stored as an empty text that vktFileHostPathBuild
  // tests for.
  if (!std::strcmp(checked, ".") || !std::strcmp(checked, "/")) checked[0] = '\0';
  vktStrLCpy(g_file.appFolder, checked, sizeof g_file.appFolder);
  return 0;
}

s32 vktFileDataFolderDefault(char* out, s32 size) {
  return pf::ProgramFolder(out, static_cast<size_t>(size)) ? 0 : 1;
}

// The temporary folder is removed at terminate, and at exit when the process
// ends without terminating the module. A process that is killed cannot: the
// folder is held while the process runs, and the next start removes the
// folders whose holder has gone.
static constexpr char kTempFolderPrefix[] = "vkt-";
// A copy kept apart from g_file, so the exit handler does not depend on the module's state. Empty
// means there is nothing to remove.
static char s_tempFolderAtExit[kFileHostPathSize];
static int s_tempFolderHold = -1;

static void RemoveTempFolderAtExit() {
  if (s_tempFolderAtExit[0]) pf::DirRemoveTree(s_tempFolderAtExit);
}

static void RemoveTempFolder() {
  if (g_file.tempFolder[0]) pf::DirRemoveTree(g_file.tempFolder);
  g_file.tempFolder[0] = '\0';
  s_tempFolderAtExit[0] = '\0';
  // The hold is given up after the folder is gone; released earlier, it would let another process
  // that is starting take the folder for a stale one and remove it at the same time.
  if (s_tempFolderHold >= 0) pf::FileClose(s_tempFolderHold);
  s_tempFolderHold = -1;
}

s32 vktFileTempDriveCreate() {
  FILE_LOCK;
  if (g_file.tempFolder[0]) return vktFileDriveSetFolder("tmp://", g_file.tempFolder);
  static bool staleRemoved = false;
  if (!staleRemoved) {
    staleRemoved = true;
    pf::TempFoldersStaleRemove(kTempFolderPrefix);
  }
  char folder[kFileHostPathSize];
  if (!pf::TempFolderCreate(kTempFolderPrefix, folder, sizeof folder, &s_tempFolderHold)) return 1;
  // The module can be terminated and started again in one process, but an exit handler cannot be
  // taken back. It is registered once and reads whichever folder is current at exit.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RemoveTempFolderAtExit);
  }
  vktStrLCpy(s_tempFolderAtExit, folder, sizeof s_tempFolderAtExit);
  vktStrLCpy(g_file.tempFolder, folder, sizeof g_file.tempFolder);
  return vktFileDriveSetFolder("tmp://", folder);
}

// An extra drive may not take a built-in prefix (a configured "rom://" would
// send every data read to another folder), a prefix in use, or one that does
// not end in "://" (a bare "save" would capture unprefixed paths such as "savegame.dat").
static bool PrefixRefused(const char* prefix) {
  s32 length = FileStrLen(prefix);
  if (length < 4 || length >= 16 || std::strcmp(prefix + length - 3, "://") != 0) return true;
  for (s32 i = 0; i <= kFileDriveExtraLast; ++i) {
    const vktFileDrive& d = g_file.drives[i];
    // A built-in prefix is refused even while its drive is unmounted, because the drive may be
    // mapped again. The prefix of an extra slot is free as soon as the slot is inactive.
    bool builtIn = i <= kFileDriveCache;
    if ((builtIn || d.active) && d.prefix[0] && FileStrICmp(d.prefix, prefix) == 0) return true;
  }
  return false;
}

// Takes the first free extra slot and mounts it writable. The result is 1 for a refused prefix, a
// folder that does not exist, or when no extra slot is free.
s32 vktVFSAddDrive(const char* folder, const char* prefix) {
  FILE_LOCK;
  if (!folder || !prefix || !prefix[0] || PrefixRefused(prefix)) return 1;
  for (s32 i = kFileDriveExtraFirst; i <= kFileDriveExtraLast; ++i) {
    vktFileDrive& d = g_file.drives[i];
    if (d.active) continue;
    vktStrLCpy(d.prefix, prefix, sizeof d.prefix);
    vktStrLCpy(d.hostFolder, folder, sizeof d.hostFolder);
    d.ops = &kFileHostOps;
    d.index = i;
    if (!pf::FileIsDirectory(folder)) return 1;  // the slot stays free
    return Mount(i, true);
  }
  return 1;
}

// Scans the extra slots alone, so a built-in drive cannot be removed this way. A prefix that is
// not found still gives 0.
s32 vktVFSRemoveDrive(const char* prefix) {
  FILE_LOCK;
  if (!prefix) return 0;
  for (s32 i = kFileDriveExtraFirst; i <= kFileDriveExtraLast; ++i) {
    vktFileDrive& d = g_file.drives[i];
    if (!d.active || std::strcmp(d.prefix, prefix) != 0) continue;
    vktFileCacheRelease();
    FileCloseAllOn(&d);
    d.active = 0;
    d.prefix[0] = '\0';
    break;
  }
  return 0;
}

void FileDrivesConfigureFrom(const FileDriveSettings& settings) {
  FILE_LOCK;
  for (s32 n = 0;; ++n) {
    char key[64];
    char id[256];
    char folder[256];
    vktSnprintf(key, sizeof key, "FileExtraDrive%dID", n);
    if (!settings.getString(key, id)) break;
    vktSnprintf(key, sizeof key, "FileExtraDrive%dPrefix", n);
    if (!settings.getString(key, folder)) return;
    id[127] = '\0';
    if (PrefixRefused(id)) {
      RuntimeErrorPrintf("FileExtraDrive%dID \"%s\" is in use or not a drive prefix; the entry is ignored.", n, id);
      continue;
    }
    for (s32 i = kFileDriveExtraFirst; i <= kFileDriveExtraLast; ++i) {
      vktFileDrive& d = g_file.drives[i];
      if (d.active) continue;
      vktStrLCpy(d.prefix, id, sizeof d.prefix);
      vktStrLCpy(d.hostFolder, folder, sizeof d.hostFolder);
      d.ops = &kFileHostOps;
      d.index = i;
      // If the folder does not exist the slot stays inactive, and the next entry takes the same
      // slot.
      if (pf::FileIsDirectory(folder)) Mount(i, true);
      break;
    }
  }
  vktFileDrive& rom = g_file.drives[kFileDriveRom];
  vktFileDrive& ram = g_file.drives[kFileDriveRam];
  // The ram drive takes over the data folder and rom is switched off, so reads and unprefixed
  // writes meet in one folder.
  if (settings.getBool("DataDirIsRAM", false)) {
    vktStrLCpy(ram.hostFolder, rom.hostFolder, sizeof ram.hostFolder);
    ram.ops = &kFileHostOps;
    ram.index = kFileDriveRam;
    ram.readOnly = 0;
    ram.active = rom.active;
    rom.active = 0;
  }
  g_file.useCase = settings.getBool("FileUseCase", false);
  // Done after the exchange above, so that the folder made is the one ram really uses.
  if (ram.hostFolder[0] && !pf::FileIsDirectory(ram.hostFolder)) pf::DirMake(ram.hostFolder);
}

static bool ConfigString(const char* key, char* out) { return ConfigGetRuntimeString(key, out) == 0; }
static bool ConfigBool(const char* key, bool defaultValue) {
  return ConfigGetRuntimeBoolDefault(key, defaultValue ? 1 : 0) != 0;
}

void vktFileDrivesConfigure() { FileDrivesConfigureFrom(FileDriveSettings{ConfigString, ConfigBool}); }

// ---- Configuration files are read through the module ----

static char* ConfigReadThroughFiles(const char* name, size_t* length) {
  // A configuration file may be absent; the caller learns that from the null result, without an
  // error being set.
  ErrorSuppressScope quiet;
  vktFile* file = vktFileOpen(name, "rb");
  if (!file) return nullptr;
  s64 size = vktFileGetSize(file);
  char* text = nullptr;
  if (size >= 0 && size < (s64{1} << 30)) {
    // The caller owns the returned buffer and must release it with free. The extra byte holds the
    // terminator, so an empty file gives an empty text and not null.
    text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (text) {
      size_t got = vktFileRead(text, 1, static_cast<size_t>(size), file);
      text[got] = '\0';
      if (length) *length = got;
    }
  }
  vktFileClose(file);
  return text;
}

// ---- Life cycle ----

s32 FileInit() {
  FILE_LOCK;
  if (g_file.initialised) return 0;
  vktStateBlockInit(STATE_FILE, &g_file, sizeof g_file);
  // The order must match the drive indexes, since the position in this list is the slot number.
  static const char* const kPrefixes[] = {"rom://", "ram://", "rst://", "raw://", "tmp://", "cache://"};
  for (s32 i = 0; i < kFileDriveCount; ++i) g_file.drives[i].index = i;
  for (s32 i = 0; i <= kFileDriveCache; ++i) {
    vktStrLCpy(g_file.drives[i].prefix, kPrefixes[i], sizeof g_file.drives[i].prefix);
    g_file.drives[i].ops = &kFileHostOps;
  }
  g_file.drives[kFileDriveRaw].hostFolder[0] = '\0';
  Mount(kFileDriveRaw, true);
  g_file.drives[kFileDriveMemory].ops = &kFileMemoryOps;
  Mount(kFileDriveMemory, true);
  // The data folder defaults to the program's own folder and the work folder to
  // the current one; the start-up sequence may name others.
  char folder[kFileHostPathSize];
  // A folder that cannot be found leaves its drive unmounted; init still succeeds.
  if (vktFileDataFolderDefault(folder, sizeof folder) == 0) vktFileDriveSetFolder("rom://", folder);
  if (pf::CurrentFolder(folder, sizeof folder)) vktFileDriveSetFolder("ram://", folder);
  // Temporary files never go to a shared folder under a name others can guess.
  vktFileTempDriveCreate();
  g_file.initialised = true;
  // Installed last, because the reader opens files through the drives set up above.
  ConfigInstallFileReader(ConfigReadThroughFiles);
  return 0;
}

void vktFileRunEnd() {
  FILE_LOCK;
  vktFileCacheRelease();
  for (s32 i = kFileDriveUserFirst; i <= kFileDriveUserLast; ++i) {
    vktFileDrive& d = g_file.drives[i];
    if (!d.active) continue;
    // Application file systems last for one run. Clearing the slot also drops the application's
    // function pointers and the operations; the index has to be put back because the search and
    // the mount code rely on it.
    std::memset(&d, 0, sizeof d);
    d.index = i;
  }
}

void FileTerminate() {
  FILE_LOCK;
  if (!g_file.initialised) return;
  vktFileRunEnd();
  // Files and lists are closed before the temporary folder is deleted, and the folder before the
  // state is cleared, because its path is read from g_file. The configuration reader is taken out
  // while the module can still answer it.
  FileCloseAll();
  FileListCloseAll();
  ConfigInstallFileReader(nullptr);
  RemoveTempFolder();
  vktStateBlockClear(STATE_FILE, &g_file, sizeof g_file);
}

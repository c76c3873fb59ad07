// The file module's records and the helpers shared by its files.
#pragma once

#include <cstring>
#include <mutex>

#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/text/text.h"

constexpr s32 kFileDriveCount = 16;
constexpr s32 kFileDriveRom = 0;
constexpr s32 kFileDriveRam = 1;
constexpr s32 kFileDriveRst = 2;
constexpr s32 kFileDriveRaw = 3;
constexpr s32 kFileDriveTmp = 4;
constexpr s32 kFileDriveCache = 5;
constexpr s32 kFileDriveExtraFirst = 6;
constexpr s32 kFileDriveExtraLast = 10;
constexpr s32 kFileDriveUserFirst = 11;
constexpr s32 kFileDriveUserLast = 14;
constexpr s32 kFileDriveMemory = 15;

constexpr s32 kFilePoolSize = 32;
constexpr s32 kFileHandleBase = 1000;
constexpr s32 kFileReservedHandle = kFileHandleBase + kFilePoolSize;  // accepted by the handle check only
constexpr s32 kFileOsSlots = 33;  // host files and memory files share this pool
constexpr s32 kFileCacheSize = 512;
constexpr s32 kFileListHandles = 4;
constexpr s32 kFileHostPathSize = 256;

// Mode code bits.
enum : s32 {
  FILE_MODE_MUST_EXIST = 0x1,
  FILE_MODE_CREATE = 0x2,
  FILE_MODE_TRUNCATE = 0x4,
  FILE_MODE_READ = 0x8,
  FILE_MODE_WRITE = 0x10,
  FILE_MODE_APPEND = 0x20,
};

// Open-file flags.
enum : u32 {
  FILE_FLAG_TEXT = 0x10,
  FILE_FLAG_EOF = 0x20,
  FILE_FLAG_RESERVED = 0x40,
  FILE_FLAG_DIRECT = 0x80,
};

enum vktFileDriveKind : s32 { FILE_DRIVE_HOST = 0, FILE_DRIVE_USER = 1, FILE_DRIVE_MEMORY = 3 };

struct vktFileDriveOps {
  s32 kind;
  u8 user;
  intptr_t (*open)(vktFileDrive* drive, const char* path, const char* mode, s32 code);
  s64 (*read)(vktFileDrive* drive, void* buffer, s64 length, intptr_t handle);
  s64 (*seek)(vktFileDrive* drive, intptr_t handle, s64 offset, s32 origin);
  void (*close)(vktFileDrive* drive, intptr_t handle);
  intptr_t (*listOpen)(vktFileDrive* drive, const char* path);
  s32 (*listNext)(vktFileDrive* drive, intptr_t list, char* buffer, s32 size);
  void (*listClose)(vktFileDrive* drive, intptr_t list);
  s64 (*write)(vktFileDrive* drive, const void* data, s64 length, intptr_t handle);
  s32 (*deleteFile)(vktFileDrive* drive, const char* path);
  s32 (*makeDirectory)(vktFileDrive* drive, const char* path);
  s32 (*deleteDirectory)(vktFileDrive* drive, const char* path);
  bool (*directoryExists)(vktFileDrive* drive, const char* path);
  s32 (*truncate)(vktFileDrive* drive, const char* path, s64 length);
  s64 (*lastWriteTime)(vktFileDrive* drive, const char* path);
  bool (*fileExists)(vktFileDrive* drive, const char* path);
  s32 (*flush)(vktFileDrive* drive, intptr_t handle);
  s32 (*rename)(vktFileDrive* drive, const char* from, const char* to);
  s64 (*fileSize)(vktFileDrive* drive, const char* path);
  s64 (*freeSpace)(vktFileDrive* drive, const char* path);
  s64 (*totalSpace)(vktFileDrive* drive, const char* path);
};

struct vktFileDrive {
  u8 active;
  u8 readOnly;
  s32 index;
  const vktFileDriveOps* ops;
  char prefix[16];
  union {
    char hostFolder[kFileHostPathSize];
    vktFileUserFileSys user;
  };
};

// An open file (the handle given out is 1000 + its pool slot).
struct vktFileRecord {
  u8 inUse;
  u32 flags;
  u8 written;
  intptr_t osHandle;
  vktFileDrive* drive;
  s32 pushBack;
  u32 pathHash;
  s32 modeCode;
  // A cached write that the device refused after the write call had returned;
  // reported by the next flush or close so that no lost byte goes unnoticed.
  s32 deferredError;
};

struct vktFileCache {
  vktFileRecord* file;
  s32 position;
  s32 filled;
  s32 base;
  bool dirty;
  u8 data[kFileCacheSize];
};

// A host file or memory file behind an open record.
struct FileOsSlot {
  u8 inUse;
  int fd;          // host files
  u8* data;        // memory files
  s64 length;
  s64 position;
};

struct vktFileList {
  u8 inUse;
  char* names;
  size_t capacity;
  size_t used;
  size_t current;
};

struct FileState {
  bool initialised;
  vktFileDrive drives[kFileDriveCount];
  vktFileRecord pool[kFilePoolSize];
  u32 poolCounter;
  vktFileRecord reserved;
  bool reservedTaken;  // the reserved record serves one open per run
  FileOsSlot osSlots[kFileOsSlots];
  u32 osSlotCounter;
  vktFileCache cache;
  char appFolder[128];
  bool useCase;
  vktFileList lists[kFileListHandles];
  u32 listCounter;
  char tempFolder[kFileHostPathSize];
};

extern FileState g_file;
extern const vktFileDriveOps kFileHostOps;
extern const vktFileDriveOps kFileUserOps;
extern const vktFileDriveOps kFileMemoryOps;

// The module's own lock: the file module is used from sound threads that do not
// take the global runtime lock, and user file systems call back into it.
std::recursive_mutex& FileMutex();
#define FILE_LOCK std::lock_guard<std::recursive_mutex> fileLock_(FileMutex())

// Records an error for `module` with an optional detail text.
void FileFail(s32 module, s32 code, s32 severity, const char* detailFormat = nullptr, ...);

// Paths.
// Validates a runtime path and writes its normalised copy (256 bytes); false on failure.
bool FilePathCheck(const char* path, char* out, s32 errorModule);
// Normalises with the module's case rule (lower case unless FileUseCase).
bool FileNormalise(const char* path, char* out, s32 size);
s32 vktFileDriveIndexOfPath(const char* path);
bool vktFileHostPathBuild(char* out, s32 size, const char* path, vktFileDrive* drive, s32 errorModule);
// Whether a host drive answers the path (unprefixed on drives 0-5, or its own prefix).
bool FileHostDriveAccepts(vktFileDrive* drive, const char* path);
u32 FilePathHash(const char* path);
s32 vktFileModeParse(const char* mode, bool* text, bool* skipUser);
const char* FileHostModeText(s32 code);

// Drive operation calls: an unmounted drive records the deleted-file-system error and gives the default.
bool FileDriveUsable(vktFileDrive* drive);
bool FileDriveDirectoryExists(vktFileDrive* drive, const char* path);
bool FileDriveFileExists(vktFileDrive* drive, const char* path);
// The drive search, but a raw path is also asked whether the file (or with the
// directory flags, the folder) is really there: the search hands raw paths to
// the raw drive unasked, which is right for opening and wrong for existence.
vktFileDrive* FileDriveFindExisting(const char* path, s32 flags, s32 errorModule);

// Open records and the cache.
vktFileRecord* FileRecordOf(vktFile* file, s32 errorModule);
// The logical position of an open file (the cache's position included), or -1.
s64 FileTellOf(vktFileRecord* record);
void vktFileCacheRelease();
void FileCacheReleaseIf(vktFileRecord* record);
// Releases the cache and pushes every open file's written bytes to its drive.
void FileFlushAll();
void FileCloseAllOn(vktFileDrive* drive);
void FileCloseAll();

// OS slots shared by host and memory files.
s32 FileOsSlotTake();
void FileOsSlotFree(s32 slot);
// Opens a memory file over the caller's buffer; the drive handle, 0 when no slot is free.
intptr_t FileMemoryOpen(void* buffer, s64 length);

// The drive settings of section [VKT] as vktFileDrivesConfigure reads them; tests hand in their own.
struct FileDriveSettings {
  bool (*getString)(const char* key, char* out);  // out: 256 bytes; false when the key is missing
  bool (*getBool)(const char* key, bool defaultValue);
};
void FileDrivesConfigureFrom(const FileDriveSettings& settings);

// Listing handles.
void FileListCloseAll();

// Small string helpers (plain ASCII case folding, as paths and prefixes use).
inline s32 FileStrLen(const char* s) { return static_cast<s32>(std::strlen(s)); }
inline s32 FileFold(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : static_cast<u8>(c); }
inline s32 FileStrNICmp(const char* a, const char* b, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    s32 d = FileFold(a[i]) - FileFold(b[i]);
    if (d || !a[i]) return d;
  }
  return 0;
}
inline s32 FileStrICmp(const char* a, const char* b) { return FileStrNICmp(a, b, 0x7fffffff); }
inline void FileStrLCat(char* dst, const char* src, s32 size) {
  s32 n = FileStrLen(dst);
  if (n + 1 < size) vktStrLCpy(dst + n, src, size - n);
}

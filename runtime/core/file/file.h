// The runtime's file module: one file interface over the storage places of the
// device (the data folder, the work folder, temporary and cache folders, extra
// folders, application file systems and caller buffers), reached through drive
// prefixes such as "rom://" or by searching the drives.
#pragma once

#include "vkt/vkt_api_decl.h"

// An open file. The value is the runtime handle (1000 + slot), never the address of a record.
typedef struct vktFile vktFile;
// A directory listing handle (one of 4).
typedef struct vktFileList vktFileList;

// An application-supplied file system: 16 slots, copied whole when added and
// compared whole when removed. Slots 0-8 are required; without `write` the file
// system is read-only, and with it `remove` must be given too.
struct vktFileUserFileSys {
  void* (*open)(const char* path, const char* mode);
  size_t (*read)(void* buffer, size_t size, size_t count, void* handle);
  s32 (*error)(void* handle);  // required, never called by the runtime
  s32 (*seek)(void* handle, s64 offset, s32 origin);
  s64 (*tell)(void* handle);
  s32 (*close)(void* handle);
  void* (*listOpen)(const char* path);
  s32 (*listNext)(void* list, char* buffer, s32 size);
  s32 (*listClose)(void* list);
  size_t (*write)(const void* data, size_t size, size_t count, void* handle);
  s32 (*remove)(const char* path);
  void* reserved[5];
};

// Open files.
VKT_API vktFile* vktFileOpen(const char* path, const char* mode);
VKT_API vktFile* vktFileOpenFromMemory(void* buffer, s32 length);
VKT_API s32 vktFileClose(vktFile* file);
VKT_API size_t vktFileRead(void* buffer, size_t size, size_t count, vktFile* file);
VKT_API size_t vktFileWrite(const void* buffer, size_t size, size_t count, vktFile* file);
VKT_API s32 vktFileGetChar(vktFile* file);
VKT_API s32 vktFilePutChar(s32 character, vktFile* file);
VKT_API char* vktFileReadString(char* buffer, s32 maximum, vktFile* file);
VKT_API s32 vktFileSeek(vktFile* file, s64 offset, s32 origin);
VKT_API s64 vktFileTell(vktFile* file);
VKT_API s64 vktFileGetSize(vktFile* file);
VKT_API vktBool vktFileEOF(vktFile* file);
VKT_API s32 vktFileFlush(vktFile* file);

// Path operations.
VKT_API vktBool vktFileCheckExists(const char* path);
VKT_API s32 vktFileDelete(const char* path);
VKT_API s32 vktFileMakeDirectory(const char* path);
VKT_API s32 vktFileDeleteDirectory(const char* path);
VKT_API s32 vktFileTruncate(const char* path, s64 length);
VKT_API s32 vktFileRename(const char* from, const char* to);
VKT_API s64 vktFileGetLastWriteTime(const char* path);
VKT_API s64 vktFileGetFileInt(const char* path, s32 property);
VKT_API char* vktFileGetFileString(const char* path, s32 property, char* buffer, s32 size);
VKT_API s32 vktFileGetInt(s32 property);
VKT_API s32 vktFileSetInt(s32 property, s32 value);
VKT_API s64 vktFileGetFree(s32 driveIndex);

// Directory listings.
VKT_API vktFileList* vktFileListDirectory(const char* path);
VKT_API s32 vktFileListNext(vktFileList* list, char* buffer, s32 size);
VKT_API s32 vktFileListClose(vktFileList* list);

// Application file systems.
VKT_API s32 vktFileAddUserFileSys(const vktFileUserFileSys* table);
VKT_API s32 vktFileRemoveUserFileSys(const vktFileUserFileSys* table);

// ---- For the rest of the runtime ----

struct vktFileDrive;

// Search flags of vktFileDriveFind.
enum vktFileFindFlags : s32 {
  FILE_FIND_WRITE = 0x1,        // unprefixed paths resolve only to ram; read-only drives are refused
  FILE_FIND_SKIP_USER = 0x2,    // skip application file systems
  FILE_FIND_PARENT = 0x4,       // test the parent folder of the path
  FILE_FIND_DIRECTORY = 0x10,   // test for a folder instead of a file
  FILE_FIND_DIR_OR_FILE = 0x20, // a folder first, then a file
  FILE_FIND_QUIET = 0x100,      // no error when nothing is found or access is refused
  FILE_FIND_NO_COPY_UP = 0x200, // with FILE_FIND_WRITE: never copy from other drives first
};

// The drive that answers a path, or null (the error goes to `errorModule`).
vktFileDrive* vktFileDriveFind(const char* path, s32 flags, s32 errorModule);
// The host path of a runtime path; 0 on success, 1 on failure.
s32 vktFileGetHostPath(char* out, const char* path, s32 modeCode, s32 size, s32 errorModule);
// Gives a built-in drive (by prefix) a host folder and mounts it; a null folder unmounts it.
s32 vktFileDriveSetFolder(const char* prefix, const char* folder);
s32 vktFileDriveActivate(s32 index, bool writable);
s32 vktFileAppFolderSet(const char* folder);
// Reads the drive settings of section [VKT]; called once after the configuration is loaded.
void vktFileDrivesConfigure();

// Module life: init and terminate for the switchboard, run end for the loader.
s32 FileInit();
void FileTerminate();
void vktFileRunEnd();

// Copy-up helpers of the drive search.
s32 vktFileDirectoryChain(const char* path, vktFileDrive* drive);
s32 vktFileCopyUp(const char* path);

// The host folder listing of a runtime path on a host drive (also used to scan
// the extensions folder, e.g. through a "raw://" path).
intptr_t vktFileHostListOpen(vktFileDrive* drive, const char* path);
s32 vktFileHostListNext(vktFileDrive* drive, intptr_t list, char* buffer, s32 size);  // 0 when a name was written
void vktFileHostListClose(vktFileDrive* drive, intptr_t list);

// Makes the private temporary folder (mode 0700) and maps "tmp://" to it (done at init;
// again after "tmp://" was unmapped). It is removed at terminate or exit.
s32 vktFileTempDriveCreate();
// The data folder default: the folder that holds the host program.
s32 vktFileDataFolderDefault(char* out, s32 size);

// The "vktVFS" extension: its entries, for the extension registry to register.
struct vktVFSExtension {
  const char* name;
  s32 entryCount;
  const void* const* entries;  // error text, error code, add drive, remove drive
  s32 (*init)();
  void (*terminate)();
};
const vktVFSExtension* vktVFSExtensionGet();
s32 vktVFSAddDrive(const char* folder, const char* prefix);
s32 vktVFSRemoveDrive(const char* prefix);

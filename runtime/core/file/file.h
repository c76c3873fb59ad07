// The runtime's file module: one file interface over the storage places of the
// device (the data folder, the work folder, temporary and cache folders, extra
// folders, application file systems and caller buffers), reached through drive
// prefixes such as "rom://" or by searching the drives.
#pragma once

#include "vkt/vkt_api.h"

// The API entries (vktFileOpen, vktFileRead, ... vktFileRemoveUserFileSys) are
// declared by the one API list in vkt/vkt_api.h; a handle of type vktFile* is the
// runtime handle value (1000 + slot), never the address of a record.

// An application-supplied file system: 16 slots, copied whole when added and
// compared whole when removed. Slots 0-8 are required; without `write` the file
// system is read-only, and with it `remove` must be given too.
struct vktFileUserFileSys {
  void* (*open)(const char* path, const char* mode);
  s32 (*read)(void* buffer, s32 size, s32 count, void* stream);
  s32 (*endOrError)(void* stream);  // required, never called by the runtime
  s32 (*seek)(void* stream, s32 offset, s32 origin);  // 0 on success
  s32 (*tell)(void* stream);
  s32 (*close)(void* stream);
  void* (*listOpen)(const char* path);
  s32 (*listNext)(void* list, char* buffer, s32 size);  // 0 when a name was written
  s32 (*listClose)(void* list);
  s32 (*write)(const void* data, s32 size, s32 count, void* stream);
  s32 (*remove)(const char* path);
  void* reserved[5];
};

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

// Application file systems as drives, and the "vktVFS" extension that adds
// and removes extra host-folder drives at run time.
#include <cstdint>
#include <cstring>

#include "core/file/file_internal.h"
#include "core/text/text.h"

namespace {

// Lets a set of application callbacks act as a drive. Registration copies the callback table into
// a free slot of the shared drive array and points the slot at kFileUserOps, whose functions
// forward each operation to the callbacks. Handles travel through the drive layer as integers and
// are turned back into pointers just before a callback. Removal finds the slot by comparing
// tables, closes its files and clears it. The extension part publishes the drive add and remove
// calls through a table of function pointers.
void* H(intptr_t handle) { return reinterpret_cast<void*>(handle); }

// Until application callbacks are marshalled onto the application's stack,
// the slots are called directly.
intptr_t UserOpen(vktFileDrive* d, const char* path, const char* mode, s32) {
  return reinterpret_cast<intptr_t>(d->user.open(path, mode));
}

s64 UserRead(vktFileDrive* d, void* buffer, s64 length, intptr_t handle) {
  s32 n = d->user.read(buffer, 1, static_cast<s32>(length), H(handle));
  // A negative result from the callback becomes 0, so a failed read looks like one that delivered
  // no bytes.
  return n < 0 ? 0 : n;
}

s64 UserSeek(vktFileDrive* d, intptr_t handle, s64 offset, s32 origin) {
  // The callback takes a 32-bit offset. An offset of 2147483648 is refused here instead of
  // wrapping to a negative position.
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  if (d->user.seek(H(handle), static_cast<s32>(offset), origin) != 0) return -1;
  // Success returns the new absolute position, not the zero that the seek callback gave.
  return d->user.tell(H(handle));
}

void UserClose(vktFileDrive* d, intptr_t handle) { d->user.close(H(handle)); }

intptr_t UserListOpen(vktFileDrive* d, const char* path) {
  return reinterpret_cast<intptr_t>(d->user.listOpen(path));
}

s32 UserListNext(vktFileDrive* d, intptr_t list, char* buffer, s32 size) {
  return d->user.listNext(H(list), buffer, size);
}

void UserListClose(vktFileDrive* d, intptr_t list) { d->user.listClose(H(list)); }

s64 UserWrite(vktFileDrive* d, const void* data, s64 length, intptr_t handle) {
  if (!d->user.write) return 0;
  s32 n = d->user.write(data, 1, static_cast<s32>(length), H(handle));
  return n < 0 ? 0 : n;
}

s32 UserDelete(vktFileDrive* d, const char* path) { return d->user.remove ? d->user.remove(path) : 1; }

// An empty folder counts as absent: a listing is the only way to see a folder.
bool UserDirectoryExists(vktFileDrive* d, const char* path) {
  void* list = d->user.listOpen(path);
  if (!list) return false;
  char name[128];
  // One entry settles the question, so the name is discarded. The list is closed before returning
  // on either result.
  bool any = d->user.listNext(list, name, sizeof name) == 0;
  d->user.listClose(list);
  return any;
}

bool UserFileExists(vktFileDrive* d, const char* path) {
  void* handle = d->user.open(path, "rb");
  if (!handle) return false;
  d->user.close(handle);
  return true;
}

s64 UserFileSize(vktFileDrive* d, const char* path) {
  void* handle = d->user.open(path, "rb");
  if (!handle) return -1;
  // Size is the position reported after seeking to the end; a failed seek gives -1, and the handle
  // is closed either way.
  s64 size = d->user.seek(handle, 0, 2) == 0 ? d->user.tell(handle) : -1;
  d->user.close(handle);
  return size;
}

bool SameSlots(const vktFileUserFileSys& a, const vktFileUserFileSys& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Entries are positional and must follow the field order of vktFileDriveOps. A null entry marks an
// operation these drives do not offer.
const vktFileDriveOps kFileUserOps = {
    FILE_DRIVE_USER, 1,       UserOpen,  UserRead, UserSeek,         UserClose,      UserListOpen,
    UserListNext,    UserListClose, UserWrite, UserDelete, nullptr, nullptr,   UserDirectoryExists,
    nullptr,         nullptr, UserFileExists, nullptr, nullptr,      UserFileSize,   nullptr,
    nullptr,
};

s32 vktFileAddUserFileSys(const vktFileUserFileSys* table) {
  FILE_LOCK;
  // A table may leave out write, but one that has it must also supply remove. Without write the
  // drive is marked read-only below.
  bool complete = table && table->open && table->read && table->endOrError && table->seek && table->tell &&
                  table->close && table->listOpen && table->listNext && table->listClose &&
                  (!table->write || table->remove);
  if (!complete) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
    return 1;
  }
  for (s32 i = kFileDriveUserFirst; i <= kFileDriveUserLast; ++i) {
    vktFileDrive& d = g_file.drives[i];
    if (d.active) continue;
    std::memset(&d, 0, sizeof d);
    d.index = i;
    // The table is copied, so the caller's structure need not outlive the call, though the
    // callbacks must. Adding the same table twice fills two slots, and each removal clears one.
    d.user = *table;
    d.ops = &kFileUserOps;
    d.readOnly = table->write ? 0 : 1;
    d.active = 1;
    return 0;
  }
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_TOO_MANY, 1);
  return 1;
}

s32 vktFileRemoveUserFileSys(const vktFileUserFileSys* table) {
  FILE_LOCK;
  if (!table || !table->open) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 1);
    return 1;
  }
  for (s32 i = kFileDriveUserFirst; i <= kFileDriveUserLast; ++i) {
    vktFileDrive& d = g_file.drives[i];
    if (!d.active || !d.ops || !d.ops->user || !SameSlots(d.user, *table)) continue;
    // Files are closed while the slot still holds its callbacks, which the clearing below wipes
    // out.
    FileCloseAllOn(&d);
    std::memset(&d, 0, sizeof d);
    // Clearing also zeroed the index, which must again match the slot's position in the array.
    d.index = i;
    return 0;
  }
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1, "User callback not found for removal.");
  return 1;
}

// ---- The vktVFS extension ----

namespace {

// The extension's error slot is found by the hash of its name.
s32 VfsErrorId() {
  static const u32 hash = FilePathHash("vktVFS");
  return static_cast<s32>(hash);
}

const char* VfsErrorText() { return ErrorGetString(VfsErrorId()); }
s32 VfsErrorCode() { return ErrorGet(VfsErrorId()); }
s32 VfsInit() { return 0; }
void VfsTerminate() {}

// Entries are reached by position and have lost their types, so their order and signatures are a
// contract with callers. The count in kVfsExtension must change with this list.
const void* const kVfsEntries[] = {
    reinterpret_cast<const void*>(&VfsErrorText),
    reinterpret_cast<const void*>(&VfsErrorCode),
    reinterpret_cast<const void*>(&vktVFSAddDrive),
    reinterpret_cast<const void*>(&vktVFSRemoveDrive),
};

const vktVFSExtension kVfsExtension = {"vktVFS", 4, kVfsEntries, VfsInit, VfsTerminate};

}  // namespace

const vktVFSExtension* vktVFSExtensionGet() { return &kVfsExtension; }

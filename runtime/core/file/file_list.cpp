// Directory listings merged over drives, sorted and without duplicates.
#include <cstring>

#include "core/file/file_internal.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"

namespace {

// The names lie end to end in one block, each with its terminator, and used counts those bytes:
// "a" and "bc" take 5. There is no destructor, so the block must be freed by hand or handed to a
// vktFileList.
struct NameSet {
  char* names = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  bool outOfMemory = false;
};

// Inserts a name in byte order; empty names and names already present are skipped.
void Insert(NameSet& set, const char* name) {
  // Once memory has run out, further names are dropped; the caller checks the flag after all
  // drives are listed.
  if (!name[0] || set.outOfMemory) return;
  size_t length = std::strlen(name) + 1;
  size_t at = 0;
  while (at < set.used) {
    s32 order = std::strcmp(set.names + at, name);
    if (order == 0) return;
    if (order > 0) break;
    at += std::strlen(set.names + at) + 1;
  }
  if (set.used + length > set.capacity) {
    // Capacity starts at 512 and doubles until the name fits: 500 bytes used plus a 20-byte name
    // needs 520, so it becomes 1024.
    size_t capacity = set.capacity ? set.capacity : 512;
    while (set.used + length > capacity) capacity *= 2;
    char* grown = static_cast<char*>(vktReallocOS(set.names, capacity));
    if (!grown) {
      // set.names keeps the old pointer here, because vktFileListDirectory still frees it.
      set.outOfMemory = true;
      return;
    }
    set.names = grown;
    set.capacity = capacity;
  }
  // Opens a gap at the insertion point; the ranges can overlap, hence memmove. With "a" and "c"
  // stored (4 bytes), "b" goes in at 2: two bytes move from 2 to 4 and used becomes 6.
  std::memmove(set.names + at + length, set.names + at, set.used - at);
  std::memcpy(set.names + at, name, length);
  set.used += length;
}

// Lists one drive into the set; false when the drive could not open a listing.
bool ListDrive(NameSet& set, vktFileDrive* drive, const char* path) {
  if (!FileDriveUsable(drive) || !drive->ops->listOpen) return false;
  intptr_t list = drive->ops->listOpen(drive, path);
  if (!list) return false;
  char name[128];
  while (drive->ops->listNext && drive->ops->listNext(drive, list, name, sizeof name) == 0) {
    // A drive may fill the whole buffer without a terminator, and Insert measures the name with
    // strlen.
    name[sizeof name - 1] = '\0';
    Insert(set, name);
  }
  if (drive->ops->listClose) drive->ops->listClose(drive, list);
  return true;
}

// Compares the pointer with the table's own entries and never reads through it, so a closed or
// foreign handle is refused without touching its memory.
vktFileList* ListOf(vktFileList* list) {
  for (vktFileList& l : g_file.lists)
    if (&l == list && l.inUse) return &l;
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Invalid vktFileList handle %p", static_cast<void*>(list));
  return nullptr;
}

}  // namespace

vktFileList* vktFileListDirectory(const char* path) {
  FILE_LOCK;
  NameSet set;
  bool opened = false;
  if (path) {
    char checked[kFileHostPathSize];
    if (!FilePathCheck(path, checked, VKT_MODULE_FILE)) return nullptr;
    if (!checked[0]) {
      FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_INVALID_PATH, 1);
      return nullptr;
    }
    // Writes back the cached block before the drives are asked for their contents.
    vktFileCacheRelease();
    s32 named = vktFileDriveIndexOfPath(path);
    // The raw drive gets the path as the caller wrote it; the others get the normalised copy.
    const char* drivePath = named == kFileDriveRaw ? path : checked;
    if (std::strstr(checked, "://") || named >= 0) {
      // ListDrive stands on the left of || so that it runs even when an earlier drive has opened.
      // The other way round, later drives would be skipped.
      if (named >= 0) opened = ListDrive(set, &g_file.drives[named], drivePath) || opened;
    } else {
      for (s32 i : {kFileDriveRom, kFileDriveRam})
        if (g_file.drives[i].active) opened = ListDrive(set, &g_file.drives[i], checked) || opened;
    }
    for (s32 i = kFileDriveUserFirst; i <= kFileDriveUserLast; ++i)
      if (g_file.drives[i].active) opened = ListDrive(set, &g_file.drives[i], checked) || opened;
  } else {
    // A null path lists the prefixes of the mounted drives themselves, leaving out the raw, user
    // and memory drives.
    opened = true;
    for (s32 i = 0; i <= kFileDriveExtraLast; ++i)
      if (i != kFileDriveRaw && g_file.drives[i].active) Insert(set, g_file.drives[i].prefix);
  }
  if (!opened) {
    vktFreeOS(set.names);
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);
    return nullptr;
  }
  if (set.outOfMemory) {
    vktFreeOS(set.names);
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_MEM, 2, "Out of OS memory");
    return nullptr;
  }
  for (s32 i = 0; i < kFileListHandles; ++i) {
    vktFileList& l = g_file.lists[(g_file.listCounter + static_cast<u32>(i)) % kFileListHandles];
    if (l.inUse) continue;
    ++g_file.listCounter;
    // The name block now belongs to the handle and is freed by vktFileListClose or
    // FileListCloseAll.
    l.inUse = 1;
    l.names = set.names;
    l.capacity = set.capacity;
    l.used = set.used;
    l.current = 0;
    return &l;
  }
  vktFreeOS(set.names);
  FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_TOO_MANY, 2, "Too many open directory list handles");
  return nullptr;
}

s32 vktFileListNext(vktFileList* list, char* buffer, s32 size) {
  FILE_LOCK;
  vktFileList* l = ListOf(list);
  if (!l) return 1;
  if (!buffer) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_PARAM, 2, "Null ptr");
    return 1;
  }
  if (l->current >= l->used) {
    FileFail(VKT_MODULE_FILE, VKT_FILE_ERR_NO_MORE, 0);
    return 1;
  }
  const char* name = l->names + l->current;
  vktStrLCpy(buffer, name, size);
  // Steps by the stored name's length, not by what fitted into the buffer, so a small buffer
  // cannot leave current in the middle of a name.
  l->current += std::strlen(name) + 1;
  return 0;
}

s32 vktFileListClose(vktFileList* list) {
  FILE_LOCK;
  vktFileList* l = ListOf(list);
  if (!l) return 1;
  vktFreeOS(l->names);
  *l = vktFileList{};
  return 0;
}

void FileListCloseAll() {
  for (vktFileList& l : g_file.lists) {
    if (!l.inUse) continue;
    vktFreeOS(l.names);
    l = vktFileList{};
  }
}

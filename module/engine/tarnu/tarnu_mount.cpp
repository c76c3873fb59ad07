/*
 * Keeps mounted archives in an array and answers file opens and folder listings from them. Open
 * tries the archives from the newest back, so a later mount hides an earlier file of the same
 * path. A listing is a cursor of archive and file index that ListAdvance moves forward; it does
 * not drop duplicates, so a name held by two archives appears twice.
 */
#include "tarnu_mount.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct tarnuFolderList {
  u32 archive = 0;
  u32 file = 0;
  char* path = nullptr;
};

s32 tarnuMountTable::Mount(const char* path) {
  if (mCount >= kMaxArchives) return kTarnuTooManyArchives;
  tarnuArchive* archive = nullptr;
  mOpeningArchive = true;
  s32 result = tarnuArchive::Open(path, mOpener, mOptions, &archive);
  mOpeningArchive = false;
  if (result != kTarnuOk) return result;
  mArchives[mCount++] = archive;
  return kTarnuOk;
}

void tarnuMountTable::UnmountAll() {
  for (u32 i = 0; i < mCount; ++i) {
    delete mArchives[i];
    mArchives[i] = nullptr;
  }
  mCount = 0;
}

tarnuStream* tarnuMountTable::Open(const char* path, const char* mode) {
  if (mOpeningArchive) return nullptr;
  for (u32 i = mCount; i-- > 0;)
    if (tarnuStream* stream = mArchives[i]->OpenFile(path, mode)) return stream;
  return nullptr;
}

// Gives a copy without one leading and all trailing separators, so "/data/sub/" becomes "data\sub"
// and "/" becomes empty. The caller frees it with tarnuFree.
static char* NormalisedFolder(const char* path) {
  if (path[0] == '/' || path[0] == '\\') ++path;
  size_t length = std::strlen(path);
  while (length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\')) --length;
  char* copy = static_cast<char*>(tarnuMalloc(length + 1));
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < length; ++i) copy[i] = path[i] == '/' ? '\\' : path[i];
  copy[length] = '\0';
  return copy;
}

bool tarnuMountTable::ListAdvance(tarnuFolderList* list, const char** name) {
  // The file index restarts with each archive, also when the folder is absent and the body
  // continues.
  for (; list->archive < mCount; ++list->archive, list->file = 0) {
    tarnuArchive* archive = mArchives[list->archive];
    s32 folder = archive->FindFolder(list->path);
    if (folder < 0) continue;
    for (; list->file < archive->FileCount(); ++list->file)
      if (archive->FileFolder(list->file) == u32(folder)) {
        *name = archive->FileName(list->file++);
        return true;
      }
  }
  return false;
}

tarnuFolderList* tarnuMountTable::ListOpen(const char* path) {
  tarnuFolderList* list = new (std::nothrow) tarnuFolderList();
  if (list == nullptr) return nullptr;
  list->path = NormalisedFolder(path);
  // Testing for a first entry on a copy leaves the real cursor at the start. The copy shares the
  // path pointer, which only the list frees.
  tarnuFolderList probe = *list;
  const char* name;
  if (list->path == nullptr || !ListAdvance(&probe, &name)) {
    ListClose(list);
    return nullptr;
  }
  return list;
}

s32 tarnuMountTable::ListNext(tarnuFolderList* list, char* buffer, u32 size) {
  const char* name;
  if (!ListAdvance(list, &name)) return 1;
  // A size of 0 still consumes the name and returns 0.
  if (size > 0) {
    size_t length = std::strlen(name);
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
  }
  return 0;
}

void tarnuMountTable::ListClose(tarnuFolderList* list) {
  if (list == nullptr) return;
  tarnuFree(list->path);
  delete list;
}

tarnuMountTable& tarnuMounts() {
  static tarnuMountTable table;
  return table;
}

// The module's table of mounted archives. Later mounts are searched first when
// a file is opened; folder listings walk every archive in mount order.
//
// The module wires this table to the runtime's file system: its file opener
// is built on vktFileOpen/Read/Seek, and the user file-system slots call
// Open, the stream operations and the List functions below. While an archive
// file itself is being opened (OpeningArchive), the user file system declines
// every open so the archive is read from the real drives.
#pragma once

#include "tarnu_archive.h"

struct tarnuFolderList;

class tarnuMountTable {
 public:
  static constexpr u32 kMaxArchives = 32;

  ~tarnuMountTable() { UnmountAll(); }

  void Configure(tarnuFileOpener* opener, const tarnuOptions& options) {
    mOpener = opener;
    mOptions = options;
  }
  // 0 mounted; 1 out of memory; 2 cannot open or read; 3 bad or unsupported
  // format; 5 already 32 archives mounted.
  s32 Mount(const char* path);
  // Destroys every archive (their open streams are freed, part files closed).
  void UnmountAll();

  bool OpeningArchive() const { return mOpeningArchive; }
  u32 Count() const { return mCount; }
  tarnuArchive* Archive(u32 index) const { return index < mCount ? mArchives[index] : nullptr; }

  // The first archive, from the last mounted, that holds the path; null when
  // none does, for modes other than "r"/"rb", and while an archive is opening.
  tarnuStream* Open(const char* path, const char* mode);

  // Folder listing: null when no mounted archive has a file in that folder.
  tarnuFolderList* ListOpen(const char* path);
  // Writes the next name (at most size - 1 characters and a zero) and returns
  // 0, or returns 1 at the end.
  s32 ListNext(tarnuFolderList* list, char* buffer, u32 size);
  void ListClose(tarnuFolderList* list);

 private:
  bool ListAdvance(tarnuFolderList* list, const char** name);

  tarnuFileOpener* mOpener = nullptr;
  tarnuOptions mOptions;
  tarnuArchive* mArchives[kMaxArchives] = {};
  u32 mCount = 0;
  bool mOpeningArchive = false;
};

// The module-wide table.
tarnuMountTable& tarnuMounts();

// The module's entry points, wired to the runtime (tarnu_runtime.cpp): the
// first mount registers the user file system; module start mounts the
// [tarnu] autoload archive; module end unmounts everything and takes the user
// file system away again.
s32 tarnuMount(const char* path);
void tarnuMountAutoload();
void tarnuUnmountAll();

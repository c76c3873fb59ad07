// Lists a folder, optionally with its sub-folders, in pre-order: a folder's
// entry before its contents.
#pragma once

#include <vector>

#include "krcore/krStr.h"

class krCFileListEntry {
 public:
  krCFileListEntry(const krStr& folder, const krStr& name, bool isFolder)
      : mFolder(folder), mName(name), mIsFolder(isFolder) {}
  virtual ~krCFileListEntry() = default;

  const krStr& folderGet() const { return mFolder; }
  const krStr& nameGet() const { return mName; }
  bool isFolderGet() const { return mIsFolder; }

 private:
  krStr mFolder;  // the folder it was found in, as the listing was given it
  krStr mName;
  bool mIsFolder;
};

class krIFileListBuilder {
 public:
  // Entries whose folder + "/" + name holds the filter (case-sensitive; an
  // empty filter keeps everything). Dropped folders are still descended into.
  static std::vector<krCFileListEntry> fileListGet(const krStr& folder, const krStr& filter, bool recursive);

  virtual ~krIFileListBuilder() = default;
  virtual void folderListBuild(const krStr& folder, bool recursive) = 0;

 protected:
  krIFileListBuilder(std::vector<krCFileListEntry>* entries, const krStr* filter)
      : mEntries(entries), mFilter(filter) {}
  void entryAdd(const krStr& folder, const krStr& name, bool isFolder);

  std::vector<krCFileListEntry>* mEntries;  // not owned
  const krStr* mFilter;                     // not owned
};

/*
 * Implements file access on C-library streams and folder listing on the runtime's directory calls.
 * A krCFile owns at most one stream: open fills it, read and write need it, and close or the
 * destructor gives it up. Listing runs from fileListGet into folderListBuild, which walks the
 * folders and passes each entry through the filter in entryAdd.
 */
#include "krcore/impl/velmorand/krCFile.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_stdio.h"

namespace {

constexpr s32 kFilePropertyIsFolder = 1;
constexpr s32 kFilePropertySize = 4;
constexpr s32 kListNameBytes = 1024;
constexpr s32 kFilePropertyHostPath = 9;
constexpr s32 kHostPathBytes = 512;

}  // namespace

boost::shared_ptr<krIFile> krIFile::create() { return boost::shared_ptr<krIFile>(new krCFile()); }

s32 krIFile::sizeGet(const krCResourceName& name) {
  s64 size = vktFileGetFileInt(name.pathGet().c_str(), kFilePropertySize);
  return size < 0 ? -1 : static_cast<s32>(size);
}

bool krIFile::exists(const krCResourceName& name) { return vktFileCheckExists(name.pathGet().c_str()) != 0; }

bool krIFile::deleteFile(const krCResourceName& name) { return kvcrt::remove(name.pathGet().c_str()) == 0; }

krStr krIFile::hostFolderGet(const krCResourceName& name) {
  krStr folder = name.pathGet();
  const size_t slash = folder.rfind('/');
  // Keeps the last slash, so "a/b/c.txt" becomes "a/b/" (slash at 3, erased from 4). Without a
  // slash the whole name goes and the folder is empty.
  folder.erase(slash == krStr::npos ? 0 : slash + 1);
  char host[kHostPathBytes];
  if (!vktFileGetFileString(folder.c_str(), kFilePropertyHostPath, host, kHostPathBytes)) return krStr();
  return krStr(host);
}

krCFile::~krCFile() { close(); }

const char* krCFile::implFileAccesModeGet(s32 mode) {
  switch (mode) {
    case kModeRead:
      return krNText::fileModeRead.c_str();
    case kModeWrite:
      return krNText::fileModeWrite.c_str();
    // An unknown mode falls back to reading, which cannot truncate an existing file.
    default:
      krReport("krCFile::implFileAccesModeGet", "Unhandled file access mode.\n");
      return krNText::fileModeRead.c_str();
  }
}

bool krCFile::open(const krCResourceName& name, s32 mode) {
  if (mStream) {
    krReport("krCFile::open", "Opening a new file when one is already open.");
    close();
  }
  mStream = kvcrt::fopen(name.pathGet().c_str(), implFileAccesModeGet(mode));
  return mStream != nullptr;
}

bool krCFile::read(void* buffer, u32 count) {
  if (!mStream) {
    krReport("krCFile::read", "File not open.\n");
    return false;
  }
  // With an item size of 1 the result counts bytes, so a short read answers false even though the
  // buffer already holds the bytes that did arrive.
  return kvcrt::fread(buffer, 1, count, mStream) == count;
}

bool krCFile::write(const void* buffer, u32 count) {
  if (!mStream) {
    krReport("krCFile::write", "File not open.\n");
    return false;
  }
  return kvcrt::fwrite(buffer, 1, count, mStream) == count;
}

bool krCFile::flush() { return mStream && kvcrt::fflush(mStream) == 0 && !kvcrt::ferror(mStream); }

void krCFile::close() {
  // Closing twice is harmless, which lets the destructor call this whether or not a stream is
  // open.
  if (!mStream) return;
  kvcrt::fflush(mStream);
  kvcrt::fclose(mStream);
  mStream = nullptr;
}

std::vector<krCFileListEntry> krIFileListBuilder::fileListGet(const krStr& folder, const krStr& filter,
                                                              bool recursive) {
  std::vector<krCFileListEntry> entries;
  krCFileListBuilder builder(&entries, &filter);
  builder.folderListBuild(folder, recursive);
  return entries;
}

void krIFileListBuilder::entryAdd(const krStr& folder, const krStr& name, bool isFolder) {
  // The filter is a plain, case-sensitive substring of folder, slash and name, not a wildcard
  // pattern; an empty one accepts everything.
  if (!mFilter->empty() && (folder + "/" + name).find(*mFilter) == krStr::npos) return;
  mEntries->emplace_back(folder, name, isFolder);
}

void krCFileListBuilder::folderListBuild(const krStr& folder, bool recursive) {
  vktFileList* list = vktFileListDirectory(folder.c_str());
  if (!list) return;
  char name[kListNameBytes];
  while (vktFileListNext(list, name, kListNameBytes) == 0) {
    name[kListNameBytes - 1] = '\0';
    krStr path = folder + "/" + name;
    bool isFolder = vktFileGetFileInt(path.c_str(), kFilePropertyIsFolder) == 1;
    entryAdd(folder, name, isFolder);
    // Descends even when the filter turned the folder itself down, since a path further in may
    // still match. A folder's contents follow it directly in the result, and its parent's list
    // stays open meanwhile.
    if (isFolder && recursive) folderListBuild(path, true);
  }
  vktFileListClose(list);
}

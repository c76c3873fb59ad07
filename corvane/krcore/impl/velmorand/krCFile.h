// Files through the module's C-library streams, which keep no buffer of their
// own: every write goes straight to the runtime's file.
#pragma once

#include "krcore/krIFile.h"
#include "krcore/krIFileListBuilder.h"

namespace kvcrt {
struct FILE;
}

class krCFile : public krIFile {
 public:
  ~krCFile() override;

  bool open(const krCResourceName& name, s32 mode) override;
  bool isOpen() override { return mStream != nullptr; }
  bool read(void* buffer, u32 count) override;
  bool write(const void* buffer, u32 count) override;
  void close() override;
  bool flush() override;

  // The C-library mode text of an access mode ("rb" for an unknown one).
  static const char* implFileAccesModeGet(s32 mode);

 private:
  kvcrt::FILE* mStream = nullptr;
};

class krCFileListBuilder : public krIFileListBuilder {
 public:
  krCFileListBuilder(std::vector<krCFileListEntry>* entries, const krStr* filter)
      : krIFileListBuilder(entries, filter) {}
  void folderListBuild(const krStr& folder, bool recursive) override;
};

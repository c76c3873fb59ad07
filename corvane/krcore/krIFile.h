// One file opened for reading or writing whole blocks, and the file queries
// the framework needs. Files are named by resource names.
#pragma once

#include <boost/shared_ptr.hpp>

#include "krcore/krCResourceName.h"

class krIFile {
 public:
  // Access modes of open.
  static constexpr s32 kModeRead = 0;
  static constexpr s32 kModeWrite = 1;  // create or truncate

  // A new, closed file; closed (and flushed) when its last holder lets go.
  static boost::shared_ptr<krIFile> create();

  virtual bool open(const krCResourceName& name, s32 mode) = 0;
  virtual bool isOpen() = 0;
  // True exactly when all count bytes were transferred.
  virtual bool read(void* buffer, u32 count) = 0;
  virtual bool write(const void* buffer, u32 count) = 0;
  virtual void close() = 0;
  virtual ~krIFile() = default;
  // Hands what was written to the runtime's file; false when that failed.
  virtual bool flush() = 0;

  // Size in bytes; -1 when the runtime cannot tell (a missing file).
  static s32 sizeGet(const krCResourceName& name);
  static bool exists(const krCResourceName& name);
  static bool deleteFile(const krCResourceName& name);
  // The folder that holds the file, as the operating system names it (for a
  // person to find it); empty when the runtime cannot tell.
  static krStr hostFolderGet(const krCResourceName& name);
};

// The font interface; its implementation belongs to the presentation layer.
class krIFont {
 public:
  static krIFont* create(const krCResourceName& name, s32 size);
  virtual ~krIFont() = default;
  virtual bool load(const krCResourceName& name, s32 size) = 0;
};

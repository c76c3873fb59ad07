// A file name of the framework: the path as code or data writes it, adjusted
// once for the platform and folded to lower case (A-Z only).
#pragma once

#include "krcore/krStr.h"

class krCResourceName {
 public:
  // Kinds: 0 a data file, 1 a writable file on "ram://", 2 the strings file's line reader.
  krCResourceName(const krStr& path, u32 kind);
  virtual ~krCResourceName() = default;

  const krStr& pathGet() const { return mPath; }
  u32 kindGet() const { return mKind; }

  // Runs the one shared platform adjuster over a path.
  static void pathAdjust(krStr& path, s32 kind);

 private:
  krStr mPath;
  u32 mKind;
};

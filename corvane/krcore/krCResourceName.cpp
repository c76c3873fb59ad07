#include "krcore/krCResourceName.h"

#include "krcore/impl/velmorand/krCResourceNamePathAdjuster.h"

krCResourceName::krCResourceName(const krStr& path, u32 kind) : mPath(path), mKind(kind) {
  // The drive prefix and the sound extension go in before folding.
  pathAdjust(mPath, static_cast<s32>(kind));
  mPath.toLower();
}

void krCResourceName::pathAdjust(krStr& path, s32 kind) {
  // Made on first use; its destructor runs when the module ends.
  static krCResourceNamePathAdjuster adjuster;
  static_cast<krIResourceNamePathAdjuster&>(adjuster).pathAdjust(path, kind);
}

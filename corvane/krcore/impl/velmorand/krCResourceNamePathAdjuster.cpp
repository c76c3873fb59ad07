#include "krcore/impl/velmorand/krCResourceNamePathAdjuster.h"

namespace {
constexpr s32 kWritableKind = 1;
}

void krCResourceNamePathAdjuster::pathAdjust(krStr& path, s32 kind) {
  // Byte-exact and case-sensitive: it runs before the path is folded.
  if (path.size() >= 10 && path.find("audio/sfx/") != krStr::npos && path.find(".ogg") != krStr::npos) {
    path.fromLastRemove(".");
    path += ".wav";
  }
  if (kind == kWritableKind) path.insert(0, "ram://");
}

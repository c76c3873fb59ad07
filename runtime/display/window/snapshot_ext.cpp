// The built-in extension "vktSnapshot": the application asks for the next
// frame it presents to be kept as a PNG, the way the input script's snapshot
// event does for a test; the level robots keep each level's first frame so.
#include <string>

#include "core/ext/ext_registry.h"
#include "display/window/main_window.h"
#include "display/window/window_ext.h"
#include "vkt/vkt_snapshot_ext.h"

namespace {

s32 FrameWrite(const char* path) {
  if (!path || !path[0]) return 1;
  WindowSnapshotRequest(path);
  return 0;
}

void* const kTable[1] = {reinterpret_cast<void*>(&FrameWrite)};

}  // namespace

void WindowSnapshotExtRegister() { ExtRegister("vktSnapshot", kTable, s32(sizeof kTable), nullptr, nullptr, nullptr, 0); }

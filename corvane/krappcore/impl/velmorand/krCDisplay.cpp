/*
 * Answers the base class's display requests from the runtime's window and surface calls. On a
 * desktop, the runtime's mode list is read into mRuntimeModes, offered as screen modes and later
 * searched for the record to go full screen with. A window size the runtime refuses is kept and
 * sent again from updateDo once the window is no longer full screen.
 */
#include "krappcore/impl/velmorand/krCDisplay.h"

#include <algorithm>

#include "krappcore/krIHardware.h"
#include "krcore/debug/krDebugReport.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_ext_clients.h"

void krCDisplay::updateDo(s32 elapsedMs) {
  // The size is not tried while the window is full screen. It stays pending until the call returns
  // 0, so a refused size is tried again at the next update.
  if (mWindowSizePending && vktWindowIsFullscreen() != 1 &&
      vktWindowSetSize(mPendingWindowSize.x, mPendingWindowSize.y) == 0)
    mWindowSizePending = false;
  if (krIHardware* hardware = krIHardware::instanceGet()) hardware->clientAreaPointerCheck(elapsedMs);
}

bool krCDisplay::isFullScreenDo() { return vktWindowIsFullscreen() == 1; }

bool krCDisplay::isDesktopDo() { return vktWindowAvailable(); }

krPoint krCDisplay::fixedDisplaySizeGet() {
  if (vktWindowAvailable())
    krReport("krCDisplay::fixedDisplaySizeGet", "Trying to get fixed display size in a desktop environment.\n");
  // The runtime's surface stands for the device: its device image is the
  // screen, its application image the viewport, its direction the rotation.
  const s32 width = vktSurfaceGetInt(4), height = vktSurfaceGetInt(5);
  const s32 rotation = vktSurfaceGetInt(8);
  krLog("krCDisplay::fixedDisplaySizeGet", "Device size:%d,%d\n", width, height);
  krLog("krCDisplay::fixedDisplaySizeGet", "Display size:%d,%d\n", vktSurfaceGetInt(0), vktSurfaceGetInt(1));
  if (rotation & 1)
    krLog("krCDisplay::fixedDisplaySizeGet", "Screen size:%d,%d\n", height, width);
  else
    krLog("krCDisplay::fixedDisplaySizeGet", "Screen size:%d,%d\n", width, height);
  const u32 a = static_cast<u32>(width), b = static_cast<u32>(height);
  // The longer side becomes x whatever the rotation: 1080 by 1920 gives 1920 by 1080.
  krPoint size(static_cast<s32>(std::max(a, b)), static_cast<s32>(std::min(a, b)));
  krLog("krCDisplay::fixedDisplaySizeGet", "Setting fixed display size:%d,%d\n", size.x, size.y);
  return size;
}

void krCDisplay::screenModesFindDo() {
  s32 count = 0;
  if (vktWindowGetDisplayModes(nullptr, &count) != 0 || count <= 0) return;
  mRuntimeModes.assign(static_cast<size_t>(count), RuntimeMode{});
  if (vktWindowGetDisplayModes(mRuntimeModes.data(), &count) != 0) count = 0;
  // The second count may differ from the first: with room for 12 records, 9 shrinks the list to 9
  // and 15 is held to 12. A failed call empties the list.
  mRuntimeModes.resize(static_cast<size_t>(std::clamp<s32>(count, 0, static_cast<s32>(mRuntimeModes.size()))));
  runtimeModesAdd();
}

// Records of a lower depth are passed over here but stay in mRuntimeModes, so a record's index
// counts them too.
void krCDisplay::runtimeModesAdd() {
  for (const RuntimeMode& record : mRuntimeModes)
    if (record.bitsPerPixel >= 24 || record.bitsPerPixel == 0)
      screenModeAdd(record.width, record.height, record.bitsPerPixel);
}

s32 krCDisplay::runtimeModeIndexFind(const krCDisplayMode& mode) const {
  // Depth is the outer loop, so a 24-bit record wins over a 32-bit one of the same size even when
  // it comes later in the list. A record of depth 0 already matches in the first pass.
  for (s32 bits : {24, 32})
    for (size_t i = 0; i < mRuntimeModes.size(); ++i) {
      const RuntimeMode& record = mRuntimeModes[i];
      if ((record.bitsPerPixel == 0 || record.bitsPerPixel == bits) && record.width == mode.widthGet() &&
          record.height == mode.heightGet())
        return static_cast<s32>(i);
    }
  return -1;
}

bool krCDisplay::desktopScreenModeSetDo(const krCDisplayMode& mode, bool fullScreen) {
  vktWindowSetFullscreen(nullptr);
  // The runtime leaves full screen at the next frame it presents and refuses a
  // window size until then: the size waits for the first update after it.
  mWindowSizePending = vktWindowSetSize(mode.widthGet(), mode.heightGet()) != 0;
  mPendingWindowSize = mode.sizeGet();
  // A windowed mode counts as set even while its size is still pending.
  if (!fullScreen) return true;
  if (mFullScreenModeIndex < 0) mFullScreenModeIndex = runtimeModeIndexFind(mode);
  if (mFullScreenModeIndex < 0 || static_cast<size_t>(mFullScreenModeIndex) >= mRuntimeModes.size()) {
    krReport("krCDisplay::desktopScreenModeSetDo", "No display mode of %dx%d to go full screen with.\n",
             mode.widthGet(), mode.heightGet());
    return false;
  }
  const RuntimeMode& record = mRuntimeModes[static_cast<size_t>(mFullScreenModeIndex)];
  vktWindowSetFullscreen(&record);
  krLog("krCDisplay::desktopScreenModeSetDo", "Setting full screen resolution to %dx%d.\n", record.width,
        record.height);
  return true;
}

bool krCDisplay::frameSnapshotWriteDo(const krStr& path) { return vktSnapshotFrameWrite(path.c_str()) == 0; }

// The display on the runtime's window extension (a desktop), or on the fixed
// size of the device as the renderer reports it where the extension is absent.
#pragma once

#include <vector>

#include "krappcore/krIDisplay.h"

class krCDisplay : public krIDisplay {
 public:
  // The runtime's display-mode record, exchanged as 20 bytes.
  struct RuntimeMode {
    s32 width;
    s32 height;
    s32 bitsPerPixel;
    s32 refreshHz;
    u32 reserved;
  };
  static_assert(sizeof(RuntimeMode) == 20, "the runtime's display-mode record is 20 bytes");

  krCDisplay() = default;
  ~krCDisplay() override = default;

 protected:
  void updateDo(s32 elapsedMs) override;
  bool isFullScreenDo() override;
  bool isDesktopDo() override;
  krPoint fixedDisplaySizeGet() override;
  void screenModesFindDo() override;
  bool desktopScreenModeSetDo(const krCDisplayMode& mode, bool fullScreen) override;
  bool frameSnapshotWriteDo(const krStr& path) override;

  // Offers the runtime's records of 24 bits or more (or of no stated depth) as screen modes.
  void runtimeModesAdd();
  // The index of the runtime record of the mode's size (0, 24 or 32 bits), or -1.
  s32 runtimeModeIndexFind(const krCDisplayMode& mode) const;

  std::vector<RuntimeMode> mRuntimeModes;
  s32 mFullScreenModeIndex = -1;
  // A window size asked for while the window was still full screen.
  bool mWindowSizePending = false;
  krPoint mPendingWindowSize{0, 0};
};

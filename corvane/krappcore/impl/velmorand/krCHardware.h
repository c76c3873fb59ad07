// The hardware service on the runtime: the device query, the OS-exec and
// window extensions and the optional mouse extension.
#pragma once

#include "krappcore/krIHardware.h"

class krCHardware : public krIHardware {
 public:
  krStr extensionTextGet() override;
  bool startUpRefused() override;
  s32 urlOpen(const krStr& address) override;
  void systemCursorShow(bool visible) override;
  bool isDesktop() override;
  void clientAreaPointerCheck(s32 elapsedMs) override;

 private:
  bool mPointerInClientArea = true;
  bool mSystemCursorShown = true;  // what the window was last asked for (shown at start)
};

// Display modes of the primary display. SDL lists the real ones; the headless
// backend answers with a fixed list of common modes around a 1920x1080 desktop.
#pragma once

#include <vector>

namespace vkt::platform {

class WindowSystem;

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int refreshHz = 0;  // 0 in a request: any rate
};

// The modes of display 0 in the system's order; false when they can't be read.
bool DisplayModesList(const WindowSystem& windows, std::vector<DisplayMode>* modes);
// The desktop's current mode.
bool DisplayModeCurrent(const WindowSystem& windows, DisplayMode* mode);

// The fixed list of the headless backend (also its answer to the calls above).
const std::vector<DisplayMode>& HeadlessDisplayModes();
DisplayMode HeadlessDesktopMode();

}  // namespace vkt::platform

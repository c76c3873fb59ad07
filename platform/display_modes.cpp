// Display-mode queries: the headless list here, the SDL one beside it.
#include "platform/display_modes.h"

#include "platform/window.h"

namespace vkt::platform {

// Defined in display_modes_sdl.cpp and declared here rather than in the header, so a changed
// signature must be changed in both places.
bool DisplayModesListSdl(std::vector<DisplayMode>* modes);
bool DisplayModeCurrentSdl(DisplayMode* mode);

const std::vector<DisplayMode>& HeadlessDisplayModes() {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<DisplayMode> modes = {
      {640, 480, 32, 60},   {800, 600, 32, 60},   {1024, 768, 32, 60},  {1280, 720, 32, 60},
      {1280, 800, 32, 60},  {1280, 1024, 32, 60}, {1366, 768, 32, 60},  {1440, 900, 32, 60},
      {1600, 900, 32, 60},  {1680, 1050, 32, 60}, {1920, 1080, 32, 60},
  };
  return modes;
}

// Must remain one of the modes in the list above; it is the last entry there.
DisplayMode HeadlessDesktopMode() { return {1920, 1080, 32, 60}; }

bool DisplayModesList(const WindowSystem& windows, std::vector<DisplayMode>* modes) {
  if (modes == nullptr) return false;
  // The headless branch returns before any SDL call, since SDL video need not be running then.
  if (windows.Backend() == WindowBackend::Headless) {
    *modes = HeadlessDisplayModes();
    return true;
  }
  return DisplayModesListSdl(modes);
}

bool DisplayModeCurrent(const WindowSystem& windows, DisplayMode* mode) {
  if (mode == nullptr) return false;
  if (windows.Backend() == WindowBackend::Headless) {
    *mode = HeadlessDesktopMode();
    return true;
  }
  return DisplayModeCurrentSdl(mode);
}

}  // namespace vkt::platform

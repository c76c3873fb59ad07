// Display modes of display 0 through SDL (the window system has started SDL video).
#include <SDL.h>

#include "platform/display_modes.h"

namespace vkt::platform {

namespace {
DisplayMode FromSdl(const SDL_DisplayMode& mode) {
  int bits = int(SDL_BITSPERPIXEL(mode.format));
  // 24-bit depth in a 32-bit pixel is what applications know as 32 bpp.
  if (bits == 24 && SDL_BYTESPERPIXEL(mode.format) == 4) bits = 32;
  return {mode.w, mode.h, bits, mode.refresh_rate};
}
}  // namespace

bool DisplayModesListSdl(std::vector<DisplayMode>* modes) {
  int count = SDL_GetNumDisplayModes(0);
  if (count < 0) return false;
  modes->clear();
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0) modes->push_back(FromSdl(mode));
  }
  return true;
}

bool DisplayModeCurrentSdl(DisplayMode* mode) {
  SDL_DisplayMode current;
  if (SDL_GetDesktopDisplayMode(0, &current) != 0) return false;
  *mode = FromSdl(current);
  return true;
}

}  // namespace vkt::platform

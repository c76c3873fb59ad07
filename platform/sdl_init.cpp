#include "platform/sdl_init.h"

#include <SDL2/SDL.h>

namespace vkt::platform {

bool SdlSubsystemInit(uint32_t flags) {
  // The hint is read when SDL first comes up, whichever subsystem that is.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(flags) == 0;
}

}  // namespace vkt::platform

#include "platform/sdl_init.h"

#include <SDL2/SDL.h>

#include <csignal>

namespace vkt::platform {

bool SdlSubsystemInit(uint32_t flags) {
  // SDL puts its handlers in when it first comes up; the process's own
  // dispositions go back at once. (Asking SDL to leave them out instead
  // trips LeakSanitizer's walk of the threads at exit.)
  struct sigaction interrupt {}, terminate {};
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGTERM, nullptr, &terminate);
  const bool up = SDL_InitSubSystem(flags) == 0;
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &terminate, nullptr);
  return up;
}

}  // namespace vkt::platform

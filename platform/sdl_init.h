// SDL brought up the same way by every part of the platform layer that uses it.
#pragma once

#include <cstdint>

namespace vkt::platform {

// SDL_InitSubSystem(flags), with SDL's own signal handlers left out: SDL would
// turn SIGINT and SIGTERM into a quit event that only a window's event loop
// reads, so a host without one (headless, or before its window) could not be
// stopped. The subsystem is counted: each success wants SDL_QuitSubSystem.
bool SdlSubsystemInit(uint32_t flags);

}  // namespace vkt::platform

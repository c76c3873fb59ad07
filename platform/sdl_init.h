// SDL brought up the same way by every part of the platform layer that uses it.
#pragma once

#include <cstdint>

namespace vkt::platform {

// SDL_InitSubSystem(flags), keeping the process's own SIGINT and SIGTERM
// dispositions: SDL's handlers turn the signals into a quit event that only a
// window's event loop reads, so a host without one (headless, or before its
// window) could not be stopped. The subsystem is counted: each success wants
// SDL_QuitSubSystem.
bool SdlSubsystemInit(uint32_t flags);

}  // namespace vkt::platform

#include "platform/sdl_init.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <csignal>
#include <initializer_list>

#include "platform/gl_loader.h"

namespace vkt::platform {
namespace {

// In an address-sanitizer build the X11 libraries SDL opens for its video stay
// mapped after SDL closes them: the blocks they hang on the display stay
// until exit, and the leak check must still see whose they are instead of an
// unknown, unloaded module. In a thread-sanitizer build Mesa's libraries are
// named in the suppressions as libraries whose calls go unchecked, and the
// checker ends the program when a library so named is unloaded.
void KeepVideoLibrariesMapped(uint32_t flags) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if ((flags & SDL_INIT_VIDEO) == 0) return;
#if defined(__SANITIZE_ADDRESS__)
  for (const char* name : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXi.so.6",
                           "libXfixes.so.3", "libXrandr.so.2", "libXss.so.1", "libXxf86vm.so.1", "libxkbcommon.so.0",
                           "libX11-xcb.so.1", "libxcb.so.1"})
    dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif
  // SDL's X11 window picks its visual through GLX, which opens Mesa's
  // software driver and closes it again.
  GlKeepMesaMapped();
#else
  (void)flags;
#endif
}

}  // namespace

bool SdlSubsystemInit(uint32_t flags) {
  // SDL puts its handlers in when it first comes up; the process's own
  // dispositions go back at once. (Asking SDL to leave them out instead
  // trips LeakSanitizer's walk of the threads at exit.)
  struct sigaction interrupt {}, terminate {};
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGTERM, nullptr, &terminate);
  KeepVideoLibrariesMapped(flags);
  const bool up = SDL_InitSubSystem(flags) == 0;
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &terminate, nullptr);
  return up;
}

}  // namespace vkt::platform

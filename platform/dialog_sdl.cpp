// Dialogs as SDL2 message boxes on the desktop.
#include <SDL2/SDL.h>

#include <string>

#include "platform/crash_signals.h"
#include "platform/dialog.h"
#include "platform/sdl_init.h"

namespace vkt::platform {

namespace {
// SDL draws button labels as given; the '&' of a keyboard accelerator is not shown.
std::string WithoutAccelerator(const char* label) {
  std::string out;
  for (const char* p = label; p && *p; ++p)
    if (*p != '&') out += *p;
  return out;
}
}  // namespace

int DialogErrorShowSdl(const ErrorDialogRequest& request) {
  const std::string breakLabel = WithoutAccelerator(request.breakLabel ? request.breakLabel : "&Break");
  SDL_MessageBoxButtonData buttons[3];
  int count = 0;
  auto add = [&](int result, const char* label) {
    Uint32 flags = 0;
    if (result == request.defaultResult) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (result == kDialogContinue) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[count++] = SDL_MessageBoxButtonData{flags, result, label};
  };
  if (request.buttonSet >= 1) add(kDialogBreak, breakLabel.c_str());
  add(kDialogContinue, "Continue");
  if (request.buttonSet >= 2) add(kDialogIgnoreAll, "Ignore All");

  std::string message;
  message += request.title ? request.title : "";
  message += "\n";
  message += request.subtitle ? request.subtitle : "";
  message += "\n\n";
  message += request.text ? request.text : "";

  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_ERROR;
  box.title = request.caption ? request.caption : "";
  box.message = message.c_str();
  box.numbuttons = count;
  box.buttons = buttons;
  // A box can be asked for before any window exists; SDL's X11 box needs the video
  // subsystem up to find the display (the subsystem is counted, so this nests).
  if (!SdlSubsystemInit(SDL_INIT_VIDEO)) return -1;
  int pressed = -1;
  // The box waits for the person as long as they take: the report of a crash
  // that shows it is not cut short meanwhile.
  CrashWatchHold();
  const int shown = SDL_ShowMessageBox(&box, &pressed);
  CrashWatchResume();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (shown != 0) return -1;
  // Closing the box without a button is a Continue.
  return pressed < 0 ? kDialogContinue : pressed;
}

}  // namespace vkt::platform

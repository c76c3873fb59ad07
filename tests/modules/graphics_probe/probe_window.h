// The runtime's "vktWindow" extension table as the probes call it (its first
// nine entries), for the scenarios that switch to fullscreen and back.
#pragma once

#include "kvcrt/api/kv_api.h"

namespace probe {

struct DisplayModeRecord {
  s32 width, height, bitsPerPixel, refreshHz;
  u32 reserved;
};

struct WindowExt {
  const char* (*getErrorString)();
  s32 (*getError)();
  s32 (*registerCallback)(s32, vktCallbackFn, void*);
  s32 (*unRegisterCallback)(s32, vktCallbackFn);
  s32 (*setInt)(s32, s32);
  s32 (*getInt)(s32);
  s32 (*getDisplayModes)(DisplayModeRecord*, s32*);
  vktBool (*hasDisplayMode)(s32, s32);
  s32 (*setFullscreen)(const DisplayModeRecord*);
};

// Fills the table; false when the host has no such extension.
inline bool WindowExtGet(WindowExt* window) {
  *window = WindowExt{};
  return vktExtGet("vktWindow", window, s32(sizeof *window)) == 0 && window->setFullscreen != nullptr;
}

}  // namespace probe

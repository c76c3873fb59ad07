// A game module for the display's end-to-end tests. With [probe] action =
// surface it fills the software surface with a 565 pattern and shows it;
// with script it shows frames (at most [probe] frames, default 600) and writes
// to ram://script.txt every key, character, pointer and window callback it
// gets, each with the count of frames shown before it, until a quit request;
// otherwise it registers for key and pointer events, writes ram://ready.txt,
// then yields until Q is pressed, the window is closed or 30 seconds pass, and
// writes what it saw to ram://events.txt.
#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"

namespace {

char g_events[4096];
size_t g_length = 0;

void Append(const char* text) {
  size_t n = std::strlen(text);
  if (g_length + n >= sizeof g_events) return;
  std::memcpy(g_events + g_length, text, n);
  g_length += n;
}
bool g_done = false;

void WriteFile(const char* path, const char* text, size_t length) {
  vktFile* file = vktFileOpen(path, "wb");
  if (!file) return;
  vktFileWrite(text, 1, length, file);
  vktFileClose(file);
}

s32 OnKey(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  char line[32];
  std::snprintf(line, sizeof line, "K%d%c\n", d[0], d[1] ? '+' : '-');
  Append(line);
  if (d[0] == 39 && !d[1]) g_done = true;  // Q released
  return 0;
}

s32 OnButton(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  char line[64];
  std::snprintf(line, sizeof line, "B%d%c%d,%d\n", d[0], d[1] ? '+' : '-', d[2], d[3]);
  Append(line);
  return 0;
}

// ---- action = script ----

s32 g_shown = 0;  // frames this probe has shown, the one being shown included

void Log(const char* format, s32 a = 0, s32 b = 0, s32 c = 0) {
  char line[96];
  int n = std::snprintf(line, sizeof line, "%d ", g_shown);
  std::snprintf(line + n, sizeof line - size_t(n), format, a, b, c);
  Append(line);
  Append("\n");
}

s32 ScriptKey(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  Log(d[1] ? "key-down %d" : "key-up %d", d[0]);
  return 0;
}
s32 ScriptChar(void* data, void*) {
  Log("char %04x", *static_cast<const u16*>(data));
  return 0;
}
s32 ScriptButton(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  Log(d[1] ? "button-down %d %d,%d" : "button-up %d %d,%d", d[0], d[2], d[3]);
  return 0;
}
s32 ScriptMotion(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  Log("move %d,%d", d[0], d[1]);
  return 0;
}
s32 ScriptWindow(void*, void* user) {
  Log(user ? "activated" : "deactivated");
  return 0;
}

// The first entries of the vktWindow extension as the game module binds them.
struct WindowExt {
  const char* (*getErrorString)();
  s32 (*getError)();
  s32 (*registerCallback)(s32, vktCallbackFn, void*);
};

s32 SettingInt(const char* key, s32 fallback) {
  char text[64] = "";
  if (vktConfigGetString("probe", key, text) != 0 || !text[0]) return fallback;
  s32 value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return value;
}

void Script() {
  vktKeyboardRegister(0, &ScriptKey, nullptr);
  vktKeyboardRegister(1, &ScriptChar, nullptr);
  vktKeyboardSetInt(4, 1);
  vktPointerRegister(0, &ScriptButton, nullptr);
  vktPointerRegister(1, &ScriptMotion, nullptr);
  WindowExt window{};
  if (vktExtGet("vktWindow", &window, s32(sizeof window)) == 0) {
    window.registerCallback(2, &ScriptWindow, nullptr);
    window.registerCallback(3, &ScriptWindow, &window);
  }
  s32 frames = SettingInt("frames", 600);
  u16* pixels = static_cast<u16*>(vktSurfacePtr());
  s32 w = vktSurfaceGetInt(0), h = vktSurfaceGetInt(1), pitch = vktSurfaceGetInt(2) / 2;
  while (g_shown < frames) {
    vktKeyboardUpdate();
    vktPointerUpdate();
    if (vktDeviceCheckQuitRequest()) {
      Log("quit-request");
      break;
    }
    // Counted first: the callbacks of this frame's events run inside its show.
    ++g_shown;
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) pixels[y * pitch + x] = u16(g_shown);
    vktSurfaceShow();
  }
  Log("end");
  WriteFile("ram://script.txt", g_events, g_length);
}

}  // namespace

// The pattern the test expects back: red from x, green from y, blue from both.
void Surface() {
  u16* pixels = static_cast<u16*>(vktSurfacePtr());
  s32 w = vktSurfaceGetInt(0), h = vktSurfaceGetInt(1), pitch = vktSurfaceGetInt(2) / 2;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) pixels[y * pitch + x] = u16(((x & 31) << 11) | ((y & 63) << 5) | ((x + y) & 31));
  vktSurfaceShow();
}

int main(int, char**) {
  char action[256] = "";
  vktConfigGetString("probe", "action", action);
  if (!std::strcmp(action, "none")) return 0;
  if (!std::strcmp(action, "script")) {
    Script();
    return 0;
  }
  if (!std::strcmp(action, "surface")) {
    Surface();
    return 0;
  }
  vktKeyboardRegister(0, &OnKey, nullptr);
  vktPointerRegister(0, &OnButton, nullptr);
  WriteFile("ram://ready.txt", "ready", 5);
  for (int i = 0; i < 3000 && !g_done; ++i) {
    vktDeviceYield(10);
    vktKeyboardUpdate();
    vktPointerUpdate();
    if (vktDeviceCheckQuitRequest()) {
      Append("quit\n");
      break;
    }
  }
  WriteFile("ram://events.txt", g_events, g_length);
  return 0;
}

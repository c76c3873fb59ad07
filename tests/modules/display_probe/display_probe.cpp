// A game module for the display's end-to-end tests. With [probe] action =
// surface it fills the software surface with a 565 pattern and shows it;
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

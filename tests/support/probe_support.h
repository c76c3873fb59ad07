// Module-side helpers shared by the framework's test probes (game modules the
// end-to-end tests run in the real host): their [probe] settings, files they
// write for the test to read, and the frame on screen read back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"

namespace probe {

// A [probe] setting, or the fallback when it is not there.
inline std::string Setting(const char* key, const char* fallback = "") {
  char value[512] = "";
  if (vktConfigGetString("probe", key, value) != 0) return fallback;
  return value;
}

inline s32 IntSetting(const char* key, s32 fallback) {
  s32 value = fallback;
  if (vktConfigGetInt("probe", key, &value) != 0) value = fallback;
  return value;
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
  if (vktFile* file = vktFileOpen(path.c_str(), "wb")) {
    vktFileWrite(data, 1, size, file);
    vktFileClose(file);
  }
}

// Starts the renderer; without one the probe's whole report is
// "renderer=none", for the test to tell a missing GL from a failed scenario.
inline bool RendererStart() {
  if (KvZrInit()) return true;
  const std::string report = "renderer=none\n";
  WriteFile("ram://report.txt", report.data(), report.size());
  return false;
}

// The frame on screen into ram://frame<update>.rgba, rows from the top,
// RGBA; returns its "size=<w>x<h>\n" report line.
inline std::string FrameSave(s32 update) {
  const s32 width = s32(g_kvZr->deviceWidth), height = s32(g_kvZr->deviceHeight);
  std::vector<u8> pixels(size_t(width) * size_t(height) * 4), rows(pixels.size());
  ::glReadPixels(0, 0, width, height, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixels.data());
  const size_t pitch = size_t(width) * 4;
  for (s32 y = 0; y < height; ++y)
    std::memcpy(&rows[size_t(y) * pitch], &pixels[size_t(height - 1 - y) * pitch], pitch);
  WriteFile("ram://frame" + std::to_string(update) + ".rgba", rows.data(), rows.size());
  return "size=" + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

}  // namespace probe

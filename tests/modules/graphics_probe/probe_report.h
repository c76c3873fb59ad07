// The report the graphics and renderer probes leave in ram://report.txt (one
// "key=value" a line) and their [probe] settings; a fixed buffer, so reporting
// never allocates.
#pragma once

#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "probe_shim.h"

namespace probe {

struct Report {
  char text[16384] = "";
  size_t length = 0;
  template <typename... Values>
  void Add(const char* format, Values... values) {
    int n = std::snprintf(text + length, sizeof text - length, format, values...);
    if (n > 0) length = length + size_t(n) < sizeof text ? length + size_t(n) : sizeof text - 1;
  }
};

inline Report g_report;

inline void WriteReport() {
  vktFile* file = vktFileOpen("ram://report.txt", "wb");
  if (!file) return;
  vktFileWrite(g_report.text, 1, g_report.length, file);
  vktFileClose(file);
}

inline bool Setting(const char* key, char* out) {
  out[0] = 0;
  return vktConfigGetString("probe", key, out) == 0;
}

// The calls and last arguments the shim saw for each GL entry [probe] watch names.
inline void ReportWatched() {
  char watch[256];
  if (!Setting("watch", watch)) return;
  for (char* name = watch; *name;) {
    char* end = std::strchr(name, ',');
    if (end) *end = 0;
    double values[12];
    const s32 n = probeshim::Arguments(name, values, 12);
    g_report.Add("calls.%s=%d", name, probeshim::Calls(name));
    for (s32 i = 0; i < n; ++i) g_report.Add(i ? ",%g" : ";%g", values[i]);
    g_report.Add("\n");
    if (!end) break;
    name = end + 1;
  }
}

}  // namespace probe

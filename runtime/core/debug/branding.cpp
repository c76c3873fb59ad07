// The brand name that stands for the kit's name in dialog and window captions.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/debug/debug.h"
#include "core/text/text.h"

// Swaps the kit's name for a brand name read from a small file in the SDK folder. The first
// replacement loads the brand, which then stays fixed for the process, so the hooks that supply
// the folder must be installed before it.
const DebugRuntimeHooks* DebugHooks();

namespace {

constexpr char kKitName[] = "Velmorand";
constexpr s32 kKitNameLength = sizeof kKitName - 1;

char g_brand[256] = "Velmorand";
std::once_flag g_brandOnce;

// The brand file is plain text: the name, then optional line ends.
void ReadBrandFile(const char* folder) {
  char path[512];
  vktSnprintf(path, sizeof path, "%s/brd/sdkident.ast", folder);
  FILE* file = std::fopen(path, "rb");
  if (!file) return;
  char text[257];
  // Reads at most 256 bytes into 257, leaving room for the terminator.
  size_t length = std::fread(text, 1, 256, file);
  std::fclose(file);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  if (length == 0) return;
  if (length > sizeof g_brand - 1) length = sizeof g_brand - 1;
  text[length] = 0;
  vktStrLCpy(g_brand, text, sizeof g_brand);
}

// A terminator in the text fails the comparison, so a short tail is never read past its end.
bool MatchesKitName(const char* text) {
  for (s32 i = 0; i < kKitNameLength; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    char k = kKitName[i];
    if (k >= 'A' && k <= 'Z') k = static_cast<char>(k + 32);
    if (c != k) return false;
  }
  return true;
}

}  // namespace

void BrandingLoad() {
  std::call_once(g_brandOnce, [] {
    char folder[256];
    const DebugRuntimeHooks* hooks = DebugHooks();
    // VKT_DIR is consulted only when the hook yields no folder, not when that folder lacks a brand
    // file.
    if (hooks && hooks->sdkFolder && hooks->sdkFolder(folder, sizeof folder)) {
      ReadBrandFile(folder);
    } else if (const char* kit = std::getenv("VKT_DIR"); kit && *kit) {
      ReadBrandFile(kit);
    }
  });
}

// Appends to what the buffer already holds, so it must be terminated beforehand. Output that
// doesn't fit is cut.
void BrandingReplaceName(const char* source, char* out, s32 size) {
  if (!source || !out || size <= 0) return;
  BrandingLoad();
  s32 length = 0;
  while (length < size && out[length]) ++length;
  if (length >= size) return;
  auto append = [&](char c) {
    if (length < size - 1) out[length++] = c;
  };
  for (const char* p = source; *p;) {
    if (MatchesKitName(p)) {
      for (const char* b = g_brand; *b; ++b) append(*b);
      p += kKitNameLength;
    } else {
      append(*p++);
    }
  }
  out[length] = 0;
}

// The built-in extension "vktClipboard": the system clipboard's text through
// the window layer (the X11 clipboard with a window, an in-process store
// headless). Clipboard text is handed over as the bytes it holds.
#include <cstring>
#include <string>

#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "display/window/main_window.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_sensors.h"

namespace {

constexpr const char* kName = "vktClipboard";
constexpr s32 kErrorParam = 1;

u32 Hash() {
  static const u32 hash = ExtNameHash(kName);
  return hash;
}

const char* ErrorGetStringEntry() { return ErrorGetString(s32(Hash())); }
s32 ErrorGetEntry() { return ErrorGet(s32(Hash())); }

s32 SetText(const char* text) {
  if (!text) return 1;
  return WindowClipboardSetText(text) ? 0 : 1;
}

// The copied length + 1; 0 when there is no text, -1 when the clipboard
// cannot be read (no window) or there is nowhere to copy to.
s32 GetText(char* buffer, s32 size) {
  if (!buffer || size < 1) {
    ErrorReport(s32(Hash()), kErrorParam, 1, nullptr);
    return -1;
  }
  std::string text;
  if (!WindowClipboardText(&text)) return -1;
  if (text.empty()) return 0;
  size_t copied = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return s32(copied) + 1;
}

const vktClipboardExt kTable = {&ErrorGetStringEntry, &ErrorGetEntry, &SetText, &GetText};
static_assert(sizeof kTable == 4 * sizeof(void*), "vktClipboard has 4 functions");

}  // namespace

void vktClipboardExtRegister() { ExtRegister(kName, &kTable, s32(sizeof kTable), nullptr, nullptr, nullptr, 0); }

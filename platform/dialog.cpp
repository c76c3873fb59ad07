// Chooses the dialog backend.
#include "platform/dialog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vkt::platform {

namespace {
std::atomic<bool> g_forceHeadless{false};

bool HasDisplay() {
  // The dummy and offscreen drivers show nothing to a person, so they count as no display even
  // when DISPLAY is set. A display variable that is set but empty counts as unset.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}
}  // namespace

bool DialogIsHeadless() { return g_forceHeadless.load() || !HasDisplay(); }
void DialogForceHeadless(bool on) { g_forceHeadless.store(on); }

// A negative result from the SDL dialog falls through to the headless one; zero or more is the
// answer.
int DialogErrorShow(const ErrorDialogRequest& request) {
  if (!DialogIsHeadless()) {
    int result = DialogErrorShowSdl(request);
    if (result >= 0) return result;
  }
  return DialogErrorShowHeadless(request);
}

bool DialogReadString(const ReadStringRequest& request, char* out, size_t size) {
  if (!out || size == 0) return false;
  // The caller gets an empty string even if no backend writes to the buffer.
  out[0] = 0;
  if (!DialogIsHeadless()) {
    int result = DialogReadStringSdl(request, out, size);
    if (result >= 0) return result == 1;
  }
  return DialogReadStringHeadless(request, out, size);
}

void DialogWipe(void* block, size_t size) {
  // Writes through volatile must be carried out, so the compiler cannot drop the wipe of a block
  // that is not read again.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(block);
  while (size--) *p++ = 0;
}

}  // namespace vkt::platform

namespace vkt::platform {

void DialogCopyUtf8(const char* text, size_t length, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = length < size - 1 ? length : size - 1;
  if (n < length) {
    // Step back over continuation bytes to the start of the cut character, then drop
    // that character unless it is complete inside the n bytes.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // With 61 C3 A9 and size 3, n starts at 2, where A9 is a continuation byte; start steps back
    // to 1 and only 61 is kept.
    n = start;
  }
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace vkt::platform

// The library holder: made on first use, gone when the last user lets go.
#include "services/camera/camera_library.h"

#include <cstring>
#include <mutex>
#include <new>

#include "core/config/config.h"
#include "core/error/error_store.h"

namespace {
// Shares one counted CameraLibrary between its users. Acquire reads the CameraSource setting only
// when it makes the instance, so a changed setting counts only after the last Release has deleted
// the old one. The mutex guards both the pointer and the count, and each non-null Acquire needs
// one Release.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return *a == *b;
}

std::mutex g_lock;
CameraLibrary* g_instance = nullptr;
s32 g_uses = 0;
}  // namespace

CameraLibrary* CameraLibraryAcquire() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_instance) {
    char source[256] = {};
    {
      ErrorSuppressScope quiet;
      if (ConfigGetRuntimeString("CameraSource", source) != 0) source[0] = '\0';
    }
    g_instance = new (std::nothrow) CameraLibrary;
    // Returns before the count moves, so a failed Acquire must not be paired with a Release.
    if (!g_instance) return nullptr;
    g_instance->kind = SameIgnoringCase(source, "pattern") ? vkt::platform::CameraSourceKind::Pattern
                                                          : vkt::platform::CameraSourceKind::V4l2;
  }
  ++g_uses;
  return g_instance;
}

void CameraLibraryRelease() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_uses <= 0) return;
  if (--g_uses == 0) {
    delete g_instance;
    g_instance = nullptr;
  }
}

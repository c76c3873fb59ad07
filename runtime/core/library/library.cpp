#include "core/library/library.h"

#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/text/text.h"
#include "platform/files.h"
#include "platform/library.h"

namespace {

thread_local char t_loadError[512];

void RememberLoadError(const char* path) {
  vktSnprintf(t_loadError, sizeof t_loadError, "%s", vkt::platform::LibraryLastError());
  if (!t_loadError[0]) vktSnprintf(t_loadError, sizeof t_loadError, "cannot load %s", path);
}

// A relative host path must still contain a '/', or the system loader would
// search its library path instead of opening the file we mean.
void AnchorRelative(const char* host, char* out, s32 size) {
  if (vktStrChr(host, '/'))
    vktStrLCpy(out, host, size);
  else
    vktSnprintf(out, size, "./%s", host);
}

}  // namespace

void* vktLibraryLoad(const char* path) {
  if (!path || !*path) return nullptr;
  // The runtime path comes first, so a module or extension named in data can
  // never be replaced by a same-named library elsewhere on the system.
  char host[256];
  {
    ErrorSuppressScope quiet;
    if (vktFileGetHostPath(host, path, 9, sizeof host, VKT_MODULE_FILE) == 0 && vktFileCheckExists(path)) {
      // Host paths are folded to lower case; the library loader needs the spelling on disk.
      char onDisk[256];
      if (!vkt::platform::PathResolve(host, onDisk, sizeof onDisk)) vktStrLCpy(onDisk, host, sizeof onDisk);
      char anchored[260];
      AnchorRelative(onDisk, anchored, sizeof anchored);
      if (void* handle = vkt::platform::LibraryOpen(anchored)) return handle;
      RememberLoadError(path);
      return nullptr;
    }
  }
  // Bare names without a drive (libEGL.so.1 and the like) are system libraries.
  if (!PathHasDrive(path)) {
    if (void* handle = vkt::platform::LibraryOpen(path)) return handle;
  }
  RememberLoadError(path);
  return nullptr;
}

s32 vktLibraryUnload(void* library) { return vkt::platform::LibraryClose(library) ? 0 : 1; }

const char* vktLibraryGetErrorString() { return ""; }

void* vktLibraryGetSymbol(void* library, const char* name) { return vkt::platform::LibrarySymbol(library, name); }

const char* LibraryLastLoadError() { return t_loadError; }

void* const kVktLibraryExtTable[8] = {
    reinterpret_cast<void*>(&vktLibraryLoad), reinterpret_cast<void*>(&vktLibraryUnload),
    reinterpret_cast<void*>(&vktLibraryGetErrorString), reinterpret_cast<void*>(&vktLibraryGetSymbol),
    reinterpret_cast<void*>(&vktLibraryLoad), reinterpret_cast<void*>(&vktLibraryUnload),
    reinterpret_cast<void*>(&vktLibraryGetErrorString), reinterpret_cast<void*>(&vktLibraryGetSymbol),
};

// Run-time loading of EGL and GLES with dlopen.
#include "platform/gl_loader.h"

#include <dlfcn.h>
#include <link.h>

namespace vkt::platform {
namespace {

std::string LastDlError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

// In the sanitizer builds the GL libraries stay mapped after close. The leak
// check at exit must still see the blocks they keep in their own globals, or
// it reports each of them as lost from an unknown, unloaded module; the thread
// checker leaves calls from them unchecked by name and ends the program when
// a library so named is unloaded.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

bool OpenOne(const std::string& path, GlLibrary* lib) {
  // Local binding: the host's own symbols must never be taken for GL ones and
  // the other way round.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
  if (handle == nullptr) {
    if (!lib->error.empty()) lib->error += "; ";
    lib->error += LastDlError();
    return false;
  }
  lib->handle = handle;
  lib->path = path;
  return true;
}

}  // namespace

bool GlLibraryOpen(const std::string& folder, const std::string& name, GlLibrary* lib) {
  GlLibraryClose(lib);
  lib->name = name;
  if (!folder.empty()) {
    std::string local = folder + (folder.back() == '/' ? "" : "/") + name;
    if (OpenOne(local, lib)) {
      lib->error.clear();
      return true;
    }
  }
  if (OpenOne(name, lib)) {
    lib->error.clear();
    return true;
  }
  return false;
}

bool GlLibraryOpenPath(const std::string& path, GlLibrary* lib) {
  GlLibraryClose(lib);
  lib->name = path;
  return OpenOne(path, lib);
}

void GlLibraryClose(GlLibrary* lib) {
  if (lib->handle != nullptr) dlclose(lib->handle);
  *lib = GlLibrary{};
}

void* GlLibrarySymbol(const GlLibrary& lib, const char* name) {
  if (lib.handle == nullptr || name == nullptr) return nullptr;
  return dlsym(lib.handle, name);
}

void GlKeepMesaMapped() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The vendor libraries open Mesa's software driver from the dri folder
  // beside them and close it again with the display. Once kept, they stay:
  // the first call does it for every later display and window.
  static const bool kept = [] {
    for (const char* vendor : {"libEGL_mesa.so.0", "libGLX_mesa.so.0"}) {
      void* handle = dlopen(vendor, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
      link_map* map = nullptr;
      if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        std::string folder = map->l_name;
        folder.erase(folder.find_last_of('/') + 1);
        dlopen((folder + "dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
      }
    }
    return true;
  }();
  (void)kept;
#endif
}

bool GlLoader::Load(const Request& request) {
  Unload();
  GlKeepMesaMapped();
  bool gles2 = request.glesVersion == 2;
  const char* names[kSlotCount] = {gles2 ? kGles2LibraryName : kGles1LibraryName, kEglLibraryName,
                                   gles2 ? kGles1LibraryName : kGles2LibraryName};
  for (int slot = 0; slot < kSlotCount; ++slot) {
    GlLibrary& lib = libraries_[slot];
    if (!request.overrides[slot].empty())
      GlLibraryOpenPath(request.overrides[slot], &lib);
    else
      GlLibraryOpen(request.folder, names[slot], &lib);
    if (slot != kOtherGles && lib.handle == nullptr) return false;
  }
  return true;
}

void GlLoader::Unload() {
  // EGL last: the GLES libraries dispatch through it.
  GlLibraryClose(&libraries_[kOtherGles]);
  GlLibraryClose(&libraries_[kGles]);
  GlLibraryClose(&libraries_[kEgl]);
}

void* GlLoader::Find(const char* name) const {
  if (void* found = GlLibrarySymbol(libraries_[kGles], name)) return found;
  return GlLibrarySymbol(libraries_[kEgl], name);
}

void* GlLoader::FindExtension(const char* name) const {
  using GetProcAddress = void* (*)(const char*);
  auto getProc = reinterpret_cast<GetProcAddress>(GlLibrarySymbol(libraries_[kEgl], "eglGetProcAddress"));
  return getProc != nullptr && name != nullptr ? getProc(name) : nullptr;
}

std::string GlLoader::Report() const {
  static const char* kSlotNames[kSlotCount] = {"GLES", "EGL", "other GLES"};
  std::string report;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const GlLibrary& lib = libraries_[slot];
    report += kSlotNames[slot];
    report += ": ";
    if (lib.handle != nullptr)
      report += "loaded " + lib.path;
    else if (lib.name.empty())
      report += "not tried";
    else
      report += "failed " + lib.name + " (" + lib.error + ")";
    report += '\n';
  }
  return report;
}

}  // namespace vkt::platform

// Loading the OpenGL ES and EGL libraries at run time. The runtime contains no
// GL implementation: it opens Mesa's libraries (from a folder beside the host
// first, then the system's library path) and finds the entry points by name.
#pragma once

#include <string>

namespace vkt::platform {

// The system's file names of the three libraries.
constexpr const char* kEglLibraryName = "libEGL.so.1";
constexpr const char* kGles2LibraryName = "libGLESv2.so.2";
constexpr const char* kGles1LibraryName = "libGLESv1_CM.so.1";

struct GlLibrary {
  std::string name;     // file name asked for
  std::string path;     // what was opened: folder/name, or the bare name from the system path
  void* handle = nullptr;
  std::string error;    // why it could not be opened (each place tried)
};

// Opens folder/name (when folder is not empty), else name from the system
// path; false with lib->error naming both attempts.
bool GlLibraryOpen(const std::string& folder, const std::string& name, GlLibrary* lib);
// Opens exactly this file (a configured override); no fallback.
bool GlLibraryOpenPath(const std::string& path, GlLibrary* lib);
void GlLibraryClose(GlLibrary* lib);
void* GlLibrarySymbol(const GlLibrary& lib, const char* name);

// In the sanitizer builds: Mesa's vendor libraries and its software driver,
// which the GL libraries open and close by themselves, stay mapped until exit
// (see gl_loader.cpp). Does nothing in other builds.
void GlKeepMesaMapped();

// The three libraries of a back end, in the order the binding searches them:
// the back end's GLES library, EGL, and the other GLES library (optional).
class GlLoader {
 public:
  enum Slot { kGles = 0, kEgl = 1, kOtherGles = 2, kSlotCount = 3 };

  struct Request {
    int glesVersion = 2;        // 2: GLES 2.0 back end, anything else: GLES 1.x
    std::string folder;         // searched before the system path; may be empty
    std::string overrides[kSlotCount];  // an exact path for a slot, when not empty
  };

  GlLoader() = default;
  GlLoader(const GlLoader&) = delete;
  GlLoader& operator=(const GlLoader&) = delete;
  ~GlLoader() { Unload(); }

  // Opens the three libraries (closing earlier ones); false when the GLES or
  // the EGL library can't be opened. A missing third library is not a failure.
  bool Load(const Request& request);
  void Unload();
  bool Loaded() const { return libraries_[kGles].handle != nullptr && libraries_[kEgl].handle != nullptr; }

  // The entry point in the GLES library, then in EGL; null when neither has it.
  void* Find(const char* name) const;
  // Extension entry points through the EGL library's eglGetProcAddress.
  void* FindExtension(const char* name) const;

  const GlLibrary& Library(Slot slot) const { return libraries_[slot]; }
  // One line per slot: where each library came from or why it failed.
  std::string Report() const;

 private:
  GlLibrary libraries_[kSlotCount];
};

}  // namespace vkt::platform

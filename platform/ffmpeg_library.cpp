#include "platform/ffmpeg_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/library.h"

namespace vkt::platform {

namespace {

// The sonames of the versions the decoders were compiled against. Plain
// strings: the loading thread may still read them while the process ends, when
// objects with destructors are being destroyed.
#define VKT_FFMPEG_NUMBER(major) #major
#define VKT_FFMPEG_SONAME(library, major) "lib" #library ".so." VKT_FFMPEG_NUMBER(major)

struct Handles {
  void* avutil = nullptr;
  void* swresample = nullptr;
  void* swscale = nullptr;
  void* avcodec = nullptr;
  void* avformat = nullptr;
};

FfmpegLibrary g_library;
const FfmpegLibrary* g_opened = nullptr;
std::once_flag g_once;

template <typename F>
bool Find(void* handle, const char* name, F* out) {
  *out = handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
  return *out != nullptr;
}

constexpr const char* kSonames[] = {
    VKT_FFMPEG_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),   VKT_FFMPEG_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    VKT_FFMPEG_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), VKT_FFMPEG_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    VKT_FFMPEG_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)};

void OpenOnce() {
  // Kept for the life of the process: decoders may run until its end.
  Handles h;
  void** handles[] = {&h.avutil, &h.swresample, &h.swscale, &h.avcodec, &h.avformat};
  for (size_t i = 0; i < std::size(kSonames); ++i) *handles[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
  bool all = true;
#define VKT_FFMPEG_FIND(library, name) all = Find(h.library, #name, &g_library.name) && all;
  VKT_FFMPEG_FUNCTIONS(VKT_FFMPEG_FIND)
#undef VKT_FFMPEG_FIND
  if (!all) return;
  // FFmpeg's own log stays quiet.
  g_library.av_log_set_level(AV_LOG_QUIET);
  g_opened = &g_library;
}

}  // namespace

const FfmpegLibrary* FfmpegLibraryOpen() {
  std::call_once(g_once, OpenOnce);
  return g_opened;
}

const FfmpegLibrary& Ff() { return g_library; }

void FfmpegLibraryPreload() {
  static std::once_flag started;
  std::call_once(started, [] {
    // Set when the process ends: the loading thread then stops at the next
    // shared object instead of loading and initialising libraries in a
    // process whose own objects are being destroyed.
    static std::atomic<bool> ending{false};
    if (std::atexit([] { ending.store(true); }) != 0) return;
    // Detached: it only ever takes the once flag, which a decoder that needs
    // the libraries before it is done waits on. The libraries come in stages,
    // so that the application's own loads meanwhile wait little.
    try {
      std::thread([] {
        for (const char* soname : kSonames) LibraryLoadInStages(soname, &ending);
        if (!ending.load()) FfmpegLibraryOpen();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the first decoder loads the libraries itself.
    }
  });
}

}  // namespace vkt::platform

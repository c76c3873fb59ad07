// The software surface, its back buffer and its presentation.
#include "display/surface/surface.h"

#include <atomic>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "platform/png_writer.h"
#include "platform/present.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

WindowView vktSurfaceGetWindow();

namespace {

constexpr u32 kDevice = VKT_MODULE_SURFACE;
constexpr u32 kDisplayPixelType = kPixel8888;  // the presenter's 0x00RRGGBB frames

// The application draws into app, presentation converts device into offscreen, and the presenter
// takes its frame from offscreen. After a rebuild app and device describe the same pixels; they
// are freed through device, so app must never be freed as well.
struct SurfaceState {
  vktSurfaceImage app{};
  vktSurfaceImage device{};
  s32 direction = 0;
  s32 dirtyLeft = -1, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0;  // left -1: nothing recorded
  // Set by SurfaceViewResized and taken by vktSurfaceShow, which does the rebuild; until then the
  // buffers keep their old size.
  std::atomic<bool> resized{false};
  WindowView view = plat::kNoView;
  // The frame in the display's format; zeroed memory from the OS heap, which
  // gives fresh pages as they come (zero) rather than writing zeros over them.
  std::unique_ptr<u8, decltype(&vktFreeOS)> offscreen{nullptr, &vktFreeOS};
  s32 offscreenWidth = 0, offscreenHeight = 0;
  std::unique_ptr<plat::Presenter> presenter;  // message thread
};
// Never destroyed: the message thread may present while static objects go at exit.
SurfaceState& g_surface = *new SurfaceState;

// Data of event 1, sent after each successful rebuild. It lives on the sender's stack, so a
// listener may use it only during the call.
struct SizeRecord {
  u8 flags[4];
  s32 width, height, rotation, pitch;
};
// Data of event 0, sent by vktSurfaceShow before the frame is converted, under the same lifetime
// rule as SizeRecord.
struct ShowRecord {
  vktSurfaceImage app, device;
  s32 zero0, zero1, width, height, zero2;
};

u64 RebuildOnWindowThread() {
  s32 w = 0, h = 0;
  WindowClientSize(&w, &h);
  // A window without a client area leaves the present buffers in use and reports failure.
  if (w <= 0 || h <= 0) return 1;
  size_t bytes = size_t(w) * 2 * size_t(h);
  // Both new buffers are obtained before the old one is freed, so running out of memory leaves the
  // previous surface intact. At 640 x 480 this one takes 614400 bytes and the offscreen frame
  // 1228800.
  void* pixels = vktCallocOS(bytes, 1);
  if (!pixels) return 1;
  auto* offscreen = static_cast<u8*>(vktCallocOS(size_t(w) * 4, size_t(h)));
  if (!offscreen) {
    vktFreeOS(pixels);
    return 1;
  }
  // From here on, pointers handed out earlier by vktSurfacePtr or SurfaceImageGet are stale and
  // must be fetched again.
  vktFreeOS(g_surface.device.pixels);
  g_surface.device = {w, h, 2 * w, kPixel565, pixels};
  g_surface.app = g_surface.device;
  g_surface.offscreen.reset(offscreen);
  g_surface.offscreenWidth = w;
  g_surface.offscreenHeight = h;
  SizeRecord record{{0, 0, 0, 0}, w, h, 0, 2 * w};
  CallbackEvent event;
  CallbackEventInit(&event, kDevice, 1);
  event.data = &record;
  event.dataSize = sizeof record;
  // Dispatched last, so a listener that asks for the surface already sees the new size and pixels.
  CallbackDispatch(&event);
  return 0;
}

u64 PresentOnWindowThread() {
  // The presenter is made with the first frame, on the window thread. A failure leaves it null, so
  // the next frame tries again.
  if (!g_surface.presenter) {
    plat::WindowSystem* windows = WindowSystemForPresentation();
    if (!windows) return 1;
    std::string error;
    g_surface.presenter = plat::PresenterCreate(*windows, &error);
    if (!g_surface.presenter) return 1;
  }
  plat::Frame frame;
  frame.width = g_surface.offscreenWidth;
  frame.height = g_surface.offscreenHeight;
  frame.pitch = frame.width * 4;
  frame.pixels = plat::FramePixels::Xrgb8888;
  frame.data = g_surface.offscreen.get();
  return g_surface.presenter->Present(frame) ? 0 : 1;
}

// The argument is the address of the caller's CapturedFrame, passed as an integer to suit the
// thread call. The frame is on the caller's stack, so this must have finished before the caller
// goes on.
u64 LastFrameOnWindowThread(u64 out) {
  if (!g_surface.presenter) return 0;
  return g_surface.presenter->LastFrame(reinterpret_cast<plat::CapturedFrame*>(out)) ? 1 : 0;
}

u64 ReleaseOnWindowThread() {
  if (g_surface.presenter) g_surface.presenter->Release();
  // Destroyed here and not in vktSurfaceTerminate itself, so that the presenter ends on the thread
  // that created it.
  g_surface.presenter.reset();
  return 0;
}

// Args is deduced from both the function and the values, so their types must match exactly; this
// is why SurfaceLastFrame casts its pointer to u64.
template <typename... Args>
u64 OnWindowThread(u64 (*function)(Args...), Args... args) {
  return vktOSThreadCall(reinterpret_cast<const void*>(function), s32(sizeof...(Args)), args...);
}

void DirtyClear() { g_surface.dirtyLeft = -1; }

bool IsOn() { return g_surface.app.pixels != nullptr; }

// The runtime path the last presented frame is written to at exit ("" none),
// read at start-up: the settings are gone by the time the surface ends.
char g_exitPngPath[256];

void WriteExitPng() {
  const char* path = g_exitPngPath;
  if (!path[0]) return;
  s32 w = 0, h = 0;
  std::vector<u8> rgba;
  if (!SurfaceLastFrame(&w, &h, &rgba)) return;
  std::string error;
  char native[512];
  if (vktFileGetHostPath(native, path, 20, sizeof native, VKT_MODULE_SURFACE) != 0) return;
  plat::PngWriteRgba(native, w, h, rgba.data(), &error);
}

// The frame just presented, into the input script's PNGs.
void ScreenshotWrite(const std::vector<std::string>& paths) {
  s32 w = 0, h = 0;
  std::vector<u8> rgba;
  if (SurfaceLastFrame(&w, &h, &rgba)) WindowScreenshotWrite(paths, w, h, rgba.data());
}

}  // namespace

s32 vktSurfaceWidthRound(s32 size) {
  // The sizes must stay in ascending order because the first one large enough is returned: 321
  // gives 352, and 352 gives itself. Anything above 4096 comes back unchanged.
  static const s32 kSizes[] = {128, 176, 208, 220, 240, 288, 320, 352, 416, 480, 512, 540,
                               600, 640, 768, 800, 960, 1024, 1152, 1280, 1600, 2048, 4096};
  for (s32 s : kSizes)
    if (s >= size) return s;
  return size;
}

s32 vktSurfaceInit() {
  if (!WindowMainExists() && vktWindowOpenMain() != 0) return 1;
  // An existing view means the surface is already up, so a second call without vktSurfaceTerminate
  // in between fails.
  if (g_surface.view != plat::kNoView) return 1;
  g_surface.view = WindowChildCreate(false);
  if (g_surface.view == plat::kNoView) return 1;
  WindowView previous = plat::kNoView;
  vktWindowSetActiveChild(g_surface.view, &previous);
  if (previous != plat::kNoView) return 1;
  if (OnWindowThread(&RebuildOnWindowThread) != 0) return 1;
  // The buffers were just built from the current client size, so a resize noted while the view was
  // being created needs no second rebuild.
  g_surface.resized = false;
  DirtyClear();
  ErrorSuppressScope quiet;
  g_exitPngPath[0] = '\0';
  if (ConfigGetRuntimeString("SurfacePngOnExit", g_exitPngPath) != 0) g_exitPngPath[0] = '\0';
  // Whole multiples of 320, at least 1: a width of 1280 gives 4, and 300 would give 0 and is
  // raised to 1.
  s32 scale = g_surface.app.width / 320;
  vktDebugSetInt(4, scale < 1 ? 1 : scale);
  return 0;
}

void vktSurfaceTerminate() {
  if (g_surface.view == plat::kNoView) return;
  // Must precede the release, because the last frame is fetched from the presenter.
  WriteExitPng();
  OnWindowThread(&ReleaseOnWindowThread);
  if (vktWindowGetActiveChild() == g_surface.view) vktWindowSetActiveChild(plat::kNoView, nullptr);
  WindowChildDestroy(g_surface.view);
  g_surface.view = plat::kNoView;
}

void vktSurfaceRebuild() { OnWindowThread(&RebuildOnWindowThread); }
WindowView vktSurfaceGetWindow() { return g_surface.view; }

void SurfaceViewResized(WindowView) { g_surface.resized = true; }

// Copies the description, not the pixels: the caller writes straight into the back buffer, and the
// pointer holds only until the next rebuild.
bool SurfaceImageGet(vktSurfaceImage* out) {
  if (!IsOn()) return false;
  *out = g_surface.app;
  return true;
}

bool SurfaceLastFrame(s32* width, s32* height, std::vector<u8>* rgba) {
  plat::CapturedFrame frame;
  // Fails when no presenter exists yet or it has no frame to give; the outputs are then left
  // untouched.
  if (!WindowMainExists() || OnWindowThread(&LastFrameOnWindowThread, u64(&frame)) == 0) return false;
  *width = frame.width;
  *height = frame.height;
  *rgba = std::move(frame.rgba);
  return true;
}

s32 vktSurfaceClear(u8 value) {
  if (!IsOn()) return 0;
  // Only the visible bytes of a row are set, 640 * 16 / 8 = 1280 for a 565 row of 640 pixels; the
  // step between rows is the pitch.
  size_t row = size_t(PixelTypeBitsPerPixel(g_surface.app.pixelType)) * size_t(g_surface.app.width) / 8;
  for (s32 y = 0; y < g_surface.app.height; ++y)
    std::memset(static_cast<u8*>(g_surface.app.pixels) + s64(y) * g_surface.app.pitch, value, row);
  return 0;
}

void SurfaceClearForApp() { vktSurfaceClear(0); }
void SurfaceStartupReset() { g_surface.direction = 0; }

// ---- Application entries ----

s32 vktSurfaceGetInt(s32 property) {
  const vktSurfaceImage& a = g_surface.app;
  const vktSurfaceImage& d = g_surface.device;
  // Values 0 to 3 describe the application image and 4 to 7 the device image, where type and pitch
  // come in the opposite order.
  switch (property) {
    case 0: return a.width;
    case 1: return a.height;
    case 2: return a.pitch;
    case 3: return s32(a.pixelType);
    case 4: return d.width;
    case 5: return d.height;
    case 6: return s32(d.pixelType);
    case 7: return d.pitch;
    case 8: return g_surface.direction;
    case 9:
    case 15: return 0;
    case 10: return 1;
    case 11: return 0;
    case 12: return vktSurfaceWidthRound(d.width);
    case 13: return vktSurfaceWidthRound(d.height);
    case 14: return 0;
    default: ErrorSet(VKT_MODULE_SURFACE, VKT_SURFACE_ERR_PARAM, 1); return -1;
  }
}

s32 vktSurfaceSetInt(s32 property, s32) {
  if (property != 14) ErrorSet(VKT_MODULE_SURFACE, VKT_SURFACE_ERR_PARAM, 1);
  return 1;
}

s32 vktSurfaceSetDisplayID(s32 id) {
  if (id == 0) return 0;
  ErrorReport(VKT_MODULE_SURFACE, VKT_SURFACE_ERR_PARAM, 1, "Invalid display ID %d", id);
  return 1;
}

s32 vktSurfaceSetup(s32, s32 second, s32, s32 direction) {
  // Rejected arguments leave the stored direction as it was.
  if (second != 0 || (direction != 0 && direction != 4)) return 1;
  g_surface.direction = direction;
  return 0;
}

// Null until the first successful rebuild, which vktSplashStartup uses as its test for a surface.
void* vktSurfacePtr() { return g_surface.app.pixels; }

void vktSurfaceInvalidate(s32 x, s32 y, s32 width, s32 height) {
  SurfaceState& s = g_surface;
  // Grows one rectangle around everything reported since the last show; right and bottom are
  // exclusive. (10, 10, 20, 20) followed by (50, 5, 10, 10) gives left 10, top 5, right 60, bottom
  // 30.
  if (s.dirtyLeft == -1) {
    s.dirtyLeft = x, s.dirtyTop = y, s.dirtyRight = x + width, s.dirtyBottom = y + height;
  } else {
    s.dirtyLeft = std::min(s.dirtyLeft, x), s.dirtyTop = std::min(s.dirtyTop, y);
    s.dirtyRight = std::max(s.dirtyRight, x + width), s.dirtyBottom = std::max(s.dirtyBottom, y + height);
  }
  // Clamping keeps the later copy inside the image, and it also keeps a left edge of -1 from being
  // taken for the "nothing recorded" mark.
  auto clamp = [](s32 v, s32 high) { return v < 0 ? 0 : (v > high ? high : v); };
  s.dirtyLeft = clamp(s.dirtyLeft, s.app.width), s.dirtyRight = clamp(s.dirtyRight, s.app.width);
  s.dirtyTop = clamp(s.dirtyTop, s.app.height), s.dirtyBottom = clamp(s.dirtyBottom, s.app.height);
  // A negative width or height leaves the edges reversed: x = 50 with width -20 gives 50 and 30,
  // swapped to 30 and 50.
  if (s.dirtyRight < s.dirtyLeft) std::swap(s.dirtyLeft, s.dirtyRight);
  if (s.dirtyBottom < s.dirtyTop) std::swap(s.dirtyTop, s.dirtyBottom);
}

u32 vktSurfaceConvertRGB(s32 r, s32 g, s32 b) { return PixelPack(g_surface.app.pixelType, u8(r), u8(g), u8(b)); }

s32 SurfacePresentNow() {
  // Presents the buffer as it stands, with no event and no use of the dirty rectangle. A pending
  // resize is refused and its flag left set, so the rebuild remains for vktSurfaceShow.
  if (!IsOn() || g_surface.resized.load()) return 1;
  vktSurfaceImage target{g_surface.offscreenWidth, g_surface.offscreenHeight, g_surface.offscreenWidth * 4,
                         kDisplayPixelType, g_surface.offscreen.get()};
  ImageConvert(g_surface.device, target, 0);
  return s32(OnWindowThread(&PresentOnWindowThread));
}

s32 vktSurfaceShow() {
  // Reading and clearing in one step means a resize that arrives during the rebuild sets the flag
  // again and is handled by the next show.
  if (g_surface.resized.exchange(false)) {
    // The view changed size: the back buffer is built again and nothing is drawn this time.
    OnWindowThread(&RebuildOnWindowThread);
  } else if (IsOn()) {
    ShowRecord record{g_surface.app, g_surface.device, 0, 0, g_surface.device.width, g_surface.device.height, 0};
    CallbackEvent event;
    CallbackEventInit(&event, kDevice, 0);
    event.data = &record;
    event.dataSize = sizeof record;
    // Runs before the conversion, so anything a listener draws into the back buffer is part of
    // this frame.
    CallbackRun(&event, nullptr);
    vktSurfaceImage target{g_surface.offscreenWidth, g_surface.offscreenHeight, g_surface.offscreenWidth * 4,
                           kDisplayPixelType, g_surface.offscreen.get()};
    if (g_surface.dirtyLeft == -1) {
      ImageConvert(g_surface.device, target, 0);
    } else {
      // Only the recorded part is converted; the rest of offscreen still holds the previous frame.
      // An empty rectangle converts nothing, yet the frame is presented all the same.
      s32 x = g_surface.dirtyLeft, y = g_surface.dirtyTop;
      s32 w = g_surface.dirtyRight - x, h = g_surface.dirtyBottom - y;
      ImageConvertRect(g_surface.device, target, 0, x, y, w, h);
    }
    std::vector<std::string> screenshots = WindowScreenshotsDue();
    // Screenshots are read back from the presenter, so they are written only after a successful
    // present.
    if (OnWindowThread(&PresentOnWindowThread) == 0) {
      if (!screenshots.empty()) ScreenshotWrite(screenshots);
      WindowFramePresented();
    }
  }
  vktDeviceYield(0);
  // Cleared after a rebuild too, since the recorded edges were measured on the old buffer.
  DirtyClear();
  return 0;
}

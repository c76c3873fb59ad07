// The vktCameraCapture extension: one picture taken interactively. A live
// preview fills the top left of the surface with a "Capture" button centred
// at the top; a click on the button ends the preview and the last frame is
// stored as a JPEG file in the ram drive.
//
// The button is drawn into the surface and hit-tested by the main window
// procedure (there is no child window over the surface here): a left click on
// it becomes the button's command, as a press of a real button would.
#include <atomic>
#include <cstring>
#include <vector>

#include "core/config/config.h"
#include "core/debug/debug_font.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/memory/os_memory.h"
#include "core/thread/thread.h"
#include "display/surface/surface.h"
#include "display/window/main_window.h"
#include "platform/jpeg_encoder.h"
#include "services/camera/camera.h"
#include "services/camera/camera_library.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_camera.h"
#include "vkt/vkt_name_hash.h"

namespace plat = vkt::platform;

namespace {

// Takes one camera picture by showing frames on the surface until the person clicks a drawn
// button, then encodes the last frame and writes it to a file. CaptureToFile drives the work: it
// opens the device, runs PreviewUntilPressed, closes the device, encodes and saves. The message
// thread meets it through three atomics: the button's visibility, its left edge and the pressed
// flag. Clicks come in through CameraCaptureButtonClick, which leads to the flag that the preview
// loop polls. Showing the button and presenting the surface go through vktOSThreadCall.
constexpr const char* kExtName = "vktCameraCapture";
constexpr s32 kErrParam = 1, kErrNotFound = 4, kErrDevice = 6, kErrUnsupported = 7, kErrAccess = 13,
              kErrInProgress = 1002;
constexpr s32 kFormatJpeg = 1;
constexpr s32 kButtonWidth = 100, kButtonHeight = 30;
// The size a capture asks the device for; the device may give another.
constexpr s32 kCaptureWidth = 320, kCaptureHeight = 240;
constexpr s32 kJpegQuality = 100;
constexpr s32 kLoopSleepMs = 5;

u32 Hash() { return vktNameHashFolded(kExtName); }

void Fail(s32 code, const char* detail) {
  ErrorSetDetailText(detail);
  ErrorSet(static_cast<s32>(Hash()), code, 1);
}

// The button, in surface pixels; read by the main window procedure on the message thread.
std::atomic<bool> g_buttonUp{false};
std::atomic<s32> g_buttonX{0};
// Latched by a click and cleared only when the button is next shown, so a press between two polls
// of the loop is not lost.
std::atomic<bool> g_pressed{false};
s32 g_fileCounter = 0;

// Paints a grey box with a one-pixel black edge, then the label. put drops pixels outside the
// surface, which matters when the surface is narrower than the button: at width 60 the left edge
// is (60 - 100) / 2 = -20.
void DrawButton(const vktSurfaceImage& s, s32 left) {
  const u32 face = PixelPack(s.pixelType, 192, 192, 192), ink = PixelPack(s.pixelType, 0, 0, 0);
  const s32 bpp = s.pixelType == kPixel565 ? 2 : 4;
  auto put = [&](s32 x, s32 y, u32 v) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    u8* at = static_cast<u8*>(s.pixels) + static_cast<size_t>(y) * static_cast<size_t>(s.pitch) +
             static_cast<size_t>(x) * static_cast<size_t>(bpp);
    if (bpp == 2) {
      u16 h = static_cast<u16>(v);
      std::memcpy(at, &h, 2);
    } else {
      std::memcpy(at, &v, 4);
    }
  };
  for (s32 y = 0; y < kButtonHeight; ++y)
    for (s32 x = 0; x < kButtonWidth; ++x) {
      bool edge = x == 0 || y == 0 || x == kButtonWidth - 1 || y == kButtonHeight - 1;
      put(left + x, y, edge ? ink : face);
    }
  static const char kText[] = "Capture";
  const auto& font = DebugFontGlyphs();
  // Seven letters at 6 pixels make 42, so the text starts (100 - 42) / 2 = 29 pixels in and (30 -
  // 7) / 2 = 11 rows down.
  const s32 textWidth = static_cast<s32>(sizeof kText - 1) * 6;
  s32 textX = left + (kButtonWidth - textWidth) / 2, textY = (kButtonHeight - 7) / 2;
  for (s32 i = 0; kText[i]; ++i) {
    const auto& rows = font[static_cast<size_t>(kText[i]) & 0x7F];
    for (s32 row = 0; row < 7; ++row)
      for (s32 column = 0; column < 6; ++column)
        if (rows[static_cast<size_t>(row)] & (1u << column)) put(textX + i * 6 + column, textY + row, ink);
  }
}

// Draws the RGBX image at the top left of the surface, clipped, then the button.
void DrawPreview(const std::vector<u8>& image, s32 width, s32 height) {
  vktSurfaceImage s{};
  // Only 2-byte and 4-byte pixels are written below, so other surface types show no preview while
  // the capture itself goes on.
  if (!SurfaceImageGet(&s) || (s.pixelType != kPixel565 && s.pixelType != kPixel8888)) return;
  const s32 bpp = s.pixelType == kPixel565 ? 2 : 4;
  s32 rows = height < s.height ? height : s.height, columns = width < s.width ? width : s.width;
  for (s32 y = 0; y < rows; ++y) {
    // The source step uses the full image width even when columns are clipped: a 320-wide image on
    // a 200-wide surface copies 200 pixels, but its next row still starts 1280 bytes on.
    const u8* from = image.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    u8* line = static_cast<u8*>(s.pixels) + static_cast<size_t>(y) * static_cast<size_t>(s.pitch);
    for (s32 x = 0; x < columns; ++x) {
      u32 v = PixelPack(s.pixelType, from[4 * x], from[4 * x + 1], from[4 * x + 2]);
      if (bpp == 2) {
        u16 h = static_cast<u16>(v);
        std::memcpy(line + 2 * x, &h, 2);
      } else {
        std::memcpy(line + 4 * x, &v, 4);
      }
    }
  }
  DrawButton(s, g_buttonX.load());
}

// The old press is cleared and the position set before g_buttonUp turns true, so a click that
// finds the button up meets the new left edge and does not have its press wiped.
u64 ButtonShowWorker(u64 up) {
  if (up) {
    g_pressed.store(false);
    g_buttonX.store((vktSurfaceGetInt(0) - kButtonWidth) / 2);
  }
  g_buttonUp.store(up != 0);
  return 0;
}

u64 PresentWorker() { return static_cast<u64>(SurfacePresentNow()); }

s32 Init() {
  // Acquiring and releasing at once only tests that a library can be made; CaptureToFile takes its
  // own use later.
  if (!CameraLibraryAcquire()) {
    Fail(kErrDevice, "VKT_CAMERACAPTURE_ERR_DEVICE");
    return 1;
  }
  CameraLibraryRelease();
  g_fileCounter = 0;
  return 0;
}

void Terminate() {
  if (g_buttonUp.load()) vktOSThreadCall(reinterpret_cast<const void*>(&ButtonShowWorker), 1, u64{0});
}

const char* GetErrorString() { return ErrorGetString(static_cast<s32>(Hash())); }
s32 GetError() { return ErrorGet(static_cast<s32>(Hash())); }
vktBool IsFormatSupported(s32 format) { return format == kFormatJpeg; }

// Runs the preview until the button is pressed (true, the last frame in
// `image`) or the application is asked to quit (false).
bool PreviewUntilPressed(plat::CameraDevice* device, std::vector<u8>* rgb, std::vector<u8>* image, s32 width,
                         s32 height, bool* haveFrame) {
  vktOSThreadCall(reinterpret_cast<const void*>(&ButtonShowWorker), 1, u64{1});
  bool pressed = false;
  while (!vktDeviceCheckQuitRequest()) {
    // A frame is taken only if its size still equals that of rgb, which was set when the device
    // was opened; otherwise the loop keeps the previous picture.
    if (plat::CameraFrameIsNew(device) && plat::CameraFrameBytes(device) == rgb->size() &&
        plat::CameraFrameCopy(device, rgb->data(), rgb->size(), false, false)) {
      size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
      for (size_t i = 0; i < pixels; ++i) {
        // Expands 3 bytes per pixel to 4: pixel 2 moves from bytes 6-8 to bytes 8-10, and byte 11
        // becomes zero.
        std::memcpy(image->data() + 4 * i, rgb->data() + 3 * i, 3);
        (*image)[4 * i + 3] = 0;
      }
      *haveFrame = true;
      DrawPreview(*image, width, height);
      vktOSThreadCall(reinterpret_cast<const void*>(&PresentWorker), 0);
    }
    vktExtKitThreadSleep(kLoopSleepMs);
    // A press before the first frame stays latched and ends the loop once a frame has arrived, so
    // success means there is a picture to encode.
    if (g_pressed.load() && *haveFrame) {
      pressed = true;
      break;
    }
  }
  // Both ways out of the loop, press and quit, pass here, so the button does not stay up.
  vktOSThreadCall(reinterpret_cast<const void*>(&ButtonShowWorker), 1, u64{0});
  return pressed;
}

s32 CaptureToFile(char* path, s32 count, s32 format) {
  if (!path || count <= 0) {
    Fail(kErrParam, "VKT_CAMERACAPTURE_ERR_PARAM");
    return 1;
  }
  if (format != kFormatJpeg) {
    Fail(kErrParam, "Capture format not supported");
    return 1;
  }
  CameraLibrary* library = CameraLibraryAcquire();
  if (!library) {
    Fail(kErrInProgress, "VKT_CAMERACAPTURE_ERR_ALREADY_IN_PROGRESS");
    return 1;
  }
  // Built after the library was acquired, so each later return closes the device and gives up the
  // library use.
  struct Releaser {
    plat::CameraDevice* device = nullptr;
    ~Releaser() {
      plat::CameraClose(device);
      CameraLibraryRelease();
    }
  } held;
  if (plat::CameraCount(library->kind) <= 0) {
    Fail(kErrNotFound, "VKT_CAMERACAPTURE_ERR_NOT_FOUND");
    return 1;
  }
  held.device = plat::CameraOpen(library->kind, 0, kCaptureWidth, kCaptureHeight);
  if (!held.device) {
    Fail(kErrDevice, "VKT_CAMERACAPTURE_ERR_DEVICE");
    return 1;
  }
  const s32 width = plat::CameraWidth(held.device), height = plat::CameraHeight(held.device);
  std::vector<u8> rgb, image;
  try {
    rgb.resize(plat::CameraFrameBytes(held.device));
    image.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  } catch (...) {
    Fail(kErrDevice, "VKT_CAMERACAPTURE_ERR_DEVICE");
    return 1;
  }
  bool haveFrame = false;
  if (!PreviewUntilPressed(held.device, &rgb, &image, width, height, &haveFrame)) return 1;
  // The last frame is already in image, so the device is let go before encoding and saving.
  // Clearing the pointer keeps Releaser from handing the closed device to CameraClose again.
  plat::CameraClose(held.device);
  held.device = nullptr;
  std::vector<u8> jpeg;
  if (!plat::JpegEncodeRgbx(image.data(), width, height, width * 4, kJpegQuality, &jpeg)) {
    Fail(kErrDevice, "VKT_CAMERACAPTURE_ERR_DEVICE");
    return 1;
  }
  char name[VKT_CAMERA_CAPTURE_PATH_MAX];
  std::snprintf(name, sizeof name, "ram://output_capture%d.jpg", g_fileCounter);
  vktFile* file;
  {
    ErrorSuppressScope quiet;
    file = vktFileOpen(name, "wb+");
  }
  if (!file) {
    Fail(kErrAccess, "VKT_CAMERACAPTURE_ERR_ACCESS");
    return 1;
  }
  size_t written;
  {
    ErrorSuppressScope quiet;
    written = vktFileWrite(jpeg.data(), 1, jpeg.size(), file);
    vktFileClose(file);
  }
  if (written != jpeg.size()) {
    Fail(kErrAccess, "VKT_CAMERACAPTURE_ERR_ACCESS");
    return 1;
  }
  // Moves only after a complete write: if saving output_capture0.jpg fails, the next capture uses
  // that name again. Init restarts the numbers at 0.
  ++g_fileCounter;
  // The caller's buffer holds at least VKT_CAMERA_CAPTURE_PATH_MAX bytes.
  std::snprintf(path, VKT_CAMERA_CAPTURE_PATH_MAX, "%s", name);
  return 0;
}

// Yields no buffer for any format. JPEG gives the unsupported error although IsFormatSupported
// accepts it, as that answer holds for CaptureToFile.
void* CaptureToBuffer(s32 format) {
  if (format == kFormatJpeg)
    Fail(kErrUnsupported, "VKT_CAMERACAPTURE_ERR_UNSUPPORTED");
  else
    Fail(kErrParam, "Capture format not supported");
  return nullptr;
}

s32 ReleaseCapturedResult(vktCameraCaptureResult* result) {
  if (!result) {
    Fail(kErrParam, "capturedResult is null");
    return 1;
  }
  if (!result->data) {
    Fail(kErrParam, "capturedResult contains no data");
    return 1;
  }
  vktFreeOS(result->data);
  vktFreeOS(result);
  return 0;
}

const void* const kTable[6] = {
    reinterpret_cast<const void*>(&GetErrorString), reinterpret_cast<const void*>(&GetError),
    reinterpret_cast<const void*>(&IsFormatSupported), reinterpret_cast<const void*>(&CaptureToFile),
    reinterpret_cast<const void*>(&CaptureToBuffer), reinterpret_cast<const void*>(&ReleaseCapturedResult),
};
const u32 kFlags[6] = {};

}  // namespace

void vktCameraCaptureOnCommand(u32 command) {
  // Only the low 16 bits name the command, and one that arrives while no button is shown is
  // dropped.
  if ((command & 0xFFFF) == VKT_CAMERA_CAPTURE_COMMAND && g_buttonUp.load()) g_pressed.store(true);
}

bool CameraCaptureButtonClick(s32 x, s32 y) {
  if (!g_buttonUp.load()) return false;
  // Client coordinates to surface pixels (the surface may be scaled to the window).
  s32 clientWidth = 0, clientHeight = 0;
  s32 surfaceWidth = vktSurfaceGetInt(0), surfaceHeight = vktSurfaceGetInt(1);
  if (WindowClientSize(&clientWidth, &clientHeight) && clientWidth > 0 && clientHeight > 0) {
    // The 64-bit product avoids overflow. With a 640-wide client area over a 320-wide surface, x =
    // 300 becomes 150, inside a button that spans 110 to 209. Without a usable client size the
    // coordinates are taken as surface pixels.
    x = static_cast<s32>(static_cast<s64>(x) * surfaceWidth / clientWidth);
    y = static_cast<s32>(static_cast<s64>(y) * surfaceHeight / clientHeight);
  }
  s32 left = g_buttonX.load();
  if (x < left || x >= left + kButtonWidth || y < 0 || y >= kButtonHeight) return false;
  vktCameraCaptureOnCommand(VKT_CAMERA_CAPTURE_COMMAND);
  return true;
}

void CameraCaptureExtRegister() {
  ExtRegister(kExtName, kTable, static_cast<s32>(sizeof kTable), kFlags, &Init, &Terminate, 1);
}

// The vktCamera extension: preview frames from capture device 0 streamed into
// application memory. Frames are polled by every device yield and handed to
// the application's callback 1 with the extension's frame record.
#include <cstring>

#include "core/callback/callback.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/memory/os_memory.h"
#include "services/camera/camera.h"
#include "services/camera/camera_library.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_camera.h"
#include "vkt/vkt_name_hash.h"

namespace plat = vkt::platform;

namespace {

// Streams preview pictures from a camera into one buffer that the application reads. Start opens
// the device, allocates the buffer and describes it in the frame record; the per-yield update
// copies each new picture in, converts it if asked and raises the frame callback; Stop releases
// everything and raises the stopped callback. State is split between the extension's global data,
// found through the name hash, and two variables here for the open device and its frame size. The
// running flag ties them together: Start sets it last and Stop clears it first.
constexpr const char* kExtName = "vktCamera";
constexpr s32 kCallbackIdLimit = 2;
constexpr s32 kCallbackStopped = 0;
constexpr s32 kCallbackFrame = 1;
constexpr s32 kErrParam = 1, kErrNotFound = 4, kErrDevice = 6, kErrUnsupported = 7, kErrMem = 8,
              kErrWrongState = 1002;
constexpr s32 kInitialTargetFormat = 4098;

// One number keys the global data, the error slot and the callbacks, so changing the name moves
// all three together.
u32 Hash() { return vktNameHashFolded(kExtName); }

// Can give null, so callers test the result before use.
vktCameraGlobals* Globals() { return static_cast<vktCameraGlobals*>(ExtGlobalDataGet(Hash())); }

// The open device lives beside the global data: the record keeps the library instance only.
plat::CameraDevice* g_device = nullptr;
// Size of the capture buffer as measured by Start; the update compares it with the device's
// current frame size before copying.
size_t g_captureBytes = 0;

void Fail(s32 code, const char* detail) {
  ErrorSetDetailText(detail);
  ErrorSet(static_cast<s32>(Hash()), code, 1);
}

void Raise(s32 id, void* data, u32 size) {
  CallbackRaise(Hash(), id, data, size, nullptr, false, nullptr, nullptr);
}

// 24-bit RGB to 5-6-5 in place: the 16-bit pixels never overtake the bytes still to be read.
void ConvertTo565(u8* pixels, s32 width, s32 height) {
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* out = reinterpret_cast<u16*>(pixels);
  // Pixel i is read from byte 3i and written at byte 2i. Pixel 1 reads bytes 3 to 5 and writes 2
  // and 3, so going upwards is essential.
  for (size_t i = 0; i < count; ++i) {
    const u8* p = pixels + i * 3;
    // Example: 255, 128, 64 becomes 31, 32, 8 and packs to 0xFC08. All three bytes are read before
    // the store, which for pixel 0 overwrites two of them.
    u16 v = static_cast<u16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    std::memcpy(out + i, &v, 2);
  }
}

s32 Init() {
  vktCameraGlobals* g = Globals();
  if (!g) return 1;
  g->targetFormat = kInitialTargetFormat;
  g->frame.further[2] = 0;
  g->frame.further[3] = 1;
  // Only a probe that the library can be had; Start acquires it again for as long as the preview
  // runs.
  if (!CameraLibraryAcquire()) {
    Fail(kErrDevice, "VKT_CAMERA_ERR_DEVICE");
    return 1;
  }
  CameraLibraryRelease();
  g->library = nullptr;
  g->running = 0;
  g->capture = nullptr;
  g->conversion = nullptr;
  return 0;
}

s32 Stop();

void Terminate() {
  {
    // Stop reports a wrong state when no preview is running, which is no error during termination.
    ErrorSuppressScope quiet;
    Stop();
  }
  if (vktCameraGlobals* g = Globals()) {
    vktFreeOS(g->conversion);
    g->conversion = nullptr;
  }
}

s32 Register(s32 id, vktCallbackFn function, void* userData) {
  return vktExtKitCallbackRegister(Hash(), kCallbackIdLimit, id, function, userData, 0);
}
s32 UnRegister(s32 id, vktCallbackFn function) {
  return vktExtKitCallbackUnregister(Hash(), kCallbackIdLimit, id, function, nullptr);
}
const char* GetErrorString() { return ErrorGetString(static_cast<s32>(Hash())); }
s32 GetError() { return ErrorGet(static_cast<s32>(Hash())); }

s32 GetInt(s32 property) {
  vktCameraGlobals* g = Globals();
  bool running = g && g->running;
  switch (property) {
    case 0: {
      // A running preview answers 1 without acquiring the library or counting devices.
      if (running) return 1;
      CameraLibrary* library = CameraLibraryAcquire();
      if (!library) return 0;
      s32 count = plat::CameraCount(library->kind);
      CameraLibraryRelease();
      return count;
    }
    case 1:
    case 2: return running ? 1 : 0;
    default: return 0;
  }
}

s32 SetInt(s32, s32) {
  Fail(kErrUnsupported, "VKT_CAMERA_ERR_UNSUPPORTED");
  return 1;
}

vktBool IsFormatSupported(s32 format) {
  return format == VKT_CAMERA_FORMAT_BEST || format == VKT_CAMERA_FORMAT_RGB;
}

s32 Start(s32 sizeHint, s32 format, s32) {
  vktCameraGlobals* g = Globals();
  if (!g) return 1;
  if (g->running) {
    Fail(kErrWrongState, "VKT_CAMERA_ERR_WRONG_STATE");
    return 1;
  }
  g->convert = 0;
  // The device is still run in 24-bit RGB; the convert flag makes the update turn each picture
  // into 5-6-5.
  if (format == VKT_CAMERA_FORMAT_BEST) {
    g->convert = 1;
    g->targetFormat = VKT_CAMERA_FORMAT_RGB;
    format = VKT_CAMERA_FORMAT_RGB;
  }
  if (format != VKT_CAMERA_FORMAT_RGB) {
    Fail(kErrUnsupported, "VKT_CAMERA_ERR_UNSUPPORTED");
    return 1;
  }
  // Also keeps the index into the three divisors in range.
  if (sizeHint < 0 || sizeHint > 2) {
    Fail(kErrParam, "VKT_CAMERA_ERR_PARAM");
    return 1;
  }
  // With conversion this reads 1093 until the first converted frame sets it to 43981.
  g->frame.pixelFormat = format;
  CameraLibrary* library = CameraLibraryAcquire();
  if (!library) {
    Fail(kErrDevice, "VKT_CAMERA_ERR_DEVICE");
    return 1;
  }
  if (plat::CameraCount(library->kind) <= 0) {
    CameraLibraryRelease();
    Fail(kErrNotFound, "VKT_CAMERA_ERR_NOT_FOUND");
    return 1;
  }
  g->deviceNumber = 0;
  s32 width, height;
  {
    ErrorSuppressScope quiet;
    width = vktSurfaceGetInt(0);
    height = vktSurfaceGetInt(1);
  }
  // Hint 0 asks for a quarter of each surface dimension, 1 for half, 2 for all: 1280 x 720 with
  // hint 0 gives 320 x 180.
  static const s32 kDivisors[3] = {4, 2, 1};
  width /= kDivisors[sizeHint];
  height /= kDivisors[sizeHint];
  g_device = plat::CameraOpen(library->kind, g->deviceNumber, width, height);
  if (!g_device) {
    CameraLibraryRelease();
    Fail(kErrDevice, "VKT_CAMERA_ERR_DEVICE");
    return 1;
  }
  // The requested size is only a wish; the record and the buffer follow what the opened device
  // reports.
  width = plat::CameraWidth(g_device);
  height = plat::CameraHeight(g_device);
  g_captureBytes = plat::CameraFrameBytes(g_device);
  g->capture = static_cast<u8*>(vktMallocOS(g_captureBytes));
  if (!g->capture) {
    plat::CameraClose(g_device);
    g_device = nullptr;
    CameraLibraryRelease();
    Fail(kErrMem, "VKT_CAMERA_ERR_MEM");
    return 1;
  }
  // The library stays acquired from here until Stop releases it.
  g->library = library;
  g->frame.data = g->capture;
  g->frame.width = width;
  g->frame.height = height;
  g->frame.pitch = width * 3;
  g->running = 1;
  return 0;
}

s32 Stop() {
  vktCameraGlobals* g = Globals();
  if (!g || !g->running) {
    Fail(kErrWrongState, "VKT_CAMERA_ERR_WRONG_STATE");
    return 1;
  }
  g->running = 0;
  plat::CameraClose(g_device);
  g_device = nullptr;
  CameraLibraryRelease();
  g->library = nullptr;
  vktFreeOS(g->capture);
  g->capture = nullptr;
  g->frame.data = nullptr;
  g_captureBytes = 0;
  // Raised after the device is closed and the buffer freed, so the callback gets no picture data.
  Raise(kCallbackStopped, nullptr, 0);
  g->frame.further[1] = 0;
  return 0;
}

// Callers pick functions by position, so the order is part of the interface.
const void* const kTable[9] = {
    reinterpret_cast<const void*>(&Register),  reinterpret_cast<const void*>(&UnRegister),
    reinterpret_cast<const void*>(&GetErrorString), reinterpret_cast<const void*>(&GetError),
    reinterpret_cast<const void*>(&GetInt),    reinterpret_cast<const void*>(&SetInt),
    reinterpret_cast<const void*>(&IsFormatSupported), reinterpret_cast<const void*>(&Start),
    reinterpret_cast<const void*>(&Stop),
};
const u32 kFlags[9] = {};

}  // namespace

void CameraCaptureExtRegister();

void vktCameraUpdate() {
  if (!ExtIsInitialised(Hash())) return;
  vktCameraGlobals* g = Globals();
  if (!g || !g->running || !g_device || !g->capture) return;
  if (!plat::CameraFrameIsNew(g_device)) return;
  // Copied only into the buffer made for this frame size at start; the
  // layer's frames are already top row first in R G B order.
  if (plat::CameraFrameBytes(g_device) != g_captureBytes ||
      !plat::CameraFrameCopy(g_device, g->capture, g_captureBytes, false, false))
    return;
  // Without conversion the record keeps the format the camera was started in.
  g->frame.further[0] = 0;
  // Set anew for each frame because conversion shrinks it: at width 640 it goes from 1920 to 1280.
  g->frame.pitch = g->frame.width * 3;
  if (g->convert) {
    ConvertTo565(g->capture, g->frame.width, g->frame.height);
    g->frame.pixelFormat = VKT_CAMERA_FORMAT_BEST;
    g->frame.pitch = g->frame.width * 2;
  }
  // The record points at the one capture buffer, which the next new frame overwrites and Stop
  // frees; an application must copy pixels it wants to keep.
  Raise(kCallbackFrame, &g->frame, sizeof g->frame);
}

void CameraExtRegister() {
  ExtRegister(kExtName, kTable, static_cast<s32>(sizeof kTable), kFlags, &Init, &Terminate,
              static_cast<s32>(sizeof(vktCameraGlobals)));
  CameraCaptureExtRegister();
}

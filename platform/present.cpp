// Frame checks, conversion to RGBA and the choice of presenter.
#include <cstring>

#include "platform/present_common.h"
#include "platform/window.h"

namespace vkt::platform {

int FrameBytesPerPixel(FramePixels pixels) { return pixels == FramePixels::Rgb565 ? 2 : 4; }

// Stops at the first reason found, and leaves error alone when the frame is valid.
bool FrameIsValid(const Frame& frame, std::string* error) {
  const char* why = nullptr;
  if (frame.width <= 0 || frame.height <= 0 || frame.width > 16384 || frame.height > 16384)
    why = "bad frame size";
  else if (frame.pitch < frame.width * FrameBytesPerPixel(frame.pixels))
    why = "frame pitch shorter than a row";
  else if (frame.data == nullptr)
    why = "frame without pixels";
  if (why != nullptr && error != nullptr) *error = why;
  return why == nullptr;
}

bool FrameToRgba(const Frame& frame, CapturedFrame* out, std::string* error) {
  if (out == nullptr || !FrameIsValid(frame, error)) return false;
  out->width = frame.width;
  out->height = frame.height;
  out->rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
  uint8_t* dst = out->rgba.data();
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(frame.data) + size_t(y) * size_t(frame.pitch);
    for (int x = 0; x < frame.width; ++x, dst += 4) {
      if (frame.pixels == FramePixels::Rgb565) {
        uint16_t p;
        // memcpy avoids an unaligned read, since neither data nor pitch has to be a multiple of
        // the pixel size.
        std::memcpy(&p, row + 2 * x, 2);
        uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        // Repeating the top bits makes full intensity reach 255: a red of 31 gives 248 | 7 = 255,
        // and 16 gives 128 | 4 = 132.
        dst[0] = uint8_t((r << 3) | (r >> 2));
        dst[1] = uint8_t((g << 2) | (g >> 4));
        dst[2] = uint8_t((b << 3) | (b >> 2));
      } else {
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        dst[0] = uint8_t(p >> 16);
        dst[1] = uint8_t(p >> 8);
        dst[2] = uint8_t(p);
      }
      // Output is opaque; the unused top byte of an Xrgb8888 pixel is ignored.
      dst[3] = 0xFF;
    }
  }
  return true;
}

// Expects a frame that has passed FrameIsValid, as nothing is checked here. Copying row by row
// drops any padding between rows.
void FrameStore::Keep(const Frame& frame) {
  size_t rowBytes = size_t(frame.width) * size_t(FrameBytesPerPixel(frame.pixels));
  const size_t size = rowBytes * size_t(frame.height);
  // The buffer is reused while the byte count stays the same, even if the shape or format changes.
  if (size != size_) {
    bytes_.reset(new uint8_t[size]);
    size_ = size;
  }
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(bytes_.get() + rowBytes * size_t(y),
                static_cast<const uint8_t*>(frame.data) + size_t(frame.pitch) * size_t(y), rowBytes);
  // The layout is then pointed at the packed copy, so Capture doesn't depend on the caller's
  // pixels staying alive.
  layout_ = frame;
  layout_.pitch = int(rowBytes);
  layout_.data = bytes_.get();
  kept_ = true;
}

bool FrameStore::Capture(CapturedFrame* out) const {
  return kept_ && FrameToRgba(layout_, out, nullptr);
}

// Returns null with a reason if there is no main window. Headless needs no native handle, while
// SDL gets the window's pointer.
std::unique_ptr<Presenter> PresenterCreate(WindowSystem& windows, std::string* error) {
  NativeWindow native;
  if (!windows.GetNativeWindow(kMainView, &native)) {
    if (error) *error = "no main window";
    return nullptr;
  }
  if (native.backend == WindowBackend::Headless) return PresenterCreateHeadless();
  return PresenterCreateSdl(native.sdlWindow, error);
}

}  // namespace vkt::platform

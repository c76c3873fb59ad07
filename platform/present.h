// Presentation of the runtime's software frames in a window. SDL uploads each
// frame into a streaming texture and shows it scaled to the window; headless
// keeps the last presented frame in memory, where tests and screenshots read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vkt::platform {

class WindowSystem;

enum class FramePixels {
  Rgb565,    // 16-bit, red in the top 5 bits
  Xrgb8888,  // 32-bit words 0x00RRGGBB (blue first in memory)
};

struct Frame {
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes between row starts
  FramePixels pixels = FramePixels::Xrgb8888;
  const void* data = nullptr;
};

// A frame turned into 8-bit RGBA, rows packed (4 * width bytes each).
struct CapturedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the frame in the main window's client area; false with Error() when
  // the frame is malformed or the system refused.
  virtual bool Present(const Frame& frame) = 0;
  // The last presented frame; false when nothing was presented yet.
  virtual bool LastFrame(CapturedFrame* out) const = 0;
  // Gives up the system objects tied to the window (before another API such as
  // EGL takes over the drawing); the next Present makes them again.
  virtual void Release() = 0;
  virtual const std::string& Error() const = 0;
};

// The presenter for the window system's backend; the main window must exist.
// Call it on the window's thread.
std::unique_ptr<Presenter> PresenterCreate(WindowSystem& windows, std::string* error);

// Converts a frame to RGBA (565 channels widened by repeating their top bits);
// false for a malformed frame.
bool FrameToRgba(const Frame& frame, CapturedFrame* out, std::string* error);

}  // namespace vkt::platform

// What both presenters share: checking a frame and keeping a copy of the last one.
// Private to the presentation layer.
#pragma once

#include "platform/present.h"

namespace vkt::platform {

int FrameBytesPerPixel(FramePixels pixels);
// Checks size, pitch and pointer; the reason goes to error.
bool FrameIsValid(const Frame& frame, std::string* error);

// The last presented frame in its own pixel format, rows packed.
class FrameStore {
 public:
  void Keep(const Frame& frame);
  bool Capture(CapturedFrame* out) const;

 private:
  bool kept_ = false;
  Frame layout_;
  // Rows are copied over it whole, so it is never cleared first.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

std::unique_ptr<Presenter> PresenterCreateHeadless();
std::unique_ptr<Presenter> PresenterCreateSdl(void* sdlWindow, std::string* error);

}  // namespace vkt::platform

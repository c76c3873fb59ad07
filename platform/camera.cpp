// The camera interface over its two sources, and the test pattern.
#include <chrono>
#include <cstring>
#include <new>

#include "platform/camera_common.h"

namespace vkt::platform {

namespace {
// The pattern "camera" delivers about 30 frames a second.
constexpr int64_t kPatternFrameMs = 33;
// Bounds the requested size, so a pattern frame takes at most 8192 * 8192 * 3 = 201326592 bytes.
constexpr int kMaxSide = 8192;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PatternFill(CameraDevice* d) {
  uint8_t* p = d->frame.data();
  for (int y = 0; y < d->height; ++y)
    for (int x = 0; x < d->width; ++x, p += 3) CameraPatternColour(x, y, d->width, d->height, p);
}
}  // namespace

void CameraPatternColour(int x, int y, int width, int height, uint8_t rgb[3]) {
  // With an odd size the right and bottom parts get the extra pixel: at width 5 the split is at 2,
  // so columns 0-1 are left and 2-4 right.
  bool right = x >= width / 2, bottom = y >= height / 2;
  static const uint8_t kColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Bottom adds 2 and right adds 1, so the bottom left corner picks entry 2, blue.
  std::memcpy(rgb, kColours[(bottom ? 2 : 0) + (right ? 1 : 0)], 3);
}

int CameraCount(CameraSourceKind kind) { return kind == CameraSourceKind::Pattern ? 1 : CameraV4l2Count(); }

CameraDevice* CameraOpen(CameraSourceKind kind, int index, int width, int height) {
  if (index < 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto* d = new (std::nothrow) CameraDevice;
  if (!d) return nullptr;
  d->kind = kind;
  if (kind == CameraSourceKind::Pattern) {
    if (index != 0) {
      delete d;
      return nullptr;
    }
    d->width = width;
    d->height = height;
    d->frame.resize(size_t(width) * size_t(height) * 3);
    // The picture is drawn once here; afterwards only CameraFrameIsNew's timing makes it look like
    // a stream.
    PatternFill(d);
    return d;
  }
  if (!CameraV4l2Open(d, index, width, height)) {
    // A failed open can leave a descriptor and mapped buffers behind. `kind` is already set, so
    // CameraClose reaches the V4L2 cleanup before deleting.
    CameraClose(d);
    return nullptr;
  }
  return d;
}

void CameraClose(CameraDevice* d) {
  if (!d) return;
  if (d->kind == CameraSourceKind::V4l2) CameraV4l2Close(d);
  delete d;
}

int CameraWidth(const CameraDevice* d) { return d ? d->width : 0; }
int CameraHeight(const CameraDevice* d) { return d ? d->height : 0; }
size_t CameraFrameBytes(const CameraDevice* d) { return d ? d->frame.size() : 0; }

bool CameraFrameIsNew(CameraDevice* d) {
  if (!d) return false;
  if (d->kind == CameraSourceKind::V4l2) return CameraV4l2Poll(d);
  int64_t now = NowMs();
  // The initial -1 makes the first call report a frame at once. After one at 1000 ms, a call at
  // 1032 returns false and one at 1033 true.
  if (d->lastFrameMs >= 0 && now - d->lastFrameMs < kPatternFrameMs) return false;
  // The interval restarts from this call, so a late caller gets one frame, not a backlog.
  d->lastFrameMs = now;
  return true;
}

bool CameraFrameCopy(CameraDevice* d, uint8_t* out, size_t bytes, bool swapRedBlue, bool flipRows) {
  if (!d || !out || bytes != d->frame.size() || d->frame.empty()) return false;
  size_t row = size_t(d->width) * 3;
  for (int y = 0; y < d->height; ++y) {
    // Flipping changes only which source row is read: with 480 rows, output row 0 comes from row
    // 479.
    const uint8_t* from = d->frame.data() + row * size_t(flipRows ? d->height - 1 - y : y);
    uint8_t* to = out + row * size_t(y);
    if (!swapRedBlue) {
      std::memcpy(to, from, row);
      continue;
    }
    for (int x = 0; x < d->width; ++x) {
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return true;
}

}  // namespace vkt::platform

// What both camera sources share: the latest frame and its copy out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/camera.h"

namespace vkt::platform {

struct CameraDevice {
  CameraSourceKind kind = CameraSourceKind::Pattern;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> frame;  // width x height x 3, top row first
  // V4L2
  int fd = -1;
  struct Buffer {
    void* start = nullptr;
    size_t length = 0;
  };
  std::vector<Buffer> buffers;
  bool streaming = false;
  size_t pitch = 0;  // bytes per row in the driver's buffers
  // Pattern
  int64_t lastFrameMs = -1;
};

bool CameraV4l2Open(CameraDevice* device, int index, int width, int height);
void CameraV4l2Close(CameraDevice* device);
bool CameraV4l2Poll(CameraDevice* device);
int CameraV4l2Count();

}  // namespace vkt::platform

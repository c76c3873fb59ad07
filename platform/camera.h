// Camera capture: a capture device delivering 24-bit RGB frames, top row
// first, whatever format the device itself sends. Two sources stand behind
// one interface: V4L2 devices (through libv4l2, which converts to RGB) and a
// test pattern for machines without a camera.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

enum class CameraSourceKind { V4l2, Pattern };

struct CameraDevice;

// Capture devices present (the pattern source always has one).
int CameraCount(CameraSourceKind kind);
// Opens device `index` asking for width x height; the device may give another
// size (CameraWidth/CameraHeight say which). Null when it cannot stream.
CameraDevice* CameraOpen(CameraSourceKind kind, int index, int width, int height);
void CameraClose(CameraDevice* device);
int CameraWidth(const CameraDevice* device);
int CameraHeight(const CameraDevice* device);
// Bytes of one frame: width x height x 3.
size_t CameraFrameBytes(const CameraDevice* device);
// True when a frame arrived since the last call; never waits.
bool CameraFrameIsNew(CameraDevice* device);
// Copies the latest frame (top row first, R G B bytes), optionally with red
// and blue swapped or the rows in reverse order; false unless `bytes` is
// exactly the frame's size.
bool CameraFrameCopy(CameraDevice* device, uint8_t* out, size_t bytes, bool swapRedBlue, bool flipRows);

// The pattern's colour at (x, y) of a width x height frame: red, green, blue
// and white quadrants, red at the top left.
void CameraPatternColour(int x, int y, int width, int height, uint8_t rgb[3]);

}  // namespace vkt::platform

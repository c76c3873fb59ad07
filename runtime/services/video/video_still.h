// JPEG stills given to the video player: decoded once and drawn bilinearly
// scaled into a rectangle of the surface.
#pragma once

#include <cstddef>

#include "display/surface/pixel_convert.h"
#include "services/video/video_device.h"

// Stills wider or higher than this are refused as a broken file.
constexpr s32 kVideoStillMaxSide = 16384;

enum class StillResult { Drawn, FileFormat, NoMemory };

// Draws the JPEG in `data` into `rect` of `surface` (565 or 8888), clipped to it.
StillResult VideoStillDraw(const u8* data, size_t size, const VideoRect& rect, const vktSurfaceImage& surface);

// Pixel types of the runtime's software images, single-pixel packing and
// unpacking, and image copies with type conversion, rotation by quarter turns
// and nearest-neighbour scaling. Pure functions: no state, no allocation.
#pragma once

#include "vkt/vkt_types.h"

// Bits 0-3 component layout (1-7), bits 4-6 bytes per pixel, 0x400 RGB order, 0x800 BGR order.
using vktSurfacePixelType = u32;
constexpr vktSurfacePixelType kPixel444 = 0x421, kPixel565 = 0x422, kPixel1555 = 0x423, kPixel565Bgr = 0x822,
                              kPixel888x3 = 0x435, kPixel666 = 0x444, kPixel8888 = 0x445, kPixel8888Bgr = 0x845;

struct vktSurfaceImage {
  s32 width, height;
  s32 pitch;                    // bytes from one row start to the next
  vktSurfacePixelType pixelType;
  void* pixels;
};

u32 PixelPack(vktSurfacePixelType type, u8 r, u8 g, u8 b);
void PixelUnpack(vktSurfacePixelType type, u32 pixel, u8* r, u8* g, u8* b);
s32 PixelTypeBytesPerPixel(vktSurfacePixelType type);
s32 PixelTypeBitsPerPixel(vktSurfacePixelType type);

// Rotation: 0 none, 1 a quarter turn clockwise, 2 half a turn, 3 a quarter turn counter-clockwise.
void ImageRectRotate(s32 rotation, s32 width, s32 height, s32* x, s32* y, s32* w, s32* h);
s32 ImageConvert(const vktSurfaceImage& source, const vktSurfaceImage& destination, s32 rotation);
// x = -1: the whole image; w or h 0: nothing.
s32 ImageConvertRect(const vktSurfaceImage& source, const vktSurfaceImage& destination, s32 rotation, s32 x, s32 y,
                     s32 w, s32 h);
// 0 when a specialised converter did the work, 1 when none applies.
s32 ImageConvertFast(const vktSurfaceImage& source, const vktSurfaceImage& destination, s32 rotation);
s32 ImageBlitConvert(const vktSurfaceImage& source, const vktSurfaceImage& destination, s32 rotation);

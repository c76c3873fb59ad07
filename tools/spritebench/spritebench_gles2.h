// The bare OpenGL ES 2.0 side of spritebench: one minimal textured program,
// client arrays and one glDrawElements a frame.
#pragma once

#include <vector>

namespace spritebench {

// Writes frame n's sprite corners (8 shorts a sprite) into the positions.
using PlaceFn = void (*)(std::vector<short>& positions, int count, int frame);

// Seconds for `frames` frames of `count` sprites on a width x height pbuffer, or -1.
double BareRunGles2(int count, int frames, int width, int height, PlaceFn place);

}  // namespace spritebench

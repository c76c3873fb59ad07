// The bare OpenGL ES 2.0 side of spritebench: one minimal textured program,
// client arrays and one glDrawElements a frame.
#pragma once

#include <vector>

#include "tools/spritebench/bare_scene.h"

namespace spritebench {

// Seconds for `frames` frames on a width x height pbuffer, or -1: `count`
// sprites placed by `place`, or with emitters > 0 their particles (moved,
// turned and coloured on the CPU each frame, the colour modulating the texel).
double BareRunGles2(int count, int frames, int width, int height, PlaceFn place, int emitters = 0);

}  // namespace spritebench

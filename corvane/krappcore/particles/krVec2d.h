// Two single-precision floats: positions, velocities and accelerations of
// particles.
#pragma once

struct krVec2d {
  float x = 0.0f;
  float y = 0.0f;
  krVec2d operator+(const krVec2d& other) const { return {x + other.x, y + other.y}; }
};

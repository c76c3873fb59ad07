// What spritebench's bare loops draw, shared by the GLES 1.1 and 2.0 loops so
// that both do the same work: the sprite texture, the sprites' places and the
// particle emitters' arithmetic.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

namespace spritebench {

// The 32 x 32 texture the probes load from PNG: a gradient with a varying alpha.
inline std::vector<unsigned char> BenchTexels() {
  std::vector<unsigned char> texels(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      unsigned char* t = &texels[size_t(y * 32 + x) * 4];
      t[0] = static_cast<unsigned char>(x * 8);
      t[1] = static_cast<unsigned char>(y * 8);
      t[2] = 128;
      t[3] = static_cast<unsigned char>((x + y) * 4);
    }
  return texels;
}

// Writes frame n's sprite corners (8 shorts a sprite) into the positions.
using PlaceFn = void (*)(std::vector<short>& positions, int count, int frame);

// The particle probe's file (particles/bench.txt) and its arithmetic in plain
// loops: 100 a second from a pool of 100 per emitter, a 1,000 ms life, a
// spread velocity and start angle, a turn of 90 degrees a second, white fading
// to transparent black over the life; 32 x 32 quads turned about their centres.
inline constexpr const char* kParticleFile =
    "imageFileName = pics/particle.png;\nmaxParticles = 100;\nparticleLifeMs = 1000;\nemitSpeed = 100;\n"
    "emitterLifeMs = 0;\nprerun = 1000;\nvelocityXY = 0, -60 rndRangeXY = 40, 20;\nangle = 0 rndRange = 180;\n"
    "angleDelta = 90;\ncolourGraph = ffffffff, 00000000, 1000;\n";

class BareParticles {
 public:
  // Emitters in rows of five over a width x height canvas, as the probe places them.
  BareParticles(int emitters, int width, int height)
      : mEmitters(size_t(emitters)), mParticles(size_t(emitters) * 100) {
    for (int i = 0; i < emitters; ++i)
      mEmitters[size_t(i)] = {float((i % 5) * width / 5 + width / 10), float((i / 5) * height / 4 + height / 8 + 40),
                              0};
    for (int t = 0; t < 1000; t += 32) Update(32);  // the prerun
  }
  void Update(int ms) {
    const float dt = float(ms) / 1000.0f;
    for (Particle& p : mParticles) {
      if (!p.alive) continue;
      p.age += ms;
      if (p.age >= 1000) {
        p.alive = false;
        continue;
      }
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      p.angle += 1.5707964f * dt;
    }
    for (size_t e = 0; e < mEmitters.size(); ++e) {
      Emitter& emitter = mEmitters[e];
      emitter.owed += 100.0f * dt;
      int n = int(emitter.owed);
      emitter.owed -= float(n);
      for (size_t k = e * 100; k < e * 100 + 100 && n > 0; ++k) {
        Particle& p = mParticles[k];
        if (p.alive) continue;
        p = {emitter.x, emitter.y, Spread(40), -60 + Spread(20), Spread(3.1415927f), 0, true};
        --n;
      }
    }
  }
  // Corners (8 floats a quad) and colours (16 bytes a quad); the number of quads.
  int Fill(std::vector<float>& positions, std::vector<unsigned char>& colours) const {
    int quads = 0;
    for (const Particle& p : mParticles) {
      if (!p.alive) continue;
      const float c = std::cos(p.angle) * 16, s = std::sin(p.angle) * 16;
      const float corners[8] = {p.x - c + s, p.y - s - c, p.x - c - s, p.y - s + c,
                                p.x + c - s, p.y + s + c, p.x + c + s, p.y + s - c};
      std::memcpy(&positions[size_t(quads) * 8], corners, sizeof corners);
      const unsigned char v = static_cast<unsigned char>(255 - p.age * 255 / 1000);
      std::memset(&colours[size_t(quads) * 16], v, 16);
      ++quads;
    }
    return quads;
  }
  size_t Capacity() const { return mParticles.size(); }

 private:
  struct Emitter {
    float x, y, owed;
  };
  struct Particle {
    float x, y, vx, vy, angle;
    int age;
    bool alive;
  };
  float Spread(float range) {
    mSeed = mSeed * 1103515245u + 12345u;
    return (float((mSeed >> 8) & 2047) / 1024.0f - 1.0f) * range;
  }
  std::vector<Emitter> mEmitters;
  std::vector<Particle> mParticles;
  unsigned mSeed = 1;
};

}  // namespace spritebench

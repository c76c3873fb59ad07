// The bare GLES 2.0 loop of spritebench: the same vertices, texture, blend
// state and surface as the host's frame, drawn by one textured program that
// does only what the sprites need (position through a screen matrix, texel,
// and for particles the vertex colour).
#include "tools/spritebench/spritebench_gles2.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "tools/bare_gl/bare_gles2.h"

namespace spritebench {

double BareRunGles2(int count, int frames, int width, int height, PlaceFn place, int emitters) {
  baregl::BareSurface surface;
  if (!surface.Open(2, width, height)) return -1;
  const baregl::Gles2Calls c = baregl::Gles2CallsBind(surface);
  const bool coloured = emitters > 0;
  if (baregl::TexturedProgramUse(c, coloured, width, height) == 0) return -1;
  const std::vector<unsigned char> texels = BenchTexels();
  GLuint texture = 0;
  c.genTextures(1, &texture);
  c.bindTexture(GL_TEXTURE_2D, texture);
  c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  c.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  baregl::SpriteStateSet(c, width, height);

  std::unique_ptr<BareParticles> particles;
  if (coloured) {
    particles = std::make_unique<BareParticles>(emitters, width, height);
    count = int(particles->Capacity());  // room for every pool running full
  }
  std::vector<short> positions(size_t(count) * 8);
  std::vector<GLfloat> particleCorners(coloured ? size_t(count) * 8 : 0);
  std::vector<GLubyte> colours(coloured ? size_t(count) * 16 : 0);
  std::vector<GLfloat> uvs(size_t(count) * 8);
  std::vector<GLushort> indices(size_t(count) * 6);
  const GLfloat corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  for (int i = 0; i < count; ++i) {
    std::memcpy(&uvs[size_t(i) * 8], corners, sizeof corners);
    const GLushort b = GLushort(i * 4);
    const GLushort quad[6] = {b, GLushort(b + 1), GLushort(b + 3), GLushort(b + 3), GLushort(b + 1), GLushort(b + 2)};
    std::memcpy(&indices[size_t(i) * 6], quad, sizeof quad);
  }
  c.enableVertexAttribArray(0);
  c.enableVertexAttribArray(1);
  c.vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs.data());
  if (coloured) {
    c.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, particleCorners.data());
    c.enableVertexAttribArray(2);
    c.vertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours.data());
    c.clearColor(0, 0, 0, 1);
  } else {
    c.vertexAttribPointer(0, 2, GL_SHORT, GL_FALSE, 0, positions.data());
    c.clearColor(0.5f, 0.5f, 1, 1);
  }
  auto frame = [&](int n) {
    GLsizei drawn = GLsizei(indices.size());
    if (particles) {
      particles->Update(16);
      drawn = GLsizei(particles->Fill(particleCorners, colours) * 6);
    } else {
      place(positions, count, n);
    }
    c.clear(GL_COLOR_BUFFER_BIT);
    c.drawElements(GL_TRIANGLES, drawn, GL_UNSIGNED_SHORT, indices.data());
    surface.Swap();
    // One pixel read back, as the host's side does: both are timed to the
    // end of each frame's rasterisation, not to how far GL runs ahead.
    GLubyte pixel[4];
    c.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  };
  frame(0);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 1; n <= frames; ++n) frame(n);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace spritebench

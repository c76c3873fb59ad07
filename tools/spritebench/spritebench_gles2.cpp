// The bare GLES 2.0 loop of spritebench: the same vertices, texture, blend
// state and surface as the host's frame, drawn by one textured program that
// does only what the sprites need (position through a screen matrix, texel,
// and for particles the vertex colour).
#include "tools/spritebench/spritebench_gles2.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "tools/spritebench/bare_surface.h"

namespace spritebench {

namespace {

struct Calls {
  decltype(&::glClearColor) clearColor;
  decltype(&::glClear) clear;
  decltype(&::glGenTextures) genTextures;
  decltype(&::glBindTexture) bindTexture;
  decltype(&::glTexImage2D) texImage2D;
  decltype(&::glTexParameteri) texParameteri;
  decltype(&::glEnable) enable;
  decltype(&::glDisable) disable;
  decltype(&::glBlendFunc) blendFunc;
  decltype(&::glViewport) viewport;
  decltype(&::glCreateShader) createShader;
  decltype(&::glShaderSource) shaderSource;
  decltype(&::glCompileShader) compileShader;
  decltype(&::glCreateProgram) createProgram;
  decltype(&::glAttachShader) attachShader;
  decltype(&::glBindAttribLocation) bindAttribLocation;
  decltype(&::glLinkProgram) linkProgram;
  decltype(&::glGetProgramiv) getProgramiv;
  decltype(&::glUseProgram) useProgram;
  decltype(&::glGetUniformLocation) getUniformLocation;
  decltype(&::glUniformMatrix4fv) uniformMatrix4fv;
  decltype(&::glUniform1i) uniform1i;
  decltype(&::glEnableVertexAttribArray) enableVertexAttribArray;
  decltype(&::glVertexAttribPointer) vertexAttribPointer;
  decltype(&::glDrawElements) drawElements;
  decltype(&::glReadPixels) readPixels;
};

constexpr const char* kVertex =
    "attribute vec4 position;\nattribute vec2 uv;\nuniform mat4 screen;\nvarying vec2 texel;\n"
    "void main() { texel = uv; gl_Position = screen * position; }\n";
constexpr const char* kFragment =
    "precision mediump float;\nuniform sampler2D image;\nvarying vec2 texel;\n"
    "void main() { gl_FragColor = texture2D(image, texel); }\n";
constexpr const char* kColouredVertex =
    "attribute vec4 position;\nattribute vec2 uv;\nattribute vec4 colour;\nuniform mat4 screen;\n"
    "varying vec2 texel;\nvarying vec4 tint;\n"
    "void main() { texel = uv; tint = colour; gl_Position = screen * position; }\n";
constexpr const char* kColouredFragment =
    "precision mediump float;\nuniform sampler2D image;\nvarying vec2 texel;\nvarying vec4 tint;\n"
    "void main() { gl_FragColor = texture2D(image, texel) * tint; }\n";

}  // namespace

double BareRunGles2(int count, int frames, int width, int height, PlaceFn place, int emitters) {
  BareSurface surface;
  if (!surface.Open(2, width, height)) return -1;
  Calls c{};
#define FIND(field, name) surface.Bind(#name, &c.field)
  FIND(clearColor, glClearColor); FIND(clear, glClear);
  FIND(genTextures, glGenTextures); FIND(bindTexture, glBindTexture); FIND(texImage2D, glTexImage2D);
  FIND(texParameteri, glTexParameteri); FIND(enable, glEnable); FIND(disable, glDisable); FIND(blendFunc, glBlendFunc);
  FIND(viewport, glViewport); FIND(createShader, glCreateShader); FIND(shaderSource, glShaderSource);
  FIND(compileShader, glCompileShader); FIND(createProgram, glCreateProgram); FIND(attachShader, glAttachShader);
  FIND(bindAttribLocation, glBindAttribLocation); FIND(linkProgram, glLinkProgram); FIND(getProgramiv, glGetProgramiv);
  FIND(useProgram, glUseProgram); FIND(getUniformLocation, glGetUniformLocation);
  FIND(uniformMatrix4fv, glUniformMatrix4fv); FIND(uniform1i, glUniform1i);
  FIND(enableVertexAttribArray, glEnableVertexAttribArray); FIND(vertexAttribPointer, glVertexAttribPointer);
  FIND(drawElements, glDrawElements); FIND(readPixels, glReadPixels);
#undef FIND
  const bool coloured = emitters > 0;
  const GLuint vertex = c.createShader(GL_VERTEX_SHADER), fragment = c.createShader(GL_FRAGMENT_SHADER);
  const char* vertexText = coloured ? kColouredVertex : kVertex;
  const char* fragmentText = coloured ? kColouredFragment : kFragment;
  c.shaderSource(vertex, 1, &vertexText, nullptr);
  c.shaderSource(fragment, 1, &fragmentText, nullptr);
  c.compileShader(vertex);
  c.compileShader(fragment);
  const GLuint program = c.createProgram();
  c.attachShader(program, vertex);
  c.attachShader(program, fragment);
  c.bindAttribLocation(program, 0, "position");
  c.bindAttribLocation(program, 1, "uv");
  if (coloured) c.bindAttribLocation(program, 2, "colour");
  c.linkProgram(program);
  GLint linked = 0;
  c.getProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) return -1;
  c.useProgram(program);
  // Pixels to clip space, y down, as the engine's screen projection.
  const GLfloat screen[16] = {2.0f / float(width), 0, 0, 0, 0, -2.0f / float(height), 0, 0, 0, 0, -2.0f / 12288,
                              0, -1, 1, -1, 1};
  c.uniformMatrix4fv(c.getUniformLocation(program, "screen"), 1, GL_FALSE, screen);
  c.uniform1i(c.getUniformLocation(program, "image"), 0);
  const std::vector<unsigned char> texels = BenchTexels();
  GLuint texture = 0;
  c.genTextures(1, &texture);
  c.bindTexture(GL_TEXTURE_2D, texture);
  c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  c.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  c.enable(GL_BLEND);
  c.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  c.disable(GL_DEPTH_TEST);
  c.disable(GL_DITHER);  // the engine turns dithering off at start-up
  c.viewport(0, 0, width, height);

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

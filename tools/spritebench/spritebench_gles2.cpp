// The bare GLES 2.0 loop of spritebench: the same vertices, texture, blend
// state and surface as the engine's frame, drawn by one textured program that
// does only what the sprites need (position through a screen matrix, texel).
#include "tools/spritebench/spritebench_gles2.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <chrono>
#include <cstring>

#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"

namespace spritebench {

namespace {

struct Calls {
  decltype(&::eglInitialize) initialize;
  decltype(&::eglChooseConfig) chooseConfig;
  decltype(&::eglCreateContext) createContext;
  decltype(&::eglCreatePbufferSurface) createPbufferSurface;
  decltype(&::eglMakeCurrent) makeCurrent;
  decltype(&::eglSwapBuffers) swapBuffers;
  decltype(&::eglDestroySurface) destroySurface;
  decltype(&::eglDestroyContext) destroyContext;
  decltype(&::eglTerminate) terminate;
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

template <typename F>
void Find(const vkt::platform::GlLoader& loader, const char* name, F* out) {
  *out = reinterpret_cast<F>(loader.Find(name));
}

constexpr const char* kVertex =
    "attribute vec4 position;\nattribute vec2 uv;\nuniform mat4 screen;\nvarying vec2 texel;\n"
    "void main() { texel = uv; gl_Position = screen * position; }\n";
constexpr const char* kFragment =
    "precision mediump float;\nuniform sampler2D image;\nvarying vec2 texel;\n"
    "void main() { gl_FragColor = texture2D(image, texel); }\n";

}  // namespace

double BareRunGles2(int count, int frames, int width, int height, PlaceFn place) {
  vkt::platform::GlLoader loader;
  vkt::platform::GlLoader::Request request;
  request.glesVersion = 2;
  if (!loader.Load(request)) return -1;
  Calls c{};
#define FIND(field, name) Find(loader, #name, &c.field)
  FIND(initialize, eglInitialize); FIND(chooseConfig, eglChooseConfig); FIND(createContext, eglCreateContext);
  FIND(createPbufferSurface, eglCreatePbufferSurface); FIND(makeCurrent, eglMakeCurrent);
  FIND(swapBuffers, eglSwapBuffers); FIND(destroySurface, eglDestroySurface); FIND(destroyContext, eglDestroyContext);
  FIND(terminate, eglTerminate); FIND(clearColor, glClearColor); FIND(clear, glClear);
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
  vkt::platform::EglEntries entries;
  if (!vkt::platform::EglEntriesBind(loader, &entries, nullptr)) return -1;
  vkt::platform::NativeWindow native;
  native.width = width;
  native.height = height;
  EGLDisplay display = vkt::platform::EglOpenDisplay(entries, native);
  if (display == EGL_NO_DISPLAY || !c.initialize(display, nullptr, nullptr)) return -1;
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_DEPTH_SIZE, 16, EGL_NONE};
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  c.chooseConfig(display, configAttribs, &config, 1, &found);
  double seconds = -1;
  EGLSurface surface = found > 0 ? c.createPbufferSurface(display, config, size) : EGL_NO_SURFACE;
  EGLContext context = found > 0 ? c.createContext(display, config, EGL_NO_CONTEXT, contextAttribs) : EGL_NO_CONTEXT;
  if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && c.makeCurrent(display, surface, surface, context)) {
    const GLuint vertex = c.createShader(GL_VERTEX_SHADER), fragment = c.createShader(GL_FRAGMENT_SHADER);
    c.shaderSource(vertex, 1, &kVertex, nullptr);
    c.shaderSource(fragment, 1, &kFragment, nullptr);
    c.compileShader(vertex);
    c.compileShader(fragment);
    const GLuint program = c.createProgram();
    c.attachShader(program, vertex);
    c.attachShader(program, fragment);
    c.bindAttribLocation(program, 0, "position");
    c.bindAttribLocation(program, 1, "uv");
    c.linkProgram(program);
    GLint linked = 0;
    c.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) {
      c.useProgram(program);
      // Pixels to clip space, y down, as the engine's screen projection.
      const GLfloat screen[16] = {2.0f / float(width), 0, 0, 0, 0, -2.0f / float(height), 0, 0, 0, 0, -2.0f / 12288,
                                  0, -1, 1, -1, 1};
      c.uniformMatrix4fv(c.getUniformLocation(program, "screen"), 1, GL_FALSE, screen);
      c.uniform1i(c.getUniformLocation(program, "image"), 0);
      std::vector<GLubyte> texels(32 * 32 * 4);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          GLubyte* t = &texels[size_t(y * 32 + x) * 4];
          t[0] = GLubyte(x * 8);
          t[1] = GLubyte(y * 8);
          t[2] = 128;
          t[3] = GLubyte((x + y) * 4);
        }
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
      std::vector<short> positions(size_t(count) * 8);
      std::vector<GLfloat> uvs(size_t(count) * 8);
      std::vector<GLushort> indices(size_t(count) * 6);
      const GLfloat corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
      for (int i = 0; i < count; ++i) {
        std::memcpy(&uvs[size_t(i) * 8], corners, sizeof corners);
        const GLushort b = GLushort(i * 4);
        const GLushort quad[6] = {b, GLushort(b + 1), GLushort(b + 3), GLushort(b + 3), GLushort(b + 1),
                                  GLushort(b + 2)};
        std::memcpy(&indices[size_t(i) * 6], quad, sizeof quad);
      }
      c.enableVertexAttribArray(0);
      c.enableVertexAttribArray(1);
      c.vertexAttribPointer(0, 2, GL_SHORT, GL_FALSE, 0, positions.data());
      c.vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs.data());
      c.clearColor(0.5f, 0.5f, 1, 1);
      auto frame = [&](int n) {
        place(positions, count, n);
        c.clear(GL_COLOR_BUFFER_BIT);
        c.drawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        c.swapBuffers(display, surface);
        // One pixel read back, as the engine's side does: both are timed to the
        // end of each frame's rasterisation, not to how far GL runs ahead.
        GLubyte pixel[4];
        c.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      };
      frame(0);
      const auto start = std::chrono::steady_clock::now();
      for (int n = 1; n <= frames; ++n) frame(n);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    c.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context != EGL_NO_CONTEXT) c.destroyContext(display, context);
  if (surface != EGL_NO_SURFACE) c.destroySurface(display, surface);
  c.terminate(display);
  return seconds;
}

}  // namespace spritebench

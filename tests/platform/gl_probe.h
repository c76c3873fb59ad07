// Drawing a green frame through the loaded libraries and reading it back: the
// shared body of the surfaceless and the X11 GL tests.
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"

namespace vkt::test {

// Draws one green frame with the loaded libraries and returns what came back, so that a test has
// just this struct to judge. Control runs in a fixed order: load, bind the bridge's entries, look
// up the remaining functions, open the display, choose a config, make surface and context, draw,
// read, swap, tear down. A step that fails before drawing writes its reason into error and returns
// at once, leaving the pixel at zero. Window and pbuffer differ just inside the bridge's calls,
// which take the window.
struct GlProbeResult {
  std::string error;       // empty on success
  uint8_t rgba[4] = {};    // the pixel read back from the middle of the surface
  std::string renderer;    // GL_RENDERER
};

// Loads the libraries for the GLES version, opens the display for the window,
// makes a context of that version on a window surface (a pbuffer headless),
// clears to green, swaps and reads the middle pixel.
inline GlProbeResult GlProbeClearGreen(int glesVersion, const platform::NativeWindow& window) {
  using namespace platform;
  GlProbeResult result;
  GlLoader loader;
  GlLoader::Request request;
  request.glesVersion = glesVersion;
  if (!loader.Load(request)) {
    result.error = "loading failed:\n" + loader.Report();
    return result;
  }
  EglEntries entries;
  std::string missing;
  if (!EglEntriesBind(loader, &entries, &missing)) {
    result.error = "missing EGL entries: " + missing;
    return result;
  }
// Each variable takes the name of the function it holds and hides the one declared in the EGL and
// GLES headers. The calls below therefore go through the library the loader found, not one linked
// into the test.
#define VKT_GL_ENTRY(type, name) auto name = reinterpret_cast<type>(loader.Find(#name))
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*), eglInitialize);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay), eglTerminate);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLenum), eglBindAPI);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*), eglChooseConfig);
  VKT_GL_ENTRY(EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*), eglCreateContext);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext), eglMakeCurrent);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay, EGLSurface), eglSwapBuffers);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay, EGLSurface), eglDestroySurface);
  VKT_GL_ENTRY(EGLBoolean (*)(EGLDisplay, EGLContext), eglDestroyContext);
  VKT_GL_ENTRY(EGLint (*)(), eglGetError);
  VKT_GL_ENTRY(void (*)(GLfloat, GLfloat, GLfloat, GLfloat), glClearColor);
  VKT_GL_ENTRY(void (*)(GLbitfield), glClear);
  VKT_GL_ENTRY(void (*)(), glFinish);
  VKT_GL_ENTRY(void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*), glReadPixels);
  VKT_GL_ENTRY(const GLubyte* (*)(GLenum), glGetString);
#undef VKT_GL_ENTRY
  if (!eglInitialize || !eglChooseConfig || !eglCreateContext || !eglMakeCurrent || !glClear ||
      !glReadPixels || !glGetString || !eglBindAPI) {
    result.error = "missing GL entries";
    return result;
  }
  EGLDisplay display = EglOpenDisplay(entries, window);
  EGLint major = 0, minor = 0;
  // The order matters: eglInitialize is reached only with a real display.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    result.error = "no EGL display";
    return result;
  }
  // eglCreateContext makes its context for the API bound to the thread, so the binding comes
  // first.
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                           EGL_RENDERABLE_TYPE, glesVersion == 2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  // The list above asks for a window config in both cases; for a headless window this turns the
  // request into one for pbuffers.
  std::vector<EglInt> attribs = EglConfigAttribsFor(window, wanted);
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, so the count has to be checked too.
  if (!eglChooseConfig(display, attribs.data(), &config, 1, &count) || count < 1) {
    result.error = "no config";
    eglTerminate(display);
    return result;
  }
  EGLSurface surface = EglCreateWindowSurfaceFor(entries, display, config, window, nullptr);
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, glesVersion == 2 ? 2 : 1, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
      !eglMakeCurrent(display, surface, surface, context)) {
    result.error = "no surface or context, EGL error " + std::to_string(eglGetError());
    // Ending the display also releases a surface or context that did get made, so neither is
    // destroyed separately here.
    eglTerminate(display);
    return result;
  }
  const GLubyte* renderer = glGetString(GL_RENDERER);
  // The text belongs to the GL library, so it is copied while the context lives. A null must not
  // reach std::string.
  result.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  // Read before the swap, since the back buffer's content is undefined afterwards. For a 64 x 48
  // window this is pixel (32, 24).
  glReadPixels(window.width / 2, window.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, result.rgba);
  if (!eglSwapBuffers(display, surface)) result.error = "swap failed";
  // A context that is still current is merely marked by eglDestroyContext, so it is released
  // first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  eglDestroySurface(display, surface);
  eglTerminate(display);
  return result;
}

}  // namespace vkt::test

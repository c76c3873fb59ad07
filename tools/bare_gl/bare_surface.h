// The EGL side shared by the benchmarks' bare loops: the system GLES library of
// one version, a display, an RGBA8888 pbuffer of the benchmark's size and a
// current context, torn down in reverse when the surface goes.
#pragma once

#include <EGL/egl.h>

#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"

namespace baregl {

class BareSurface {
 public:
  BareSurface() = default;
  BareSurface(const BareSurface&) = delete;
  BareSurface& operator=(const BareSurface&) = delete;
  ~BareSurface();

  // Loads GLES `glesVersion` (1 or 2) and makes a width x height pbuffer current.
  bool Open(int glesVersion, int width, int height);

  template <typename F>
  void Bind(const char* name, F* out) const {
    *out = reinterpret_cast<F>(mLoader.Find(name));
  }
  void Swap() const { mSwapBuffers(mDisplay, mSurface); }

 private:
  vkt::platform::GlLoader mLoader;
  decltype(&::eglTerminate) mTerminate = nullptr;
  decltype(&::eglMakeCurrent) mMakeCurrent = nullptr;
  decltype(&::eglSwapBuffers) mSwapBuffers = nullptr;
  decltype(&::eglDestroySurface) mDestroySurface = nullptr;
  decltype(&::eglDestroyContext) mDestroyContext = nullptr;
  EGLDisplay mDisplay = EGL_NO_DISPLAY;
  EGLSurface mSurface = EGL_NO_SURFACE;
  EGLContext mContext = EGL_NO_CONTEXT;
  bool mCurrent = false;
};

}  // namespace baregl

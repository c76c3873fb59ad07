/*
 * Opens an off-screen EGL pbuffer with a current GLES context and takes it down again. Open loads
 * the library, finds the EGL entry points in it, then walks the usual chain of display, config,
 * surface and context, returning false at the first step that fails. The members record how far it
 * got, and the destructor reads them to release just what exists. The teardown pointers are
 * therefore bound before the display is opened.
 */
#include "tools/bare_gl/bare_surface.h"

namespace baregl {

bool BareSurface::Open(int glesVersion, int width, int height) {
  vkt::platform::GlLoader::Request request;
  request.glesVersion = glesVersion;
  if (!mLoader.Load(request)) return false;
  decltype(&::eglInitialize) initialize = nullptr;
  decltype(&::eglChooseConfig) chooseConfig = nullptr;
  decltype(&::eglCreatePbufferSurface) createPbufferSurface = nullptr;
  decltype(&::eglCreateContext) createContext = nullptr;
  Bind("eglInitialize", &initialize);
  Bind("eglChooseConfig", &chooseConfig);
  Bind("eglCreatePbufferSurface", &createPbufferSurface);
  Bind("eglCreateContext", &createContext);
  Bind("eglTerminate", &mTerminate);
  Bind("eglMakeCurrent", &mMakeCurrent);
  Bind("eglSwapBuffers", &mSwapBuffers);
  Bind("eglDestroySurface", &mDestroySurface);
  Bind("eglDestroyContext", &mDestroyContext);
  vkt::platform::EglEntries entries;
  if (!vkt::platform::EglEntriesBind(mLoader, &entries, nullptr)) return false;
  vkt::platform::NativeWindow native;
  native.width = width;
  native.height = height;
  EGLDisplay display = vkt::platform::EglOpenDisplay(entries, native);
  // mDisplay is stored only after initialisation succeeds, so after an earlier failure the
  // destructor returns at once and calls nothing through its pointers.
  if (display == EGL_NO_DISPLAY || !initialize(display, nullptr, nullptr)) return false;
  mDisplay = display;
  // EGL treats the colour and depth sizes as minimums, so the chosen config may have more bits
  // than asked for.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  glesVersion == 2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_DEPTH_SIZE, 16, EGL_NONE};
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, glesVersion, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  // eglChooseConfig can succeed with no match, so the count is tested as well as the result.
  if (!chooseConfig(display, configAttribs, &config, 1, &found) || found < 1) return false;
  mSurface = createPbufferSurface(display, config, size);
  mContext = createContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  // Either handle may be missing here; the destructor tests each one on its own, so a half-made
  // pair is still released.
  mCurrent = mSurface != EGL_NO_SURFACE && mContext != EGL_NO_CONTEXT &&
             mMakeCurrent(display, mSurface, mSurface, mContext);
  return mCurrent;
}

BareSurface::~BareSurface() {
  if (mDisplay == EGL_NO_DISPLAY) return;
  // The context is released from the thread first, because EGL puts off destroying a context or
  // surface that is still current.
  if (mCurrent) mMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (mContext != EGL_NO_CONTEXT) mDestroyContext(mDisplay, mContext);
  if (mSurface != EGL_NO_SURFACE) mDestroySurface(mDisplay, mSurface);
  mTerminate(mDisplay);
}

}  // namespace baregl

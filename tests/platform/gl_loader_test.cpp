// The GL loader and EGL without a display: Mesa's surfaceless platform, window
// surfaces answered by pbuffers, contexts of both GLES versions on llvmpipe.
#include <gtest/gtest.h>

#include "gl_probe.h"
#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"

using namespace vkt::platform;

namespace {

// Checks the loader first, then the EGL bridge, from plain data up to real drawing. The loader
// tests run one GlLoader through requests that succeed and fail and look at its paths, handles and
// report. The table tests feed attribute lists and surface type bits for a headless and an X11
// window to the bridge and compare the answers, with no library loaded. The drawing tests hand a
// window from this helper to GlProbeClearGreen, which does the whole EGL sequence, and judge the
// pixel it read back.
NativeWindow HeadlessWindowOf(int width, int height) {
  NativeWindow window;
  window.backend = WindowBackend::Headless;
  window.width = width;
  window.height = height;
  return window;
}

}  // namespace

TEST(GlLoader, LoadsTheBackEndsLibrariesFromTheSystemPathWhenTheFolderLacksThem) {
  for (int version : {2, 1}) {
    GlLoader loader;
    GlLoader::Request request;
    request.glesVersion = version;
    request.folder = "/nonexistent-gl-folder";
    ASSERT_TRUE(loader.Load(request)) << loader.Report();
    const char* gles = version == 2 ? kGles2LibraryName : kGles1LibraryName;
    // The bare library name as path shows that the system search found it; a copy from the folder
    // would carry the folder's name in front.
    EXPECT_EQ(loader.Library(GlLoader::kGles).path, gles);
    EXPECT_EQ(loader.Library(GlLoader::kEgl).path, kEglLibraryName);
    EXPECT_NE(loader.Library(GlLoader::kOtherGles).handle, nullptr);
    // GLES entries come from the GLES library, EGL ones from EGL.
    EXPECT_NE(loader.Find("glClear"), nullptr);
    EXPECT_NE(loader.Find("eglInitialize"), nullptr);
    EXPECT_EQ(loader.Find("glNoSuchFunction"), nullptr);
    // glMatrixMode belongs to GLES 1 and glCreateShader to GLES 2. The other version's library is
    // loaded as well, so a null here proves that Find does not fall through to it.
    EXPECT_EQ(loader.Find(version == 2 ? "glMatrixMode" : "glCreateShader"), nullptr);
  }
}

TEST(GlLoader, AFolderCopyIsPreferredAndFailuresAreNamed) {
  GlLoader loader;
  GlLoader::Request request;
  request.folder = "/usr/lib/x86_64-linux-gnu";
  ASSERT_TRUE(loader.Load(request)) << loader.Report();
  EXPECT_EQ(loader.Library(GlLoader::kGles).path, "/usr/lib/x86_64-linux-gnu/libGLESv2.so.2");

  // An override names an exact file and has no fallback.
  request.overrides[GlLoader::kEgl] = "/nonexistent/libEGL-override.so";
  // The same loader succeeded just before, so this also checks that a failed Load leaves nothing
  // of that success usable: Loaded turns false and Find gives null, though the report still lists
  // GLES as loaded.
  EXPECT_FALSE(loader.Load(request));
  EXPECT_FALSE(loader.Loaded());
  std::string report = loader.Report();
  EXPECT_NE(report.find("EGL: failed /nonexistent/libEGL-override.so"), std::string::npos) << report;
  EXPECT_NE(report.find("GLES: loaded"), std::string::npos) << report;
  EXPECT_EQ(loader.Find("eglInitialize"), nullptr);

  // A missing optional third library is no failure.
  request.overrides[GlLoader::kEgl].clear();
  // The emptied EGL override counts as no override, so EGL is searched for in the folder again and
  // the third library is the one thing that can't be found.
  request.overrides[GlLoader::kOtherGles] = "/nonexistent/third.so";
  EXPECT_TRUE(loader.Load(request)) << loader.Report();
  EXPECT_EQ(loader.Library(GlLoader::kOtherGles).handle, nullptr);
}

TEST(EglBridge, HeadlessConfigRequestsAskForPbuffersInstead) {
  const NativeWindow headless = HeadlessWindowOf(8, 8);
  NativeWindow x11;
  x11.backend = WindowBackend::Sdl;
  // Address 1 is no display; it serves as a non-null value and must not be dereferenced.
  x11.x11Display = reinterpret_cast<void*>(1);
  struct Case {
    std::vector<EglInt> in;
    bool headless;
    std::vector<EglInt> out;
  };
  // The window bit gives way to the pbuffer bit and other bits stay: window|pixmap is 4|2 = 6 and
  // becomes 1|2 = 3. A list without a surface type gets one, because EGL's default asks for
  // windows. EGL_DONT_CARE is -1, all bits set, so it must pass whole rather than have bits
  // swapped.
  const Case cases[] = {
      {{EGL_NONE}, true, {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE}},
      {{EGL_RED_SIZE, 8, EGL_NONE}, true, {EGL_RED_SIZE, 8, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE}},
      {{EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE}, true, {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE}},
      {{EGL_SURFACE_TYPE, EGL_WINDOW_BIT | EGL_PIXMAP_BIT, EGL_NONE},
       true,
       {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT | EGL_PIXMAP_BIT, EGL_NONE}},
      {{EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE}, true, {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE}},
      {{EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE}, false, {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE}},
      {{EGL_NONE}, false, {EGL_NONE}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EglConfigAttribsFor(c.headless ? headless : x11, c.in.data()), c.out);
  EXPECT_EQ(EglConfigAttribsFor(headless, nullptr), (std::vector<EglInt>{EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE}));
}

// Headless, a config that can make pbuffers reports that it can make windows
// too; on X11 the library's answer stands.
TEST(EglBridge, HeadlessPbufferConfigsReportTheWindowBit) {
  const NativeWindow headless = HeadlessWindowOf(8, 8);
  NativeWindow x11;
  x11.backend = WindowBackend::Sdl;
  x11.x11Display = reinterpret_cast<void*>(1);
  struct Case {
    bool headless;
    EglInt in, out;
  };
  // Headless, the window bit (4) is added where the pbuffer bit (1) is set: 1 becomes 5 and 3
  // becomes 7, while pixmap alone (2) stays 2.
  const Case cases[] = {
      {true, EGL_PBUFFER_BIT, EGL_PBUFFER_BIT | EGL_WINDOW_BIT},
      {true, EGL_PBUFFER_BIT | EGL_PIXMAP_BIT, EGL_PBUFFER_BIT | EGL_PIXMAP_BIT | EGL_WINDOW_BIT},
      {true, EGL_PIXMAP_BIT, EGL_PIXMAP_BIT},
      {true, 0, 0},
      {false, EGL_PBUFFER_BIT, EGL_PBUFFER_BIT},
      {false, EGL_PBUFFER_BIT | EGL_WINDOW_BIT, EGL_PBUFFER_BIT | EGL_WINDOW_BIT},
  };
  for (const Case& c : cases) EXPECT_EQ(EglSurfaceTypeFor(c.headless ? headless : x11, c.in), c.out) << c.in;
}

TEST(EglBridge, SurfacelessGles2ContextOnAWindowSizedPbufferClearsGreen) {
  vkt::test::GlProbeResult result = vkt::test::GlProbeClearGreen(2, HeadlessWindowOf(64, 48));
  // Checked first because the pixel is all zeros after an early failure, and the error text tells
  // more than a wrong colour.
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.rgba[0], 0);
  EXPECT_EQ(result.rgba[1], 255);
  EXPECT_EQ(result.rgba[2], 0);
  EXPECT_NE(result.renderer.find("llvmpipe"), std::string::npos) << result.renderer;
}

TEST(EglBridge, SurfacelessGles1ContextClearsGreen) {
  vkt::test::GlProbeResult result = vkt::test::GlProbeClearGreen(1, HeadlessWindowOf(32, 32));
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.rgba[0], 0);
  EXPECT_EQ(result.rgba[1], 255);
  EXPECT_EQ(result.rgba[2], 0);
}

TEST(EglBridge, AHeadlessWindowWithoutSizeGetsNoSurface) {
  GlLoader loader;
  ASSERT_TRUE(loader.Load({}));
  EglEntries entries;
  ASSERT_TRUE(EglEntriesBind(loader, &entries, nullptr));
  // One zero side is enough for a refusal. Display and config are null here, so the result rests
  // on the size of the window and not on an opened display.
  EXPECT_EQ(EglCreateWindowSurfaceFor(entries, nullptr, nullptr, HeadlessWindowOf(0, 10), nullptr), nullptr);
}

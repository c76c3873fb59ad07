// OpenGL ES and EGL through the real host: a probe module draws a frame with
// the host's EGL and GL entries on Mesa's surfaceless platform and reads it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

struct HostGl : ::testing::Test {
  TempFolder data{"gl-data"};
  TempFolder work{"gl-work"};

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "host_probe.q86", data.path / "probe.q86");
  }
  ProgramResult Run(const std::string& runtimeKeys, const std::string& probeKeys) {
    data.Write("vkt.kcf", "[vkt]\nWinWidth = 64\nWinHeight = 48\n" + runtimeKeys);
    data.Write("app.kcf", "[probe]\naction = gl\n" + probeKeys);
    return RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                      {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 60);
  }
  std::string Report() const { return ReadWholeFile(work.path / "gl.txt"); }
};

// The frame is drawn the same way under both back ends; what differs is which
// library answers and which entries are the zero stub.
TEST_F(HostGl, GreenFrameThroughTheHostsEntries) {
  struct Case {
    const char* name;
    const char* runtimeKeys;
    const char* probeKeys;
    const char* getInt;
    const char* versionPrefix;
    const char* shader;      // a GLES 2.0 only entry
    const char* matrixMode;  // a GLES 1.x only entry
  } cases[] = {
      {"GLES 2.0", "", "gles = 2\n", "int=200,104,1,-1\n", "version=OpenGL ES ", "shader=1\n", "matrixmode=stub\n"},
      {"GLES 1.1", "SysGlesVersion = 1\n", "gles = 1\n", "int=101,104,1,-1\n", "version=OpenGL ES-CM 1.1",
       "shader=0\n", "matrixmode=library\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work.path / "gl.txt");
    ProgramResult r = Run(c.runtimeKeys, c.probeKeys);
    ASSERT_FALSE(r.timedOut);
    std::string report = Report();
    EXPECT_EQ(report.rfind(c.getInt, 0), 0u) << report << r.err;
    for (const char* line : {"display=1\n", "initialize=1\n", "config=1,1\n", "surface=1,64x48\n", "context=1,1\n",
                             "swap=1\n", "pixel=0,255,0,255\n", "terminate=1\n", c.versionPrefix, c.shader,
                             c.matrixMode})
      EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report << r.err;
  }
}

TEST_F(HostGl, WithoutTheGLModuleEveryGraphicsEntryAnswersZero) {
  ProgramResult r = Run("DisableGL = 1\n", "");
  ASSERT_FALSE(r.timedOut);
  std::string report = Report();
  EXPECT_EQ(report.rfind("int=0,0,-1,-1\ndisplay=0\ninitialize=0\nconfig=0,0\nsurface=0,0x0\n", 0), 0u)
      << report << r.err;
}

TEST_F(HostGl, AMissingLibraryIsNamedOnceAndEndsTheHost) {
  ProgramResult r = Run("SimulGles1Lib2 = \"/nonexistent/gl/libEGL.so.1\"\n", "");
  ASSERT_FALSE(r.timedOut);
  const std::string text =
      "Couldn't load GL dll /nonexistent/gl/libEGL.so.1. Please place this dll next to the vkt executable";
  size_t at = r.err.find(text);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(text, at + 1), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 255);  // exit code -1
  EXPECT_FALSE(fs::exists(work.path / "gl.txt"));
}

}  // namespace

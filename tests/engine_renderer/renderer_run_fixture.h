// Runs the renderer probe module in the real host, one scenario a run, and
// reads back the "key=value" lines it left in ram://report.txt.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/xvfb_server.h"

namespace renderertest {

struct Report {
  std::map<std::string, std::string> values;
  std::string text;
  std::string operator[](const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? "<none>" : it->second;
  }
  unsigned Hex(const std::string& key) const { return unsigned(std::stoul((*this)[key], nullptr, 16)); }
  int Int(const std::string& key) const { return std::stoi((*this)[key]); }
};

inline Report Parse(const std::string& text) {
  Report report;
  report.text = text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find('=');
    if (at != std::string::npos) report.values[line.substr(0, at)] = line.substr(at + 1);
  }
  return report;
}

// The report and the host's error output, for a failed expectation.
inline std::string Dump(const Report& report, const vkt_test::ProgramResult& run) {
  return report.text + "\n--- stderr\n" + run.err;
}

struct RendererRun : ::testing::Test {
  vkt_test::TempFolder data{"zr-data"};
  vkt_test::TempFolder work{"zr-work"};
  vkt_test::ProgramResult last;
  std::unique_ptr<vkt_test::XvfbServer> xvfb;  // set: runs go to a real X11 window on it

  void SetUp() override {
    const std::filesystem::path bin = VKT_BIN_DIR;
    std::filesystem::copy_file(bin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    std::filesystem::copy_file(bin / "renderer_probe.q86", data.path / "probe.q86");
  }

  // One scenario on the OpenGL ES back end `gles` in a window of the given
  // size, headless unless xvfb is set: the [probe], [zr] and [gl] keys and
  // extra [vkt] keys.
  Report RunScenario(int gles, const std::string& probeKeys, const std::string& zrKeys, const std::string& glKeys,
                     const std::string& vktKeys, int width, int height) {
    data.Write("vkt.kcf", "[vkt]\nWinWidth = " + std::to_string(width) + "\nWinHeight = " + std::to_string(height) +
                              "\nSysGlesVersion = " + std::to_string(gles) + "\nMemSize6 = 16777216\n" + vktKeys);
    data.Write("app.kcf", "[probe]\n" + probeKeys + "[zr]\n" + zrKeys + "[gl]\n" + glKeys);
    std::filesystem::remove(work.path / "report.txt");
    std::vector<std::string> environment = {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy",
                                            "SDL_AUDIODRIVER=dummy"};
    if (xvfb) environment = {"DISPLAY=" + xvfb->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM"};
    last = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 120);
    EXPECT_FALSE(last.timedOut);
    return Parse(vkt_test::ReadWholeFile(work.path / "report.txt"));
  }
};

}  // namespace renderertest

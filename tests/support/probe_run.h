// The end-to-end fixture of the framework's probe tests: a test probe (a game
// module of tests/modules) run by the real host, headless on OpenGL ES 1.1
// with a 320 x 240 window and canvas and 8 bits a colour channel; pictures
// written into its data folder before a run; its report ("key=value" lines
// in ram://report.txt), its log and the frames it read back afterwards.
// The probe side's helpers are in probe_support.h.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_image/image_file_writers.h"
#include "tests/support/run_program.h"

namespace vkt_test {

class ProbeRun : public ::testing::Test {
 protected:
  // The probe module's name (its .q86 in the build's bin folder) and a
  // prefix for the temporary folders.
  ProbeRun(const std::string& module, const std::string& name)
      : data(name + "-data"), work(name + "-work"), mModule(module) {}

  void SetUp() override {
    HostAndModuleCopy(data, mModule);
    data.Write("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
  }

  void Png(const std::string& name, const Picture& picture, bool alpha = true) {
    const Bytes bytes = WritePngRgb(picture, alpha);
    data.Write(name, std::string(bytes.begin(), bytes.end()));
  }

  // Runs the probe with `sections` in app.kcf after the colour buffer's
  // [GL] settings (the [probe] section among them) and `environment` added
  // to the host's; the report goes into `report`.
  void RunProbe(const std::string& sections, const std::vector<std::string>& environment = {}) {
    report.clear();
    std::filesystem::remove(work.path / "report.txt");  // never a report of an earlier run
    data.Write("vkt.kcf",
               "[vkt]\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\nSysGlesVersion = 1\nMemSize6 = 16777216\n"
               "LoaderFailureExitCode = 9\n" +
                   vktExtra);
    // A colour buffer of 8 bits a channel, so sums and blends read exactly.
    data.Write("app.kcf", "[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n" + sections);
    std::vector<std::string> env = {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy",
                                    "SDL_AUDIODRIVER=dummy"};
    env.insert(env.end(), environment.begin(), environment.end());
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, env, 120);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(ReadWholeFile(work.path / "report.txt"));
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find('=');
      if (at != std::string::npos) report[line.substr(0, at)] = line.substr(at + 1);
    }
    ASSERT_FALSE(report.empty()) << r.out << r.err << Log();
  }

  std::string Log() const { return ReadWholeFile(work.path / "log.txt"); }
  int LogCount(const std::string& text) const {
    const std::string log = Log();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  // ram://frame<update>.rgba as the probe wrote it: rows from the top, RGBA.
  std::string Frame(int update) const { return ReadWholeFile(work.path / ("frame" + std::to_string(update) + ".rgba")); }

  // More [vkt] settings for the next runs.
  std::string vktExtra;
  TempFolder data;
  TempFolder work;
  std::map<std::string, std::string> report;

 private:
  std::string mModule;
};

}  // namespace vkt_test

// Each tool under tools/, run as a person would try it: "--help" prints a
// usage line to standard output and exits 0; a wrong argument prints a usage
// line to standard error and exits non-zero at once (a benchmark that ran
// instead, or a script that went on to install and build, would take minutes
// and hit the time limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kTools = fs::path(VKT_SOURCE_DIR) / "tools";

struct Tool {
  std::vector<std::string> command;  // the program and any argument before the one tried
  std::vector<std::string> wrong;    // a wrong argument list
};

std::vector<Tool> Tools() {
  auto bin = [](const char* name) { return std::vector<std::string>{(kBin / name).string()}; };
  auto script = [](const char* name) { return std::vector<std::string>{"/bin/bash", (kTools / name).string()}; };
  return {
      {bin("demogen"), {"--art"}},
      {bin("fontbench"), {"many"}},
      {bin("glbench"), {"--window"}},
      {bin("heapbench"), {"12abc"}},
      {bin("imagebench"), {"10"}},
      {bin("kcfdump"), {"--no-such-option", "."}},
      {bin("kvgroupwrite"), {"out.group"}},
      {bin("levelbench"), {"--loads", "0"}},
      {bin("mixbench"), {"10"}},
      {bin("scenebench"), {"0"}},
      {bin("spritebench"), {"--sprite", "10"}},
      {bin("startbench"), {"--runs", "none"}},
      {bin("tarnubench"), {"no-such-corpus-file"}},
      {bin("tarnupack"), {"--window", "99", "in", "out"}},
      {bin("thunkbench"), {"-5"}},
      {bin("videobench"), {"0"}},
      {bin("xmlbench"), {"twenty"}},
      {script("build.sh"), {"--release"}},
      {script("install-deps.sh"), {"now"}},
      {script("run.sh"), {"--fast"}},  // without a display run.sh takes no arguments
      {script("screenshot.sh"), {"--small"}},
      {script("starthunt.sh"), {"--runs", "--jobs"}},
      {script("test.sh"), {"--msan"}},
  };
}

std::string Name(const Tool& tool) { return fs::path(tool.command.back()).filename().string(); }

vkt_test::ProgramResult ToolRun(const Tool& tool, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = tool.command;
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  vkt_test::TempFolder folder("tool-args");
  return vkt_test::RunProgram(argv, folder.path, {"DISPLAY"}, 30);
}

TEST(ToolArgs, EveryToolIsInTheTable) {
  std::vector<std::string> listed;
  for (const Tool& tool : Tools()) listed.push_back(Name(tool));
  for (const auto& entry : fs::directory_iterator(kTools)) {
    const std::string name = entry.path().filename().string();
    const bool program = entry.is_directory() && fs::exists(entry.path() / "CMakeLists.txt") &&
                         name != "bare_gl" && name != "tool_args";  // libraries, not tools
    if (program || entry.path().extension() == ".sh") {
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    }
  }
}

TEST(ToolArgs, HelpPrintsTheUsageLineAndSucceeds) {
  for (const Tool& tool : Tools()) {
    const vkt_test::ProgramResult r = ToolRun(tool, {"--help"});
    EXPECT_FALSE(r.timedOut) << Name(tool);
    EXPECT_EQ(r.status, 0) << Name(tool) << "\n" << r.err;
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << Name(tool) << ": " << r.out;
  }
}

TEST(ToolArgs, AWrongArgumentPrintsTheUsageLineAndFails) {
  for (const Tool& tool : Tools()) {
    const vkt_test::ProgramResult r = ToolRun(tool, tool.wrong);
    EXPECT_FALSE(r.timedOut) << Name(tool);
    EXPECT_NE(r.status, 0) << Name(tool);
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << Name(tool) << ": " << r.err;
  }
}

}  // namespace

// The framework base in the real host: the probe module writes log.txt
// through the debug service and its facts to probe.txt in the ram folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

struct FrameworkRun : ::testing::Test {
  TempFolder data{"framework-data"};
  TempFolder work{"framework-work"};

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "framework_probe.q86", data.path / "probe.q86");
    data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\n");
    data.Write("gui/splashScreen/splashScreen.txt", "splash");
    data.Write("levels/a/scene1.txt", "1");
    data.Write("levels/b/other.txt", "2");
    data.Write("levels/c.txt", "3");
  }
  ProgramResult Run(const std::string& name) {
    data.Write("app.kcf", "[probe]\nrun = " + name + "\n");
    return RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, {}, 120);
  }
  std::string Work(const std::string& name) const { return ReadWholeFile(work.path / name); }
};

TEST_F(FrameworkRun, LogHoldsTheRunsReportsAndLinesByteForByte) {
  ProgramResult first = Run("first");
  ASSERT_FALSE(first.timedOut);
  ASSERT_EQ(first.status, 0) << first.err;
  ProgramResult second = Run("second");
  ASSERT_EQ(second.status, 0) << second.err;

  const std::string log = Work("log.txt");
  const std::regex expected(
      "LOG\\(probe::main\\) run second\r\n"
      "ERROR\\(krCFile::read\\) ASSERT failure \\([^\\n]*krCFile\\.cpp line [0-9]+\\)\n\r\n"
      "ERROR\\(krCFile::read\\) File not open\\.\n\r\n"
      "LOG\\(probe::main\\) no line feed\r\n"
      "LOG\\(probe::main\\) x{4095}\r\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log.substr(0, 400);
  EXPECT_EQ(log.find("first"), std::string::npos);
  // With the service gone the line reaches only the runtime's debug output.
  EXPECT_EQ(log.find("after destroy"), std::string::npos);
  EXPECT_NE(second.err.find("LOG(probe::main) after destroy 1"), std::string::npos) << second.err;
}

TEST_F(FrameworkRun, ConstantsFilesAndTheHostsMouseExtension) {
  ProgramResult r = Run("facts");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string facts = Work("probe.txt");
  EXPECT_NE(facts.find("constants=1 155 155\n"), std::string::npos) << facts;
  // The folded name finds the file written in mixed case.
  EXPECT_NE(facts.find("splash=gui/splashscreen/splashscreen.txt 1 splash\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("list=levels/a/scene1.txt \n"), std::string::npos) << facts;
  // The host's built-in extension answers; headless, the pointer is never in a window.
  EXPECT_NE(facts.find("mouse=1 0\n"), std::string::npos) << facts;
  EXPECT_EQ(r.err.find("error loading extension"), std::string::npos) << r.err;
}

}  // namespace

// The framework base in the real host: the probe module writes log.txt
// through the debug service and its facts to probe.txt in the ram folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::Occurrences;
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

  // Starts the host in the work folder, its output dropped; with a file-size
  // limit, writes past it fail (EFBIG) instead of ending the process.
  pid_t Spawn(rlim_t fileLimit = RLIM_INFINITY) {
    const std::string program = (data.path / "yulmarraGlenmorrow5").string();
    const std::string folder = work.path.string();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      if (fileLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      int nowhere = open("/dev/null", O_WRONLY);
      dup2(nowhere, 1);
      dup2(nowhere, 2);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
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
  EXPECT_NE(facts.find("constants=1 162 162\n"), std::string::npos) << facts;
  // The folded name finds the file written in mixed case.
  EXPECT_NE(facts.find("splash=gui/splashscreen/splashscreen.txt 1 splash\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("list=levels/a/scene1.txt \n"), std::string::npos) << facts;
  // The host's built-in extension answers; headless, the pointer is never in a window.
  EXPECT_NE(facts.find("mouse=1 0\n"), std::string::npos) << facts;
  EXPECT_EQ(r.err.find("error loading extension"), std::string::npos) << r.err;
}

TEST_F(FrameworkRun, SavesKilledAtAnyMomentLeaveACompleteTable) {
  std::mt19937 random(20261214);
  for (int kill = 0; kill < 8; ++kill) {
    data.Write("app.kcf", "[probe]\naction = saveloop\n");
    pid_t pid = Spawn();
    ASSERT_GT(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(work.path / "global.txt") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 400000));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    fs::remove(work.path / "probe.txt");
    data.Write("app.kcf", "[probe]\naction = check\n");
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, {}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch match;
    std::string facts = Work("probe.txt");
    ASSERT_TRUE(std::regex_search(facts, match, std::regex("table=([0-9]+) ([01])"))) << facts;
    EXPECT_EQ(match[2], "1") << "kill " << kill << ": " << facts;
    EXPECT_GE(std::stoi(match[1]), 2);
  }
}

TEST_F(FrameworkRun, ASaveThatFailsMidwayKeepsTheOldFile) {
  data.Write("app.kcf", "[probe]\naction = bigsave\nbytes = 300000\n");
  pid_t pid = Spawn(64 * 1024);
  ASSERT_GT(pid, 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(Work("probe.txt"), "bigsave=1 0\n");
  EXPECT_EQ(Work("global.txt"), "size = \"small\",\r\n");
  EXPECT_NE(Work("log.txt").find("ERROR(krCVariableTable::fileSave) Failed to write ram://global.txt.\n"),
            std::string::npos)
      << Work("log.txt");
  EXPECT_FALSE(fs::exists(work.path / "global.txt.new"));
}

// A data file's reports are those of the thread reading it: the lines another
// runtime thread writes meanwhile are told as they come, neither swallowed nor
// counted as the file's, and the file's count line tells only its own.
TEST_F(FrameworkRun, AFileCountsOnlyTheReportsOfTheThreadReadingIt) {
  data.Write("app.kcf", "[probe]\naction = filereports\n");
  ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, {}, 120);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Work("probe.txt"), "threads=2 2\n") << r.err;
  const std::string log = Work("log.txt");
  constexpr int kTold = 8;  // the reports of one file written before the rest are only counted
  EXPECT_EQ(Occurrences(log, "LOG(probe::load) fault "), kTold) << log;
  EXPECT_EQ(Occurrences(log, "LOG(probe::other) line "), 20) << log;
  EXPECT_EQ(Occurrences(log, "LOG(probe::other) meanwhile "), 200) << log;
  EXPECT_EQ(Occurrences(log, "more reports about this file"), 1) << log;
  EXPECT_EQ(Occurrences(log, "ERROR(probe::load) scenes/a/coords.txt: 2 more reports about this file were not written.\n"),
            1)
      << log;
}

}  // namespace

namespace {

TEST_F(FrameworkRun, AnEntityTreeRunsItsFramesInTheRealHost) {
  data.Write("app.kcf", "[probe]\naction = scene\n");
  ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, {}, 120);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string facts = Work("probe.txt");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(facts, match, std::regex("scene=([0-9]+) ([0-9]+) 1 (\\S*)\n"))) << facts;
  const int entities = std::stoi(match[1]);
  EXPECT_GT(entities, 3);
  EXPECT_EQ(std::stoi(match[2]), 2 * entities);
  EXPECT_EQ(match[3], "0001a9a6{1,7,}");
  EXPECT_NE(facts.find("scenegone=0\n"), std::string::npos) << facts;
  // Nothing was reported: no entity was flagged twice, no pair went astray.
  EXPECT_EQ(Work("log.txt"), "") << Work("log.txt");
}

}  // namespace

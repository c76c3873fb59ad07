/*
 * Starts real programs through OSExecRun and judges each call by its return value and by the files
 * those programs leave behind. SetUp writes two scripts into a folder of the test's own, one
 * recording its arguments in "marker" and one recording what it was asked to open in "opened". The
 * tests read those files straight after the call, so they count on the program having finished by
 * then. PATH, the hooks and the exit counter belong to the whole process, so SetUp sets them
 * afresh for each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/os/os_extensions.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before it is made executable.
void WriteScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// A folder with spaces in its name holding a program that records its arguments,
// and a fake desktop opener first on PATH that records what it was given.
struct OSExecTest : ::testing::Test {
  void SetUp() override {
    root = fs::path(VKT_BINARY_DIR) / "test_data" /
           ("os exec " + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    program = root / "my program";
    // Brackets make argument boundaries visible: "two words" three gives [two words][three].
    // Without arguments the redirection still creates an empty marker.
    WriteScript(program, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/marker\"\n");
    WriteScript(root / "bin" / "xdg-open", "printf '%s:%s' \"$#\" \"$1\" > \"" + (root / "opened").string() + "\"\n");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    exits = 0;
    // Static, so the address handed over stays valid after SetUp returns.
    static OSRuntimeHooks hooks{};
    hooks.deviceExit = [](s32) { ++exits; };
    OSInstallRuntimeHooks(&hooks);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    OSInstallRuntimeHooks(nullptr);
    fs::remove_all(root);
  }
  fs::path root, program;
  std::string oldPath;
  static inline int exits = 0;
};

TEST_F(OSExecTest, QuotedProgramPathWithSpacesRunsWithItsArguments) {
  const std::string quoted = "\"" + program.string() + "\"";
  struct Case {
    std::string command, marker;
  } cases[] = {
      {quoted + " hello", "[hello]"},
      {"   " + quoted + " \"two words\" three", "[two words][three]"},
      // Shell syntax is only text for the program.
      {quoted + " a;touch sentinel_os_exec $(id) `id` |x", "[a;touch][sentinel_os_exec][$(id)][`id`][|x]"},
      {quoted, ""},
  };
  for (const Case& c : cases) {
    // Without this, a marker left by the previous case could satisfy the next one.
    fs::remove(root / "marker");
    EXPECT_EQ(OSExecRun(c.command.c_str(), 0), 0) << c.command;
    EXPECT_EQ(ReadAll(root / "marker"), c.marker) << c.command;
  }
  // A relative name, so this looks in the working directory, where a shell's touch would have
  // created it.
  EXPECT_FALSE(fs::exists("sentinel_os_exec"));
}

TEST_F(OSExecTest, WebLinkGoesToTheOpenerAsOneArgument) {
  const std::string link = "https://example.com/a b?x=1;touch " + (root / "sentinel").string();
  EXPECT_EQ(OSExecRun(("  " + link + "  ").c_str(), 0), 0);
  // The leading 1 is the opener's argument count: the space and semicolon split nothing, and the
  // outer blanks are gone.
  EXPECT_EQ(ReadAll(root / "opened"), "1:" + link);
  fs::remove(root / "opened");
  EXPECT_EQ(OSExecRun("MAILTO:someone@example.com", 0), 0);
  EXPECT_EQ(ReadAll(root / "opened"), "1:MAILTO:someone@example.com");
  EXPECT_FALSE(fs::exists(root / "sentinel"));
}

TEST_F(OSExecTest, RefusedCommandsRunNothing) {
  const std::string sentinel = (root / "sentinel").string();
  // Bait for the rm commands below: it must survive with its contents intact.
  std::ofstream(sentinel) << "keep";
  const std::string refused[] = {
      "file:///etc/passwd",
      "javascript:alert(1)",
      ";rm -rf " + sentinel,
      "rm -rf " + sentinel,  // a bare name is not looked up on PATH
      "\"" + program.string() + " no closing quote",
      "\"" + program.string() + "\" " + std::string(33000, 'x'),
      "",
      "    ",
      (root / "missing program").string(),
  };
  for (const std::string& command : refused) EXPECT_EQ(OSExecRun(command.c_str(), 0), 1) << command.substr(0, 80);
  EXPECT_EQ(OSExecRun(nullptr, 0), 1);
  EXPECT_FALSE(fs::exists(root / "opened"));
  EXPECT_FALSE(fs::exists(root / "marker"));
  EXPECT_EQ(ReadAll(sentinel), "keep");
}

TEST_F(OSExecTest, ExitAfterAsksToExitWhateverTheResult) {
  EXPECT_EQ(OSExecRun((root / "missing").string().c_str(), 1), 1);
  EXPECT_EQ(OSExecRun(("\"" + program.string() + "\"").c_str(), 1), 0);
  EXPECT_EQ(OSExecRun(("\"" + program.string() + "\"").c_str(), 0), 0);
  // The two calls passing 1 count, one failed and one successful; the call passing 0 adds nothing.
  EXPECT_EQ(exits, 2);
}

TEST_F(OSExecTest, TablesRegisterUnderTheirNames) {
  // Static because a lambda converted to a function pointer cannot capture locals; cleared since
  // statics outlive a repeated run.
  static std::vector<std::string> names;
  static std::vector<s32> sizes;
  names.clear();
  sizes.clear();
  ExtRegisterFn record = [](const char* name, const void*, s32 size, const u32*, s32 (*)(), void (*)(), s32) -> s32 {
    names.push_back(name);
    sizes.push_back(size);
    return 0;
  };
  OSExecRegister(record);
  OSReadStringRegister(record);
  EXPECT_EQ(names, (std::vector<std::string>{"vktOSExec", "vktExtOSExec", "vktOSReadString"}));
  EXPECT_EQ(sizes, (std::vector<s32>{sizeof(void*), sizeof(void*), 4 * sizeof(void*)}));
  EXPECT_EQ(kOSExecTable.exec, &OSExecRun);
}

}  // namespace

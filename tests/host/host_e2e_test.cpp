// The real host program on a data folder the test lays out: it finds, checks,
// binds and runs game modules, runs the exec stack, and loads extension libraries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

// A data folder holding a copy of the host (rom:// is the host's folder) and a
// separate work folder (ram:// is the working folder).
struct HostRun : ::testing::Test {
  TempFolder data{"host-data"};
  TempFolder work{"host-work"};

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\n");
  }
  void Module(const std::string& built, const std::string& as) {
    fs::path file = kBin / (built + ".q86");
    if (!fs::exists(file)) file = fs::path(VKT_BINARY_DIR) / "testmodules" / (built + ".q86");
    fs::copy_file(file, data.path / as);
  }
  ProgramResult Run(const std::vector<std::string>& env = {}, int limitSeconds = 60,
                    const std::function<void(pid_t)>& whileRunning = {}) {
    return RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, env, limitSeconds, "", whileRunning);
  }
  std::string Work(const std::string& name) const { return ReadWholeFile(work.path / name); }
};

TEST_F(HostRun, RunsTheOneModuleOfTheDataFolderThroughBoundEntries) {
  Module("host_probe", "hello.q86");
  data.Write("app.kcf", "[probe]\naction = result\ntext = \"Hello, host\"\n");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Work("result.txt"), "config=Hello, host\ninterface=271616\nprocessors=1\nroundtrip=round trip\n") << r.err;
}

TEST_F(HostRun, VersionCheckSpeaksUpButStillRuns) {
  Module("host_probe_v5", "hello.q86");
  data.Write("app.kcf", "[probe]\naction = result\n");
  ProgramResult r = Run();
  EXPECT_NE(r.err.find("Game VKT version 5.0.0 is incompatible with loader VKT version 4.37.0\n"
                       "(Major versions are different)\nThere may be unexpected behaviour\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(work.path / "result.txt"));

  fs::remove(work.path / "result.txt");
  data.Write("ignore_version_mismatch", "");
  r = Run();
  EXPECT_EQ(r.err.find("is incompatible"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(work.path / "result.txt"));
}

TEST_F(HostRun, ModuleWithoutEntryIsNamed) {
  Module("host_probe_no_entry", "hello.q86");
  ProgramResult r = Run();
  EXPECT_NE(r.err.find("Entry point (_KvAppEntry) in VKT X86 DLL not found\n"
                       "Please check your build environment for this application\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.status, 9);
}

TEST_F(HostRun, TwoModulesRunTheFirstByNameAndSaySo) {
  Module("host_probe", "b.q86");
  Module("host_probe", "a.q86");
  data.Write("app.kcf", "[probe]\naction = result\n");
  ProgramResult r = Run();
  EXPECT_NE(r.err.find("Multiple executable files found.\nPlease use KCF file setting [VKT] GameExecutable=x in "
                       "app.kcf to specify which to load"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(work.path / "result.txt"));
}

TEST_F(HostRun, NoModuleIsALoaderFailure) {
  ProgramResult r = Run();
  EXPECT_NE(r.err.find("No executable to load. Place an executable (.q86) file in your data directory or use the "
                       "KCF file setting [VKT] GameExecutable=x"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.status, 9);
  // Without the setting, or with one that is no failure, the host still does
  // not end as if it had run its game.
  data.Write("vkt.kcf", "[vkt]\n");
  EXPECT_EQ(Run().status, 1);
  data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 0\n");
  EXPECT_EQ(Run().status, 1);
}

// The game's configuration names a module that is not there, and no other is:
// the person is told both that it is missing and that nothing can be loaded,
// in that order, and the host ends with a failure.
TEST_F(HostRun, AMissingNamedModuleIsToldInFullAndEndsInFailure) {
  data.Write("vkt.kcf", "[vkt]\n");
  data.Write("app.kcf", "[vkt]\ngameExecutable = yulmarra5Deploy\n");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  const size_t missing = r.err.find(
      "The executable specified in the KCF (yulmarra5Deploy.q86) could not be found.  Searching data folder for "
      "executable.");
  const size_t none = r.err.find("No executable to load.");
  EXPECT_NE(missing, std::string::npos) << r.err;
  EXPECT_NE(none, std::string::npos) << r.err;
  EXPECT_LT(missing, none) << r.err;
  EXPECT_EQ(r.status, 1);
  // A module of another name in the folder is found and runs: no failure.
  Module("host_probe", "other.q86");
  data.Write("app.kcf", "[vkt]\ngameExecutable = yulmarra5Deploy\n[probe]\naction = result\n");
  r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.path / "result.txt"));
}

TEST_F(HostRun, ExecStackRunsThePushedModuleAfterAFullRestart) {
  Module("host_probe", "a.q86");
  Module("host_probe", "b.q86");
  data.Write("app.kcf", "[vkt]\ngameExecutable = a.vkt\n[probe]\naction = push\n");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  // The exit code travels as one byte: 200 reads back sign-extended.
  EXPECT_EQ(Work("after.txt"), "pushed=yes\nprop15=-56\nprop23=0\n") << r.err;
}

// A module asking about host files by raw:// path gets what the host has:
// a file is there, a folder is no file, and a missing file is no error.
TEST_F(HostRun, RawPathExistenceIsTheHostsAnswer) {
  Module("host_probe", "hello.q86");
  data.Write("present.bin", "x");
  std::string missing = "raw://" + (work.path / "no" / "such" / "file").string();
  data.Write("app.kcf", "[probe]\naction = raw\nfile = \"raw://" + (data.path / "present.bin").string() +
                            "\"\nfolder = \"raw://" + work.path.string() + "\"\nmissing = \"" + missing + "\"\n");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(Work("raw.txt"), "file=1,0\nfolder=0,0\nmissing=0,0\n") << r.err;
}

struct HostExtensions : HostRun {
  void SetUp() override {
    HostRun::SetUp();
    fs::create_directories(data.path / "extensions");
    fs::copy_file(fs::path(VKT_BINARY_DIR) / "testext" / "testext.so", data.path / "extensions" / "testext.so");
    chmod((data.path / "extensions" / "testext.so").c_str(), 0755);
    data.Write("extensions/notalibrary.so", "this is not a shared object");
    Module("host_probe", "hello.q86");
  }
};

TEST_F(HostExtensions, LibraryExtensionIsFoundByFoldedNameAndThunked) {
  data.Write("app.kcf", "[probe]\naction = ext\n");
  ProgramResult r = Run();
  EXPECT_EQ(Work("ext.txt"), "result=0\nanswer=42\nthunked=1\n") << r.err;
}

TEST_F(HostExtensions, WithThunksOffTheEntriesAreThePlainFunctions) {
  data.Write("app.kcf", "[vkt]\nDisableThunks = 1\n[probe]\naction = ext\n");
  ProgramResult r = Run();
  EXPECT_EQ(Work("ext.txt"), "result=0\nanswer=42\nthunked=0\n") << r.err;
}

TEST_F(HostExtensions, ALibraryOthersMayWriteIsNotLoaded) {
  chmod((data.path / "extensions" / "testext.so").c_str(), 0775);
  data.Write("app.kcf", "[probe]\naction = ext\n");
  ProgramResult r = Run();
  EXPECT_EQ(Work("ext.txt"), "result=1\n") << r.err;
}

// Eight application threads at once for a few seconds: yields, one-time
// callbacks raised on each other, new thunks, cancels, joins and the
// loader's wind-down of the threads the application left running. In the
// thread-sanitizer build a data race in any of it ends the host (and fails here).
TEST_F(HostRun, EightThreadsYieldCallEachOtherMakeThunksAndAreWoundDown) {
  Module("host_probe", "stress.q86");
  data.Write("app.kcf", "[probe]\naction = stress\nseconds = 3\n");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Work("stress.txt"), "created=8\ncounted=9\nworking=8\ncancelled=4\njoined=4\nleft=5\n") << r.err;
  EXPECT_EQ(r.err.find("did not end after being cancelled"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ThreadSanitizer"), std::string::npos) << r.err;
}

// A host killed outright cannot remove its private temporary folder. The
// next host to start removes it, and nothing else: not the folder of a host
// still running, not a folder without the runtime's mark of a held folder
// (made by another program, or by a runtime before the mark), not a link
// in a folder's place and not a folder of another name.
TEST_F(HostRun, AKilledHostsTemporaryFolderIsRemovedAtTheNextStartAndNoOtherOne) {
  Module("host_probe", "hold.q86");
  data.Write("app.kcf", "[probe]\naction = hold\n");
  // A second data folder whose host starts, checks and ends.
  TempFolder quick{"host-quick"};
  fs::copy_file(kBin / "yulmarraGlenmorrow5", quick.path / "yulmarraGlenmorrow5");
  fs::copy_file(data.path / "hold.q86", quick.path / "quick.q86");
  fs::copy_file(data.path / "vkt.kcf", quick.path / "vkt.kcf");
  quick.Write("app.kcf", "[probe]\naction = result\n");
  TempFolder tmp{"host-tmp"};
  const std::vector<std::string> environment = {"TMPDIR=" + tmp.path.string()};

  const fs::path unmarked = tmp.path / "vkt-Plain0";
  fs::create_directory(unmarked);
  fs::permissions(unmarked, fs::perms::owner_all);
  TempFolder outside{"host-outside"};
  outside.Write(".vkt-held", "");
  fs::permissions(outside.path, fs::perms::owner_all);
  fs::create_directory_symlink(outside.path, tmp.path / "vkt-Link01");
  const fs::path otherName = tmp.path / "vkt-longer-name";
  fs::create_directory(otherName);
  fs::permissions(otherName, fs::perms::owner_all);
  std::ofstream(otherName / ".vkt-held").put('\n');

  // A holding host's folder once it has written it, after which it is killed.
  const auto heldThenKilled = [&](const TempFolder& workFolder, fs::path& folder,
                                  const std::function<void()>& whileHeld) {
    RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, workFolder.path, environment, 60, "",
               [&](pid_t host) {
                 if (!folder.empty()) return;
                 const std::string written = ReadWholeFile(workFolder.path / "tmp.txt");
                 if (written.empty()) return;
                 folder = written;
                 if (whileHeld) whileHeld();
                 kill(host, SIGKILL);
               });
  };
  const auto startAndEnd = [&] {
    TempFolder quickWork{"host-quick-work"};
    ProgramResult r = RunProgram({(quick.path / "yulmarraGlenmorrow5").string()}, quickWork.path, environment, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(quickWork.path / "result.txt")) << r.err;
  };

  TempFolder workA{"host-work-a"};
  fs::path killed;
  heldThenKilled(workA, killed, {});
  ASSERT_FALSE(killed.empty());
  EXPECT_EQ(killed.parent_path(), tmp.path);
  ASSERT_TRUE(fs::is_directory(killed)) << "the killed host's folder is not left behind";

  TempFolder workB{"host-work-b"};
  fs::path running;
  heldThenKilled(workB, running, [&] {
    startAndEnd();
    EXPECT_FALSE(fs::exists(killed)) << killed;
    EXPECT_TRUE(fs::is_directory(running)) << running;
  });
  ASSERT_FALSE(running.empty());
  EXPECT_TRUE(fs::is_directory(unmarked));
  EXPECT_TRUE(fs::is_symlink(tmp.path / "vkt-Link01"));
  EXPECT_TRUE(fs::exists(outside.path / ".vkt-held"));
  EXPECT_TRUE(fs::exists(otherName / ".vkt-held"));

  // Its host gone too, the second folder goes at the next start; nothing
  // else of the hosts is left.
  startAndEnd();
  EXPECT_FALSE(fs::exists(running)) << running;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.path)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"vkt-Link01", "vkt-Plain0", "vkt-longer-name"}));
}

// A processor fault in a module: the crash log in the work folder, the text on
// standard error (headless dialog), and the queued module runs next.
struct HostCrash : HostRun {
  void SetUp() override {
    HostRun::SetUp();
    Module("host_probe", "a.q86");
    Module("host_probe", "b.q86");
    Module("host_probe", "c.q86");
  }
  void Settings(const std::string& vkt, const std::string& probe) {
    data.Write("app.kcf", "[vkt]\ngameExecutable = a.vkt\n" + vkt + "[probe]\naction = crash\n" + probe);
  }
  // Each case of a test starts from an empty work folder.
  void WorkEmpty() const {
    for (const auto& old : fs::directory_iterator(work.path)) fs::remove(old.path());
  }
  std::vector<fs::path> CrashLogs() const {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(work.path))
      if (std::regex_match(entry.path().filename().string(), std::regex("crashlog-[0-9]+\\.txt")))
        logs.push_back(entry.path());
    return logs;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

const char kMemoryLine[] = "Memory exception \\(11\\) attempting to access: 0x0+ \\[ip=0x[0-9a-f]+\\]";

TEST_F(HostCrash, NullWriteIsLoggedShownAndTheQueuedModuleSeesTheCodes) {
  for (const char* stackSwitch : {"", "SysStackSwitch = 0\n"}) {
    SCOPED_TRACE(stackSwitch);
    WorkEmpty();
    Settings(stackSwitch, "");
    ProgramResult r = Run();
    ASSERT_FALSE(r.timedOut);
    // The host itself ends normally, with the status a shell shows for the crash.
    EXPECT_EQ(r.status, 128 + SIGSEGV) << r.err;
    EXPECT_EQ(Work("after.txt"), "pushed=yes\nprop15=1\nprop23=11\n") << r.err;
    EXPECT_FALSE(fs::exists(work.path / "survived.txt"));
    // Debugger output and the (headless) dialog both carry the text.
    EXPECT_GE(Count(r.err, "Memory exception (11) attempting to access: "), 2u) << r.err;

    std::vector<fs::path> logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u) << r.err;
    struct stat info{};
    ASSERT_EQ(stat(logs[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string log = ReadWholeFile(logs[0]);
    EXPECT_EQ(log.rfind("VKT runtime Crashlog\n--------------------\n\nSystem Information:\n\n"
                        "   SDK Version    : 7.2.1 [374244] (VKT ABI v4.37.0)\n   OS             : ",
                        0),
              0u)
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\n   OS Version     : .* \\([0-9]+\\.[0-9]+\\)\n"
                                                  "   Device ID      : .* \\(-?[0-9]+\\)\n"
                                                  "   Device Class   :  \\(3000\\)\n"
                                                  "\nCrash Information:\n\n" +
                                                  std::string(kMemoryLine) + "\n\nRegisters:\n")))
        << log;
    EXPECT_NE(log.find("rip"), std::string::npos) << log;
    EXPECT_NE(log.find("\nCall stack:\n\n   #0 "), std::string::npos) << log;
  }
}

// The part of the report that runs inside the fault must not touch the heap: a
// fault inside the allocator (a broken heap, its lock held) would otherwise
// hang instead of leaving its log. The guard ends the host (status 86) on any
// heap call between the fault and the loader's side of the switch out of the
// application: the log, the dialog text kept for later and the way out.
TEST_F(HostCrash, TheLogIsWrittenWithoutTheHeapInsideTheFault) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer owns the allocator; a preloaded allocator guard cannot replace it";
#endif
  const std::string guard = "LD_PRELOAD=" + (kBin / "libcrash_alloc_guard.so").string();
  struct Case {
    const char* settings;
    const char* fault;
    int signal;
  } cases[] = {{"", "null", SIGSEGV}, {"SysStackSwitch = 0\n", "null", SIGSEGV}, {"", "divide", SIGFPE},
               {"", "overflow", SIGSEGV}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.fault);
    WorkEmpty();
    Settings(c.settings, std::string("fault = ") + c.fault + "\n");
    ProgramResult r = Run({guard});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.err.find("crash_alloc_guard"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_EQ(Work("after.txt").rfind("pushed=yes\n", 0), 0u) << r.err;
    std::vector<fs::path> logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u) << r.err;
    std::string log = ReadWholeFile(logs[0]);
    EXPECT_EQ(log.rfind("VKT runtime Crashlog\n", 0), 0u) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nRegisters:\n\n   rax   : 0x[0-9a-f]{16}   rbx   : 0x[0-9a-f]{16}\n")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nCall stack:\n\n   #0  0x[0-9a-f]{16} [^ ]+\\+0x[0-9a-f]+")))
        << log;
  }
}

TEST_F(HostCrash, ArithmeticAndIllegalInstructionFaultsNameTheModuleOffset) {
  struct Case {
    const char* fault;
    const char* after;
    const char* text;
    int signal;
  } cases[] = {
      {"divide", "pushed=yes\nprop15=2\nprop23=8\n", "App caused a floating point exception \\(8\\)", SIGFPE},
      {"illegal", "pushed=yes\nprop15=3\nprop23=4\n", "App caused an llegal instruction exception \\(4\\)", SIGILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    WorkEmpty();
    Settings("", std::string("fault = ") + c.fault + "\n");
    ProgramResult r = Run();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_EQ(Work("after.txt"), c.after) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(std::string(c.text) +
                                                    " at (0x[0-9a-f]+) which is 0x[0-9a-f]+ bytes from its load address "
                                                    "0x[0-9a-f]+ \\(current vkt function address is [^)]*\\) "
                                                    "\\[ip=\\1\\]")))
        << r.err;
    EXPECT_EQ(CrashLogs().size(), 1u);
  }
}

TEST_F(HostCrash, ACrashInTheSecondApplicationOfARunIsCaughtToo) {
  Settings("", "next = crash\n");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGSEGV) << r.err;
  EXPECT_EQ(Work("after.txt"), "pushed=twice\nprop15=1\nprop23=11\n") << r.err;
  EXPECT_GE(Count(r.err, "Memory exception (11) attempting to access: "), 4u) << r.err;
  EXPECT_FALSE(CrashLogs().empty());
}

TEST_F(HostCrash, AStackOverflowNamesTheGuardedStack) {
  // The report itself runs on the signal stack: the faulting stack is used up.
  for (const char* stackSwitch : {"", "SysStackSwitch = 0\n"}) {
    SCOPED_TRACE(stackSwitch);
    WorkEmpty();
    Settings(stackSwitch, "fault = overflow\n");
    ProgramResult r = Run();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + SIGSEGV) << r.err;
    EXPECT_EQ(Work("after.txt"), "pushed=yes\nprop15=1\nprop23=11\n") << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("Memory exception \\(11\\) attempting to access 0x[0-9a-f]+ which "
                                                    "in or around guarded region 'Stack' \\[ip=0x[0-9a-f]+\\]")))
        << r.err;
  }
}

TEST_F(HostCrash, WithAQuitAfterTimeTheLogIsWrittenButNoDialogShown) {
  Settings("SysQuitAfterTime = 60000\n", "");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGSEGV) << r.err;
  EXPECT_EQ(Work("after.txt"), "pushed=yes\nprop15=1\nprop23=11\n") << r.err;
  EXPECT_EQ(CrashLogs().size(), 1u);
  EXPECT_EQ(Count(r.err, "Memory exception (11)"), 1u) << r.err;  // the debugger output only
  EXPECT_EQ(r.err.find("An Error Has Occurred"), std::string::npos) << r.err;
}

// The thread of a process whose name starts with `name`; 0 when there is none.
pid_t ThreadNamed(pid_t process, const std::string& name) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(process) + "/task", error))
    if (ReadWholeFile(task.path() / "comm").rfind(name, 0) == 0) return std::stoi(task.path().filename().string());
  return 0;
}

// Whether a thread is asleep, waiting for something.
bool ThreadSleeps(pid_t process, pid_t thread) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
}

// A fault on any thread of the host ends it with the status a shell shows for
// that signal, its crash log written: on the game's thread while it waits
// inside the GL driver for the driver's own threads (a driver left in the
// middle of a call can never be called again, not even to be closed), on the
// message thread while the game's thread waits for it with the runtime held,
// and on a thread the runtime does not know (the sound device's). The test
// signals the thread as a fault would, once the probe is in place; a host
// that never ends is ended by the suite's limit.
TEST_F(HostCrash, AFaultOnAnyThreadEndsTheHostWithItsStatus) {
  const struct {
    const char* name;
    const char* fault;      // the probe's, which writes `ready` once in place
    const char* ready;
    const char* signalled;  // the thread the test signals: "" none (the probe faults), "main" the game's
    int signal;
  } cases[] = {
      {"the game's thread inside GL", "gl", "drawing.txt", "main", SIGSEGV},
      {"the game's thread inside GL", "gl", "drawing.txt", "main", SIGBUS},
      {"the message thread", "message", "", "", SIGSEGV},
      {"the sound device's thread", "wait", "waiting.txt", "SDLAudio", SIGFPE},
      {"the sound device's thread", "wait", "waiting.txt", "SDLAudio", SIGILL},
      // An abort (a failed assertion, an uncaught exception) on either.
      {"the game's thread inside GL", "gl", "drawing.txt", "main", SIGABRT},
      {"the sound device's thread", "wait", "waiting.txt", "SDLAudio", SIGABRT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + strsignal(c.signal));
    WorkEmpty();
    Settings("WinWidth = 1024\nWinHeight = 768\n", std::string("fault = ") + c.fault + "\n");
    bool sent = false;
    std::string missing;
    ProgramResult r = Run({"SDL_AUDIODRIVER=dummy"}, 600, [&](pid_t host) {
      if (sent || !*c.signalled || !fs::exists(work.path / c.ready)) return;
      const bool main = std::string(c.signalled) == "main";
      const pid_t thread = main ? host : ThreadNamed(host, c.signalled);
      if (thread == 0) {
        missing = std::string("no thread named ") + c.signalled;
        return;
      }
      if (main && !ThreadSleeps(host, thread)) return;
      sent = syscall(SYS_tgkill, host, thread, c.signal) == 0;
    });
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_TRUE(sent || !*c.signalled) << missing << r.err;
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    std::vector<fs::path> logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u) << r.err;
    const std::string log = ReadWholeFile(logs[0]);
    EXPECT_EQ(log.rfind("VKT runtime Crashlog\n", 0), 0u) << log;
    EXPECT_NE(log.find("\nCrash Information:\n\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nCall stack:\n\n   #0 "), std::string::npos) << log;
  }
}

// A run-time limit reaches the game only at its next yield. A game whose
// thread never comes back from the GL driver (here it keeps the driver busy
// without yielding) is ended by the limit's watch some seconds after it, with
// one line on standard error; before, such a host ran on for ever.
TEST_F(HostCrash, ARunTimeLimitEndsAHostWhoseGameStaysInsideTheDriver) {
  Settings("WinWidth = 1024\nWinHeight = 768\nSysQuitAfterTime = 1000\n", "fault = gl\nwaitms = 600000\n");
  ProgramResult r = Run({"SDL_AUDIODRIVER=dummy"}, 300);
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_EQ(r.status, 128 + SIGALRM) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("The host did not end within [0-9]+ s of its run-time limit: it ends with status 142\n")))
      << r.err;
  EXPECT_TRUE(fs::exists(work.path / "drawing.txt"));
  EXPECT_FALSE(fs::exists(work.path / "survived.txt"));
  EXPECT_TRUE(CrashLogs().empty());
}

// The C library's heap check finds a block of the game's freed twice and
// aborts: the crash log is written, and the host ends with 134 at once, its
// queued module never started (the C library's locks may be taken).
TEST_F(HostCrash, AnAbortIsLoggedAndEndsTheHostWithItsStatus) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer owns the allocator and reports the double free itself";
#endif
  for (const char* quitTime : {"", "SysQuitAfterTime = 60000\n"}) {
    SCOPED_TRACE(quitTime);
    WorkEmpty();
    Settings(quitTime, "fault = doublefree\n");
    ProgramResult r = Run();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + SIGABRT) << r.err;
    EXPECT_NE(r.err.find("double free"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work.path / "after.txt"));
    std::vector<fs::path> logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u) << r.err;
    const std::string log = ReadWholeFile(logs[0]);
    EXPECT_TRUE(std::regex_search(log, std::regex("\nCrash Information:\n\nApp caused an exception \\(0\\) at 0x[0-9a-f]+ "
                                                  "which is 0x[0-9a-f]+ bytes from its load address")))
        << log;
    EXPECT_NE(log.find("\nCall stack:\n\n   #0 "), std::string::npos) << log;
  }
}

// The host's crash handling is in place from its start: an extension library
// that faults or aborts as the host loads it, before any game module runs,
// leaves its crash log in the folder the host was started from.
TEST_F(HostCrash, AFaultBeforeTheModuleRunsIsLoggedToo) {
  fs::create_directories(data.path / "extensions");
  fs::copy_file(fs::path(VKT_BINARY_DIR) / "testext" / "testext.so", data.path / "extensions" / "testext.so");
  chmod((data.path / "extensions" / "testext.so").c_str(), 0755);
  const struct {
    const char* fault;
    int signal;
    const char* text;
  } cases[] = {
      {"null", SIGSEGV, "Memory exception \\(11\\) attempting to access: 0x0+ \\[ip=0x[0-9a-f]+\\]"},
      {"abort", SIGABRT, "Runtime caused an exception \\(0\\) \\[ip=0x[0-9a-f]+\\]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    WorkEmpty();
    Settings("", "");
    ProgramResult r = Run({std::string("TESTEXT_FAULT=") + c.fault});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_FALSE(fs::exists(work.path / "after.txt"));
    std::vector<fs::path> logs = CrashLogs();
    ASSERT_EQ(logs.size(), 1u) << r.err;
    const std::string log = ReadWholeFile(logs[0]);
    EXPECT_EQ(log.rfind("VKT runtime Crashlog\n", 0), 0u) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nCrash Information:\n\n" + std::string(c.text) + "\n")))
        << log;
    EXPECT_NE(log.find("testext.so"), std::string::npos) << log;  // the call stack names the library
  }
}

TEST_F(HostCrash, WithoutCpuExceptionHandlingTheSystemEndsTheProcess) {
  Settings("SysHandleCpuExceptions = 0\n", "");
  ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGSEGV) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(std::string(kMemoryLine) +
                                                  "\nVKT runtime is not handling this exception\n")))
      << r.err;
  EXPECT_TRUE(CrashLogs().empty());
  EXPECT_FALSE(fs::exists(work.path / "after.txt"));
}

}  // namespace

namespace {

TEST(Launcher, StartsTheHostBesideItWithoutAShell) {
  TempFolder data{"launcher-data"};
  TempFolder work{"launcher-work"};
  fs::copy_file(kBin / "yulmarraGlenmorrow5Launcher", data.path / "yulmarraGlenmorrow5Launcher");
  // A stand-in host that leaves a mark in the working folder and fails.
  data.Write("yulmarraGlenmorrow5", "#!/bin/sh\necho started > launched.txt\nexit 3\n");
  chmod((data.path / "yulmarraGlenmorrow5").c_str(), 0755);
  ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(ReadWholeFile(work.path / "launched.txt"), "started\n");
}

// The launcher ends as the host did, so that whoever started the game (a
// desktop entry, a script) learns of a failure: the real host beside it on a
// data folder laid out for each case, and the numbers a shell would give.
TEST(Launcher, EndsWithTheStatusTheHostEndedWith) {
  enum Host { kReal, kNone, kNotAProgram };
  const struct {
    const char* name;
    Host host;
    const char* vkt;     // vkt.kcf
    const char* app;     // app.kcf; the one module is there only with a [probe] section
    int status;
    const char* told;    // on standard error
  } cases[] = {
      {"its game runs and ends", kReal, "[vkt]\n", "[probe]\naction = result\n", 0, ""},
      {"no game module", kReal, "[vkt]\n", "", 1, "No executable to load."},
      {"no game module, its own failure status", kReal, "[vkt]\nLoaderFailureExitCode = 9\n", "", 9,
       "No executable to load."},
      {"its game faults, unhandled", kReal, "[vkt]\nSysHandleCpuExceptions = 0\n", "[probe]\naction = crash\n",
       128 + SIGSEGV, "VKT runtime is not handling this exception"},
      {"its game faults, the crash logged", kReal, "[vkt]\n", "[probe]\naction = crash\n", 128 + SIGSEGV,
       "Memory exception (11) attempting to access: "},
      {"its game faults, the crash logged, unattended", kReal, "[vkt]\nSysQuitAfterTime = 60000\n",
       "[probe]\naction = crash\n", 128 + SIGSEGV, "Memory exception (11) attempting to access: "},
      {"no host beside it", kNone, "", "", 127, "cannot start"},
      {"a host that is no program", kNotAProgram, "", "", 126, "cannot start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder data{"launcher-data"};
    TempFolder work{"launcher-work"};
    fs::copy_file(kBin / "yulmarraGlenmorrow5Launcher", data.path / "yulmarraGlenmorrow5Launcher");
    if (c.host == kReal) fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    if (c.host == kNotAProgram) data.Write("yulmarraGlenmorrow5", "not a program\n");
    data.Write("vkt.kcf", c.vkt);
    data.Write("app.kcf", c.app);
    if (std::string(c.app).find("[probe]") != std::string::npos)
      fs::copy_file(kBin / "host_probe.q86", data.path / "game.q86");
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path, {}, 60);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(work.path / "result.txt"), c.status == 0) << r.err;
  }
}

// A terminal's interrupt, a closed terminal or a session's end reaches the
// launcher, the program the player started: each is passed on to the host,
// and the launcher ends only after the host has, with the host's status. A
// host that winds down and ends by itself ends the launcher with its own
// status; a host that the signal ends gives what a shell shows for it (128 +
// the signal), and the launcher itself still ends normally.
TEST(Launcher, PassesTerminatingSignalsToTheHostAndWaitsForIt) {
  const struct {
    int signal;
    const char* name;
    bool windsDown;  // the host takes the signal as a request to end
  } cases[] = {{SIGTERM, "TERM", true}, {SIGHUP, "HUP", true}, {SIGINT, "INT", true},
               {SIGTERM, "TERM", false}, {SIGHUP, "HUP", false}, {SIGINT, "INT", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.windsDown ? " wound down" : " ended by it"));
    TempFolder data{"launcher-data"};
    TempFolder work{"launcher-work"};
    fs::copy_file(kBin / "yulmarraGlenmorrow5Launcher", data.path / "yulmarraGlenmorrow5Launcher");
    // A stand-in host that either names the signal it got, takes a moment to
    // wind down (the launcher must wait for that) and leaves a last mark, or
    // is a program that the signal ends.
    data.Write("yulmarraGlenmorrow5", c.windsDown ? std::string("#!/bin/sh\n") + "trap 'echo " + c.name +
                                                        " > signal.txt; sleep 0.3; echo done > ended.txt; exit 0' " +
                                                        c.name + "\necho $$ > host.pid\nwhile :; do sleep 0.05; done\n"
                                                  : std::string("#!/bin/sh\necho $$ > host.pid\nexec sleep 600\n"));
    chmod((data.path / "yulmarraGlenmorrow5").c_str(), 0755);
    bool sent = false;
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5Launcher").string()}, work.path, {}, 60, "",
                                 [&](pid_t launcher) {
                                   if (sent || ReadWholeFile(work.path / "host.pid").empty()) return;
                                   kill(launcher, c.signal);
                                   sent = true;
                                 });
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.windsDown ? 0 : 128 + c.signal) << r.err;
    if (c.windsDown) {
      EXPECT_EQ(ReadWholeFile(work.path / "signal.txt"), std::string(c.name) + "\n");
      // The launcher was still there when the host had wound down.
      EXPECT_EQ(ReadWholeFile(work.path / "ended.txt"), "done\n");
    }
    const pid_t host = std::stoi("0" + ReadWholeFile(work.path / "host.pid"));
    if (host > 0 && kill(host, 0) == 0) {
      ADD_FAILURE() << "the host still runs";
      kill(host, SIGKILL);
    }
  }
}

}  // namespace

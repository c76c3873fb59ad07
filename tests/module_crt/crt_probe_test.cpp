// The module's C-library layer seen through the C-library probe module, run
// in this process with the real file module over a test folder and the real
// configuration store; debug output, heap and console entries are recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/config.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/switchboard/switchboard.h"
#include "probe_host.h"

namespace {

namespace fs = std::filesystem;
using probe_host::Count;
using probe_host::Find;

const char kProbePath[] = VKT_BIN_DIR "/module_crt_probe.q86";

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CrtProbeTest : ::testing::Test {
  probe_host::Log log;
  probe_host::ProbeModule probe{log};
  fs::path work;

  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    probe_host::SetThreadId(4000);
    work = fs::temp_directory_path() /
           ("vkt-crt-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work);
    fs::create_directories(work / "data");
    fs::create_directories(work / "work" / "save");
    ASSERT_EQ(FileInit(), 0);
    SubsystemMarkOn(SUBSYS_FILE);
    ASSERT_EQ(vktFileDriveSetFolder("rom://", (work / "data").c_str()), 0);
    ASSERT_EQ(vktFileDriveSetFolder("ram://", (work / "work").c_str()), 0);
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
  }
  void TearDown() override {
    probe.Unload();
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    FileTerminate();
    SubsystemMarkOff(SUBSYS_FILE);
    ThreadRecordRelease();
    fs::remove_all(work);
  }
  void Run(const std::string& configuration) {
    ASSERT_EQ(ConfigParseText(configuration.data(), configuration.size()), 0);
    ASSERT_TRUE(probe.Load(kProbePath));
    ASSERT_EQ(probe.Bind(), nullptr);
    probe.Run();
    probe.Unload();
  }
  void ExpectLines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_GE(Find(log, line), 0) << line;
  }
};

TEST_F(CrtProbeTest, StreamsWriteReadPushBackAndStatAFileInTheWorkFolder) {
  Run("[vkt]\n");
  ExpectLines({"file.open=1", "file.mode=wb", "file.fprintf=9", "file.close=0"});
  EXPECT_EQ(ReadHostFile(work / "work" / "save" / "x.txt"), "hello 42\n");
  // fread, fgetc, ungetc (ftell one lower), fgets, the end.
  ExpectLines({"read.fread=5", "read.bytes=hello", "read.fgetc=32", "read.ungetc=90", "read.ftell=5",
               "read.after_ungetc=Z", "read.fgets=1", "read.rest=42", "read.end_fgetc=-1", "read.feof=1"});
  ExpectLines({"read.pushed=15", "read.pushed_first=o"});
  ExpectLines({"stat.result=0", "stat.size=9", "stat.mode=0x8000"});
}

TEST_F(CrtProbeTest, FailuresReportThroughResultsAndErrno) {
  Run("[vkt]\n");
  // ENOENT 2, EBADF 9, EINVAL 22.
  ExpectLines({"missing.fopen_null=1", "missing.errno=2", "missing.stat=-1", "missing.stat_errno=2"});
  ExpectLines({"bad.fclose=-1", "bad.errno=9", "bad.feof=0", "fd.bad_close=-1", "fd.bad_errno=9"});
  // A directory is a stream without a file; the table holds 3 + 29 streams.
  ExpectLines({"dir.open=1", "dir.fread=0", "dir.close=0", "table.opened=29", "table.full_null=1"});
  ExpectLines({"fstat.stdout=8192"});  // a character device
  ExpectLines({"env.home=/", "env.hom_null=1", "env.null_null=1", "env.null_errno=22"});
  ExpectLines({"error:shown 3", "error:Error"});
  ExpectLines({"fmt.fits=3", "fmt.too_long=-1", "fmt.stricmp=0"});
}

TEST_F(CrtProbeTest, MissingExtensionsGiveFallbacksAndAreReportedOnceEach) {
  Run("[vkt]\n");
  ExpectLines({"ext.window_available=0", "ext.exec1=1", "ext.exec2=1", "ext.fullscreen=0", "ext.read_string_null=1"});
  EXPECT_EQ(Count(log, "assert:2:error loading extension: vktOSExec"), 1);
  EXPECT_EQ(Count(log, "assert:2:error loading extension: vktOSReadString"), 1);
  // The quiet test of vktWindowAvailable reports nothing, so the first call does.
  EXPECT_EQ(Count(log, "assert:2:error loading extension: vktWindow"), 1);
  // The layer's own use of the thread extension is always quiet.
  EXPECT_EQ(Count(log, "assert:2:error loading extension: vktThread"), 0);
}

TEST_F(CrtProbeTest, LongFormattedTextsAndDescriptors) {
  Run("[vkt]\n");
  // 5000 characters: the stack buffer, then heap buffers of 2048, 4096 and 8192.
  ExpectLines({"big.fprintf=5000", "big.stat=5000", "edge.fprintf=1024", "edge.stat=1024"});
  EXPECT_EQ(ReadHostFile(work / "work" / "save" / "edge.txt"), std::string(1024, 'e'));
  EXPECT_EQ(Count(log, "malloc:8192"), 1);
  ExpectLines({"fd.open=3", "fd.write=10", "fd.close=0", "fd.lseek=4", "fd.read=4", "fd.bytes=4567", "fd.remove=0",
               "fd.exists_after=0"});
}

TEST_F(CrtProbeTest, StandardOutputGoesOutByLinesToTheDebugOutputAndTheRedirectFile) {
  Run("[vkt]\nSysStdOut=\"ram://stdout.txt\"\n");
  // "abc" waits for its newline.
  const int held = Find(log, "std.mark=held");
  const int abcdef = Find(log, "abcdef");
  ASSERT_GE(held, 0);
  EXPECT_GT(abcdef, held);
  EXPECT_EQ(Find(log, "ghi"), abcdef + 1);
  // 126 characters wait; the 127th sends them as one line, 200 at once are one line.
  const std::string m127(127, 'm');
  EXPECT_GT(Find(log, m127), Find(log, "std.mark=126"));
  EXPECT_EQ(Count(log, std::string(126, 'm')), 0);
  EXPECT_EQ(Count(log, std::string(200, 'n')), 1);
  EXPECT_GE(Find(log, "to stderr"), 0);
  // fwrite and fputc count; printf and fputs go through them or not as the C library's do.
  EXPECT_GE(Find(log, "std.read0=0"), 0) << "no console and no SysStdIn: standard input is empty";
  EXPECT_EQ(ReadHostFile(work / "work" / "stdout.txt"),
            "abcdef\nghi\n" + m127 + "\n" + std::string(200, 'n') + "\n");
}

TEST_F(CrtProbeTest, StandardErrorAndInputFollowTheirOwnKeys) {
  std::ofstream(work / "work" / "in.txt") << "input";
  Run("[vkt]\nSysStdErr=\"ram://err.txt\"\nSysStdIn=\"ram://in.txt\"\n");
  EXPECT_GE(Find(log, "std.read0=5"), 0);
  EXPECT_EQ(ReadHostFile(work / "work" / "err.txt"), "to stderr\n");
  EXPECT_FALSE(fs::exists(work / "work" / "stdout.txt"));
}

TEST_F(CrtProbeTest, MutexesAndThreadKeysOverTheThreadExtension) {
  log.threadExtension = true;
  Run("[vkt]\n");
  ExpectLines({"thread.main_self=4000", "mutex.init=0", "mutex.lock1=0", "mutex.lock2=0", "mutex.unlock1=0",
               "mutex.owned_after_one=1", "mutex.other_unlock=1", "mutex.unlock2=0", "mutex.owned_after_two=0"});
  ExpectLines({"normal.lock1=0", "normal.lock2=16", "normal.unlock=0", "mutex.bad_kind=22"});
  // Each runtime thread has its own values.
  ExpectLines({"thread.self=4001", "key.thread_empty=1", "key.thread_own=1", "key.main_own=1"});
  // 128 keys in all; the allocator holds one.
  ExpectLines({"key.create=0", "key.created=127"});
}

TEST_F(CrtProbeTest, WithoutTheThreadExtensionMutexesFailAndEveryThreadIs4000) {
  Run("[vkt]\n");
  ExpectLines({"thread.main_self=4000", "mutex.init=-1", "mutex.lock1=-1", "normal.lock1=-1", "key.create=0",
               "key.main_own=1"});
}

TEST_F(CrtProbeTest, ConsoleDrawsOutputAndReadReturnsTheTypedLine) {
  // A backspace at the prompt removes nothing; "hx", backspace, "i", Return.
  log.typing = {{8, 'h', 'x'}, {8, 'i', 13}};
  Run("[VKT]\nSysConsole=1\n");
  ExpectLines({"keyboard:4=1", "keyboard.register:1", "timer:0"});
  // The console starts on row 2 (8-pixel rows): the first line is drawn there.
  ExpectLines({"print:0,16:`aline one"});
  ExpectLines({"print:0,24:`aprompt> "});
  EXPECT_GE(Count(log, "show"), 2);
  EXPECT_GE(Find(log, "console.read=3:hi|"), 0);
  EXPECT_GE(Find(log, "console.read_after_eof=0"), 0);
  // Redrawn after "h" and again after the backspace took the x; the prompt stays.
  int promptAndH = 0;
  for (const std::string& event : log.events) promptAndH += event.rfind("print:0,24:`aprompt> h ", 0) == 0;
  EXPECT_EQ(promptAndH, 2);
  // The lines also reach the debug output.
  EXPECT_GE(Find(log, "line one"), 0);
}

}  // namespace

namespace {

TEST_F(CrtProbeTest, ConsoleWithoutCharacterEventsEndsInputInsteadOfWaitingForEver) {
  log.keyboardMissing = true;
  Run("[VKT]\nSysConsole=1\n");
  ExpectLines({"console.read=0:", "console.read_after_eof=0"});
  EXPECT_EQ(Count(log, "yield"), 0);
}

}  // namespace

// The module's start, shutdown and allocator chain, seen through the probe
// module run in this process against the real host API table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

#include "core/config/config.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "probe_host.h"

namespace {

using probe_host::Count;
using probe_host::Find;

const char kProbePath[] = VKT_BIN_DIR "/module_probe.q86";

struct ModuleStartTest : ::testing::Test {
  probe_host::Log log;
  probe_host::ProbeModule probe{log};

  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    probe_host::SetThreadId(4000);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    probe.Unload();
    ThreadRecordRelease();
  }
  // Load, bind and run the probe once; the module stays loaded.
  void LoadAndRun() {
    ASSERT_TRUE(probe.Load(kProbePath));
    EXPECT_TRUE(log.events.empty()) << "module code touched the runtime inside dlopen: " << log.events[0];
    EXPECT_EQ(probe.Bind(), nullptr);
    EXPECT_TRUE(log.events.empty()) << "binding runs no module code";
    probe.Run();
  }
  // Events between two marks (exclusive), e.g. everything the initialisers did.
  int CountBetween(const std::string& text, int from, int to) {
    int n = 0;
    for (int i = from + 1; i < to; ++i) n += log.events[i] == text;
    return n;
  }
};

TEST_F(ModuleStartTest, RunsInitialisersThenMainThenHandsOverTheExitCodeThenShutsDown) {
  LoadAndRun();
  int init = Find(log, "init.runs=1");
  int second = Find(log, "init.second=1");
  int mainStart = Find(log, "main.statics=0");
  int exitCode = Find(log, "device:15=5");
  int atExit = Find(log, "shutdown.atexit=1");
  int staticDtor = Find(log, "shutdown.static_dtor=1");
  ASSERT_GE(init, 0);
  EXPECT_LT(init, second) << "initialisers run in link order";
  EXPECT_LT(second, mainStart);
  EXPECT_LT(mainStart, exitCode);
  // Exit handlers and static destructors run before the run returns, after
  // the exit code was handed over, the last registered first.
  EXPECT_LT(exitCode, staticDtor);
  EXPECT_LT(staticDtor, atExit);
  EXPECT_EQ(Count(log, "device:15=5"), 1);
  // Ordinary constructors ran at load.
  EXPECT_GE(Find(log, "init.loadmark=17"), 0);
}

TEST_F(ModuleStartTest, WithoutConfigurationArgvIsTheDefaultCaptionAlone) {
  LoadAndRun();
  for (const char* line : {"main.argc=1", "main.argv[0]=VKT", "main.argv_terminated=1"})
    EXPECT_GE(Find(log, line), 0) << line;
}

struct ArgumentCase {
  const char* name;
  std::string configuration;
  std::vector<std::string> present;  // debug lines the probe must write
  std::vector<std::string> absent;   // and lines it must not
};

std::string ThirtyOneArguments() {
  std::string text = "[commandline]\n";
  for (int n = 1; n <= 31; ++n) text += "argv[" + std::to_string(n) + "]=v" + std::to_string(n) + "\n";
  return text;
}

TEST_F(ModuleStartTest, ArgumentsAndCaptionComeFromTheConfiguration) {
  const ArgumentCase cases[] = {
      // argv[2] is missing, so argv[3] is never read.
      {"gap", "[commandline]\nargv[1]=a\nargv[3]=c\n[vkt]\nSysAppCaption=Cap\n",
       {"main.argc=2", "main.argv[0]=Cap", "main.argv[1]=a", "main.argv_terminated=1"},
       {"main.argv[2]=c"}},
      {"no commandline section", "[vkt]\nSysStackSize=65536\n", {"main.argc=1", "main.argv[0]=VKT"}, {}},
      // At most 30 arguments are read.
      {"thirty-one keys", ThirtyOneArguments(),
       {"main.argc=31", "main.argv[30]=v30", "main.argv_terminated=1"},
       {"main.argv[31]=v31"}},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.events.clear();
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
    ASSERT_EQ(ConfigParseText(c.configuration.data(), c.configuration.size()), 0);
    LoadAndRun();
    probe.Unload();
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    for (const std::string& line : c.present) EXPECT_GE(Find(log, line), 0) << line;
    for (const std::string& line : c.absent) EXPECT_EQ(Find(log, line), -1) << line;
  }
}

TEST_F(ModuleStartTest, StartupArenaServesNine520ByteRequestsAndOnlyDuringStartup) {
  LoadAndRun();
  for (const char* line : {"arena.stride=1", "arena.reuse_last=1", "arena.tenth_outside=1"})
    EXPECT_GE(Find(log, line), 0) << line;
  int init = Find(log, "init.runs=1");
  int mainStart = Find(log, "main.statics=0");
  // During start-up only the tenth 520-byte request and the 521-byte one reach the heap.
  EXPECT_EQ(CountBetween("malloc:520", init, mainStart), 1);
  EXPECT_EQ(CountBetween("malloc:521", init, mainStart), 1);
  // After start-up 520 bytes are an ordinary request.
  EXPECT_EQ(CountBetween("malloc:520", mainStart, static_cast<int>(log.events.size())), 1);
}

TEST_F(ModuleStartTest, EveryAllocationPathReachesTheRuntimeHeapFunctions) {
  LoadAndRun();
  // new[], std::vector, std::string, malloc/realloc, calloc, the router from null.
  for (const char* event : {"malloc:777", "malloc:4000", "malloc:301", "malloc:555", "realloc:556", "malloc:111",
                            "realloc:666"})
    EXPECT_EQ(Count(log, event), 1) << event;
  for (const char* line : {"main.calloc_zero=1", "main.aligned=1", "main.signal3=-1", "main.signal2=0"})
    EXPECT_GE(Find(log, line), 0) << line;
}

TEST_F(ModuleStartTest, ReplacedTableTakesTheRequestsUntilSetNullRestoresTheDefaults) {
  LoadAndRun();
  // The probe's own table reports, then forwards to the heap.
  int custom = Find(log, "custom.malloc=444");
  ASSERT_GE(custom, 0);
  EXPECT_EQ(log.events[custom + 1], "malloc:444");
  // After KvMallocTableSet(NULL) the defaults serve again.
  EXPECT_EQ(Count(log, "malloc:445"), 1);
  EXPECT_EQ(Count(log, "custom.malloc=445"), 0);
  EXPECT_GE(Find(log, "main.custom_mallocs=1"), 0);
  EXPECT_GE(Find(log, "main.defaults_back=1"), 0);
}

TEST_F(ModuleStartTest, OutOfMemoryGivesNullWithoutThrowing) {
  LoadAndRun();
  for (const char* line : {"main.new_null=1", "main.calloc_null=1", "main.calloc_overflow_null=1"})
    EXPECT_GE(Find(log, line), 0) << line;
  EXPECT_GE(Find(log, "device:15=5"), 0) << "main went on to its end";
}

TEST_F(ModuleStartTest, RouterServesUntilDestroyedThenTheDefaultRoutesToTheHeap) {
  LoadAndRun();
  int own = Find(log, "router.realloc=32");
  ASSERT_GE(own, 0);
  EXPECT_EQ(log.events[own + 1], "realloc:32");
  EXPECT_EQ(Count(log, "router.realloc=667"), 0);
  EXPECT_EQ(Count(log, "realloc:667"), 1);
}

TEST_F(ModuleStartTest, CrtAllocationsComeFromHeap7AndRestoreTheCurrentHeap) {
  LoadAndRun();
  int crt = Find(log, "malloc:99");
  ASSERT_GT(crt, 0);
  EXPECT_EQ(log.events[crt - 1], "heap:7");
  EXPECT_EQ(log.events[crt + 1], "heap:0");
  EXPECT_EQ(Count(log, "error:CRT out of memory (99)"), 0);
}

TEST_F(ModuleStartTest, CrtOutOfMemoryIsShownAndTheHeapStillRestored) {
  log.failMallocSize = 99;
  LoadAndRun();
  int failed = Find(log, "malloc:99");
  ASSERT_GT(failed, 0);
  EXPECT_EQ(log.events[failed + 1], "error:CRT out of memory (99)");
  EXPECT_EQ(log.events[failed + 2], "heap:0");
  EXPECT_GE(Find(log, "device:15=5"), 0) << "the run goes on";
}

TEST_F(ModuleStartTest, RuntimeAllocationsOfEachThreadLandInThatThreadsTable) {
  log.threadExtension = true;
  LoadAndRun();
  // The starting thread's table was made at start and registered once.
  ASSERT_EQ(log.managers.size(), 1u);
  probe_host::UserMemoryManager manager = log.managers[0];

  // The probe left its own table on the starting thread (4000).
  void* own = manager.malloc(1001);
  EXPECT_EQ(Count(log, "custom.malloc=1001"), 1);
  manager.free(own);

  // Another runtime thread gets a table of its own with the defaults, and
  // registers the module's functions for itself.
  std::thread([&] {
    probe_host::SetThreadId(4001);
    manager.free(manager.malloc(1002));
  }).join();
  EXPECT_EQ(Count(log, "malloc:1002"), 1);
  EXPECT_EQ(Count(log, "custom.malloc=1002"), 0);
  EXPECT_EQ(log.managers.size(), 2u);

  // A thread the runtime does not know holds no table but still reaches the defaults.
  std::thread([&] {
    probe_host::SetThreadId(0);
    manager.free(manager.malloc(1003));
  }).join();
  EXPECT_EQ(Count(log, "malloc:1003"), 1);
  EXPECT_EQ(log.managers.size(), 2u);
}

TEST_F(ModuleStartTest, EachLoadStartsFromZeroedStaticsAndRunsItsInitialisersOnce) {
  for (int run = 0; run < 2; ++run) {
    log.events.clear();
    LoadAndRun();
    EXPECT_EQ(Count(log, "init.runs=1"), 1) << "run " << run;
    EXPECT_EQ(Count(log, "main.statics=0"), 1) << "run " << run;
    EXPECT_EQ(Count(log, "arena.stride=1"), 1) << "run " << run;
    probe.Unload();
    EXPECT_EQ(dlopen(kProbePath, RTLD_NOW | RTLD_NOLOAD), nullptr) << "dlclose really unloads the module";
  }
}

}  // namespace

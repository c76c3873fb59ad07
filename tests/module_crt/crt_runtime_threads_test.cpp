// The module's mutexes and thread keys over the runtime's own vktThread
// extension: real runtime threads (4001 on), real runtime locks, every call
// thunked under the global runtime lock that the loader lets go of while the
// module runs.
#include <gtest/gtest.h>

#include "core/api/api_table.h"
#include "probe_host.h"
#include "runtime_fixture.h"

namespace {

using probe_host::Find;

const char kProbePath[] = VKT_BIN_DIR "/module_crt_probe.q86";

TEST(CrtRuntimeThreads, KeysDifferPerRuntimeThreadAndMutexesKeepTheirRules) {
  StackSwitchSettings settings;
  settings.stackSwitch = false;
  RuntimeUp(settings);
  vktThreadTable table;
  auto* source = reinterpret_cast<void* const*>(&g_vktThreadTable);
  auto* thunked = reinterpret_cast<void**>(&table);
  for (int i = 0; i < 19; ++i) thunked[i] = vktStackSwitchThunkCreate(source[i], (g_vktThreadFlags[i] & 0x40) == 0);

  probe_host::Log log;
  log.threadExtension = true;
  log.threadTable = &table;
  {
    probe_host::ProbeModule probe(log);
    ASSERT_TRUE(probe.Load(kProbePath));
    ASSERT_EQ(probe.Bind(), nullptr);
    RuntimeLockRelease();
    probe.Run();
    RuntimeLockAcquire();
    probe.Unload();
  }
  EXPECT_EQ(ThreadWindDown(2000), kWindDownComplete);
  RuntimeDown();

  for (const char* line :
       {"thread.main_self=4000", "thread.self=4001", "key.thread_empty=1", "key.thread_own=1", "key.main_own=1",
        "mutex.lock2=0", "mutex.owned_after_one=1", "mutex.other_unlock=1", "mutex.owned_after_two=0",
        "normal.lock2=16", "normal.unlock=0", "key.created=127"})
    EXPECT_GE(Find(log, line), 0) << line;
}

}  // namespace

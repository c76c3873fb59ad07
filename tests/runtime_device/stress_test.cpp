// Four threads raise events while the application registers and unregisters
// the callbacks in a loop and yields, for at least 2 s and until both sides
// have done a set amount of work: on a loaded machine (or under a sanitizer)
// either side may get little time in 2 s, which says nothing of the registry.
// The registry's snapshots and changes happen under its own lock, so nothing
// reads a freed record (run under ASan to see it).
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"

namespace {

std::atomic<s64> g_calls{0};
s32 Count(void* data, void*) {
  if (data) g_calls += *static_cast<u8*>(data) == 0x5A ? 1 : 1000000;  // a stale copy would show
  return 0;
}
s32 CountToo(void* data, void* user) { return Count(data, user); }

TEST_F(DeviceTest, RaisingThreadsAgainstRegisterUnregisterLoop) {
  std::atomic<bool> stop{false};
  std::atomic<s64> raised{0};
  std::vector<std::thread> raisers;
  s64 registrations = 0;
  constexpr s64 kRaisesWanted = 2000, kRegistrationsWanted = 200;
  constexpr u64 kMinimumMs = 2000, kLimitMs = 120000;  // the limit only ends a starved run
  g_calls = 0;
  RunApp([&] {
    for (int t = 0; t < 4; ++t) {
      raisers.emplace_back([&, t] {
        u8 payload[16];
        for (u8& b : payload) b = 0x5A;
        while (!stop) {
          DeviceTestInjectEvent(VKT_MODULE_KEYBOARD, t & 1, payload, sizeof payload);
          ++raised;
          std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
      });
    }
    auto reg = Api(&vktKeyboardRegister);
    auto unreg = Api(&vktKeyboardUnRegister);
    auto yield = Api(&vktDeviceYield);
    const u64 start = vktTimerGetMs();
    for (;;) {
      const u64 elapsed = vktTimerGetMs() - start;
      const bool enough = raised >= kRaisesWanted && registrations >= kRegistrationsWanted;
      if (elapsed >= kLimitMs || (elapsed >= kMinimumMs && enough)) break;
      for (s32 id = 0; id < 2; ++id) {
        reg(id, &Count, nullptr);
        reg(id, &CountToo, nullptr);
      }
      yield(0);
      unreg(0, &Count);
      unreg(-1, nullptr);
      ++registrations;
      if (registrations % 16 == 0) yield(10);
    }
    stop = true;
    for (std::thread& t : raisers) t.join();
    yield(10);
  });
  // Every figure in each message: a failure under load shows which side starved.
  const std::string figures = "raised " + std::to_string(raised.load()) + ", registrations " +
                              std::to_string(registrations) + ", calls " + std::to_string(g_calls.load());
  EXPECT_GE(raised.load(), kRaisesWanted) << figures;
  EXPECT_GE(registrations, kRegistrationsWanted) << figures;
  EXPECT_LT(g_calls.load(), 1000000) << figures;  // every delivered event carried its own intact data
  CallbackFreeAll();
  EXPECT_EQ(CallbackQueuedCount(), 0) << figures;
}

}  // namespace

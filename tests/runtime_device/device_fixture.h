// Brings the runtime up the way start-up does for the modules the device tests
// need (Callbacks, Fibre, ThreadCore, Config, Timer and Core), and runs an
// "application" on its own stack whose runtime calls go through the API thunks.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "core/timer/timer.h"
#include "vkt/vkt_api.h"

s32 SubsystemsInit(u32 mask);
void SubsystemsTerminate(u32 mask);

constexpr u32 kDeviceTestModules = SUBSYS_CALLBACKS | SUBSYS_FIBRE | SUBSYS_THREADCORE | SUBSYS_CONFIG |
                                   SUBSYS_TIMER | SUBSYS_FILE | SUBSYS_CORE;

// The thunk of an API function, as the application's binder would see it.
template <typename F>
F Api(F function) {
  return reinterpret_cast<F>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(function), 1));
}

inline std::function<void()>& AppBody() {
  static std::function<void()> body;
  return body;
}

inline void* AppEntry(void*) {
  AppBody()();
  return nullptr;
}

// Runs body as the application, the way the loader does.
inline void RunApp(std::function<void()> body) {
  AppBody() = std::move(body);
  DeviceAppRunningSet(true);
  RuntimeLockRelease();
  AppRun(&AppEntry, 65536);
  RuntimeLockAcquire();
  ThreadWindDown();
  DeviceAppRunningSet(false);
  AppBody() = nullptr;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SubsystemsInit(kDeviceTestModules), 0);
    StackSwitchApply(StackSwitchSettings{});
    ErrorDepthRaise();
  }
  void TearDown() override {
    ErrorDepthLower();
    CallbackFreeAll();
    SubsystemsTerminate(kDeviceTestModules);
    DeviceStateReset();
    vktStateBlockClearAll();
  }
};

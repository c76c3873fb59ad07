// Brings up the Fibre and ThreadCore modules the way start-up does, with the
// loader thread holding the global runtime lock, and catches the runtime's
// error reports and the vktThread extension's error slot.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"

struct RuntimeReports {
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static void Sink(const char* text) { Texts().push_back(text); }
  static bool Contains(const std::string& needle) {
    for (const std::string& t : Texts())
      if (t.find(needle) != std::string::npos) return true;
    return false;
  }
};

// The extension registry is not linked here: the test supplies the slot.
inline ErrorSlot g_threadExtSlot;
inline ErrorSlot* ThreadExtSlotFinder(u32 hash) { return hash == vktThreadExtNameHash() ? &g_threadExtSlot : nullptr; }

inline void RuntimeUp(const StackSwitchSettings& settings) {
  RuntimeReports::Texts().clear();
  RuntimeErrorSinkInstall(RuntimeReports::Sink);
  ErrorInstallExtSlotFinder(ThreadExtSlotFinder);
  g_threadExtSlot = {};
  ASSERT_EQ(FibreInit(), 0);
  StackSwitchApply(settings);
  ASSERT_EQ(ThreadCoreInit(), 0);
  StackSwitchApply(settings);  // threads now count as in use
  ErrorDepthRaise();
}

inline void RuntimeDown() {
  ThreadCoreTerminate();
  FibreTerminate();
  ErrorInstallExtSlotFinder(nullptr);
  RuntimeErrorSinkInstall(nullptr);
}

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { RuntimeUp(Settings()); }
  void TearDown() override { RuntimeDown(); }
  virtual StackSwitchSettings Settings() { return StackSwitchSettings{}; }
};

// Runs the application entry the way the loader does: the lock is released while it runs.
inline void RunApp(AppEntryFunction entry, s32 stackSize = 32768) {
  RuntimeLockRelease();
  AppRun(entry, stackSize);
  RuntimeLockAcquire();
}

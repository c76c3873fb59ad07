// A Memory module brought up as for an application run: the calling thread has
// a record with errors on, RuntimeErrorPrintf's texts are captured, and the
// heaps come from MemoryInit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error/error_store.h"
#include "core/memory/memory.h"
#include "core/memory/memory_internal.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"

inline std::vector<std::string>& CapturedErrors() {
  static std::vector<std::string> texts;
  return texts;
}

inline void CaptureError(const char* text) { CapturedErrors().push_back(text); }

// "%p" as the runtime's own formatter writes it, so expectations match the messages.
inline std::string PointerText(const void* p) {
  char text[64];
  vktSnprintf(text, sizeof text, "%p", p);
  return text;
}

struct MemoryFixture : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    CapturedErrors().clear();
    RuntimeErrorSinkInstall(CaptureError);
    SubsystemMarkOn(SUBSYS_MEMORY);
    ASSERT_EQ(MemoryInit(), 0);
  }
  void TearDown() override {
    MemoryTerminate();
    SubsystemMarkOff(SUBSYS_MEMORY);
    RuntimeErrorSinkInstall(nullptr);
    ThreadRecordRelease();
  }
  // Gives a heap a size and flags as its settings would, then creates it.
  static void ConfigureHeap(s32 id, s32 size, u32 flags) {
    vktMemoryHeapDesc& h = MemoryHeapTable()[id];
    h.size = size;
    h.flags = flags;
    ASSERT_EQ(vktMemoryHeapCreate(id), 0);
  }
  static std::string Errors() {
    std::string all;
    for (const std::string& t : CapturedErrors()) all += "[" + t + "]";
    return all;
  }
};

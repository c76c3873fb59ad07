// The per-thread record the thunk dispatcher reads and writes. Its first three
// fields are read by assembly: keep their order and offsets.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

struct StackSwitchRecord {
  void* appSavedSp;    // application stack position of the API call under way
  void* runtimeSp;     // where API calls run; null while no application context runs
  u8 onRuntimeStack;   // set while an API call runs on the runtime stack
  u8* appTop;          // the application stack's extent
  u8* appLow;
};
static_assert(offsetof(StackSwitchRecord, appSavedSp) == 0);
static_assert(offsetof(StackSwitchRecord, runtimeSp) == 8);
static_assert(offsetof(StackSwitchRecord, onRuntimeStack) == 16);

StackSwitchRecord* StackSwitchRecordGet();
// Whether stack switching is on (read by the dispatcher's helpers).
bool StackSwitchEnabledFast();

// The runtime switchboard: which runtime modules are up, their state blocks,
// the global runtime lock and the runtime's error report to the person.
#pragma once

#include "vkt/vkt_api_decl.h"

// One bit per runtime module in the subsystem mask.
enum SubsystemBit : u32 {
  SUBSYS_VIDEO = 0x1,
  SUBSYS_SOUND = 0x2,
  SUBSYS_AUDIO = 0x4,
  SUBSYS_THREADCORE = 0x8,
  SUBSYS_POINTER = 0x10,
  SUBSYS_KEYBOARD = 0x20,
  SUBSYS_SURFACE = 0x40,
  SUBSYS_VIBRA = 0x80,
  SUBSYS_TIMER = 0x100,
  SUBSYS_SECURESTORAGE = 0x200,
  SUBSYS_DEBUG = 0x2000,
  SUBSYS_FILE = 0x4000,
  SUBSYS_CONFIG = 0x10000,
  SUBSYS_MEMORY = 0x20000,
  SUBSYS_SOCKET = 0x40000,
  SUBSYS_GL = 0x80000,
  SUBSYS_ERROR = 0x100000,
  SUBSYS_COMPRESSION = 0x200000,
  SUBSYS_CALLBACKS = 0x1000000,
  SUBSYS_FIBRE = 0x2000000,
  SUBSYS_CRYPTO = 0x4000000,
  SUBSYS_EXT = 0x8000000,
  SUBSYS_CORE = 0x10000000,
  SUBSYS_ACCELEROMETER = 0x20000000,
};

// State-block ids of the runtime modules (each module zeroes its block once per run of the loader).
enum StateBlockId : s32 {
  STATE_LOADER = 1,
  STATE_MEMORY = 2,
  STATE_CALLBACKS = 3,
  STATE_CORE = 4,
  STATE_KEYBOARD = 5,
  STATE_FILE = 13,
  STATE_CONFIG = 14,
  STATE_FIBRE = 23,
  STATE_EXT = 25,
  STATE_THREAD = 30,
};

// Whether any of the given bits is set in the subsystem mask.
bool SubsystemIsOn(u32 bits);
u32 SubsystemMask();
// Sets or clears bits directly; used by the switchboard and by tests that bring up one module.
void SubsystemMarkOn(u32 bits);
void SubsystemMarkOff(u32 bits);

void vktStateBlockInit(s32 id, void* block, size_t size);
void vktStateBlockClear(s32 id, void* block, size_t size);
void vktStateBlockClearAll();
bool vktStateBlockIsInit(s32 id);

// The global runtime lock. Until the thread module installs its lock these are no-ops.
struct RuntimeLockOps {
  void (*acquire)();
  void (*release)();
};
void RuntimeLockInstall(const RuntimeLockOps* ops);  // null uninstalls
void RuntimeLockAcquire();
void RuntimeLockRelease();
void RuntimeLockSetThunksOff(bool off);

// Formats at most 2047 characters and shows them to the person at the machine.
void RuntimeErrorPrintf(const char* format, ...);
// Where RuntimeErrorPrintf's text goes; the debug module installs its error dialog here.
using RuntimeErrorSink = void (*)(const char* text);
void RuntimeErrorSinkInstall(RuntimeErrorSink sink);  // null restores standard error

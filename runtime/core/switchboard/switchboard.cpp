/*
 * Holds the process-wide state that the runtime modules share: the mask of running modules, the
 * marks of initialised state blocks, the runtime lock and the error sink. Lock and sink arrive as
 * pointers, so this code does not depend on the modules that supply them. Without them, locking
 * does nothing and error text goes to standard error.
 */
#include "core/switchboard/switchboard.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/text/text.h"

namespace {

// Written only by the loader's thread with the runtime lock held; read from any thread.
std::atomic<u32> g_subsystemMask{0};
u32 g_stateBlockMask = 0;

const RuntimeLockOps* g_lockOps = nullptr;
std::atomic<bool> g_thunksOff{false};

RuntimeErrorSink g_errorSink = nullptr;
char g_errorText[2048];

}  // namespace

bool SubsystemIsOn(u32 bits) { return (g_subsystemMask.load(std::memory_order_acquire) & bits) != 0; }
u32 SubsystemMask() { return g_subsystemMask.load(std::memory_order_acquire); }
void SubsystemMarkOn(u32 bits) { g_subsystemMask.fetch_or(bits, std::memory_order_acq_rel); }
void SubsystemMarkOff(u32 bits) { g_subsystemMask.fetch_and(~bits, std::memory_order_acq_rel); }

// Zeroes the block on the first call for an id; later calls leave its contents alone until the
// mark is cleared.
void vktStateBlockInit(s32 id, void* block, size_t size) {
  if (id < 0 || id > 31) return;
  if (g_stateBlockMask & (1u << id)) return;
  if (block) std::memset(block, 0, size);
  g_stateBlockMask |= 1u << id;
}

void vktStateBlockClear(s32 id, void* block, size_t size) {
  if (id < 0 || id > 31) return;
  g_stateBlockMask &= ~(1u << id);
  if (block) std::memset(block, 0, size);
}

// Drops the marks without touching memory; each block is zeroed at its next init.
void vktStateBlockClearAll() { g_stateBlockMask = 0; }
bool vktStateBlockIsInit(s32 id) { return id >= 0 && id <= 31 && (g_stateBlockMask & (1u << id)); }

void RuntimeLockInstall(const RuntimeLockOps* ops) { g_lockOps = ops; }
void RuntimeLockSetThunksOff(bool off) { g_thunksOff.store(off); }

// Release makes the same test again, so the operations and the switch must not change between a
// pair.
void RuntimeLockAcquire() {
  if (g_thunksOff.load() || !g_lockOps) return;
  g_lockOps->acquire();
}

void RuntimeLockRelease() {
  if (g_thunksOff.load() || !g_lockOps) return;
  g_lockOps->release();
}

void RuntimeErrorSinkInstall(RuntimeErrorSink sink) { g_errorSink = sink; }

void RuntimeErrorPrintf(const char* format, ...) {
  if (!format || !*format) {
    std::strcpy(g_errorText, "Error");
  } else {
    va_list args;
    va_start(args, format);
    vktVsnprintf(g_errorText, sizeof g_errorText, format, args);
    va_end(args);
  }
  if (g_errorSink) {
    g_errorSink(g_errorText);
  } else {
    std::fprintf(stderr, "%s\n", g_errorText);
  }
}

// The thunk pool and the way into the call bracket. Each thunk is a tiny stub in a
// read+execute page that finds its own data slot in a separate read+write page
// and jumps to the common dispatcher; no page is ever writable and executable.
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/api/api_table.h"
#include "core/fibre/fibre.h"
#include "core/fibre/stack_switch_record.h"
#include "core/memory/guarded_alloc.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "platform/page_memory.h"
#include "platform/debugger.h"
#include "platform/threads.h"

namespace plat = vkt::platform;

extern "C" void ThunkDispatch();

namespace {

constexpr s32 kThunkSlots = 1024;
constexpr size_t kStubSize = 16;

// What a thunk's stub reads; 24 bytes per slot. A slot is filled once and
// never changes after: `function` is stored last, with release order, so a
// thread that finds it set (or was handed the stub) sees the whole slot.
struct ThunkSlot {
  u64 lockRequest;
  const void* function;  // null while the slot is free
  const void* dispatcher;
};

const void* SlotFunction(const ThunkSlot& slot) {
  return std::atomic_ref<const void*>(const_cast<const void*&>(slot.function)).load(std::memory_order_acquire);
}
static_assert(sizeof(ThunkSlot) == 24);

struct FibreState {
  u8* block;            // stub pages followed by data pages
  size_t blockSize;
  ThunkSlot* slots;     // the read+write data pages
  u8* stubs;            // the read+execute stub pages
};
FibreState g_fibre;
// Two threads making thunks at once must not take the same free slot.
std::mutex g_slotFill;

size_t RoundToPages(size_t n) { return (n + plat::PageSize() - 1) & ~(plat::PageSize() - 1); }

// lea r11, [rip + slot]; jmp [r11 + 16]; padded with int3.
void WriteStub(u8* stub, const ThunkSlot* slot) {
  auto rel = static_cast<s32>(reinterpret_cast<const u8*>(slot) - (stub + 7));
  u8 code[kStubSize] = {0x4C, 0x8D, 0x1D, 0, 0, 0, 0, 0x41, 0xFF, 0x63, 0x10,
                        0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
  std::memcpy(code + 3, &rel, 4);
  std::memcpy(stub, code, kStubSize);
}

bool PoolCreate() {
  size_t stubBytes = RoundToPages(kThunkSlots * kStubSize);
  size_t dataBytes = RoundToPages(kThunkSlots * sizeof(ThunkSlot));
  auto* block = static_cast<u8*>(GuardedAlloc(stubBytes + dataBytes, "Dynamic Funcs", true, false));
  if (!block) return false;
  auto* slots = reinterpret_cast<ThunkSlot*>(block + stubBytes);
  for (s32 i = 0; i < kThunkSlots; ++i) WriteStub(block + i * kStubSize, &slots[i]);
  // The stubs are written once; from now on they can only be run.
  if (!plat::PageProtect(block, stubBytes, plat::PageAccess::ReadExecute)) {
    GuardedFree(block);
    return false;
  }
  g_fibre = {block, stubBytes + dataBytes, slots, block};
  return true;
}

void PoolRelease() {
  if (g_fibre.block) GuardedFree(g_fibre.block);
  g_fibre = {};
}

}  // namespace

s32 FibreInit() {
  vktStateBlockInit(STATE_FIBRE, nullptr, 0);
  if (!g_fibre.block && !PoolCreate()) return 1;
  ExecContextThreadInit();
  SubsystemMarkOn(SUBSYS_FIBRE);
  return 0;
}

void FibreTerminate() {
  PoolRelease();
  ExecContextThreadRelease();
  vktStackSwitchSetThreadContext(nullptr);
  StackSwitchSettings settings = StackSwitchCurrentSettings();
  settings.stackSwitch = false;
  StackSwitchApply(settings);
  SubsystemMarkOff(SUBSYS_FIBRE);
  vktStateBlockClear(STATE_FIBRE, nullptr, 0);
}

void* vktStackSwitchThunkCreate(void* function, u8 lockRequest) {
  if (!function) return nullptr;
  if (!ThunksInUse()) return function;
  std::lock_guard<std::mutex> filling(g_slotFill);
  // A table built before the Fibre module came up still gets real thunks.
  if (!g_fibre.slots && !PoolCreate()) return function;
  for (s32 i = 0; i < kThunkSlots; ++i) {
    ThunkSlot& slot = g_fibre.slots[i];
    const void* held = SlotFunction(slot);
    if (held == function) return g_fibre.stubs + i * kStubSize;
    if (!held) {
      slot.lockRequest = lockRequest ? 1 : 0;
      slot.dispatcher = reinterpret_cast<const void*>(&ThunkDispatch);
      std::atomic_ref<const void*>(slot.function).store(function, std::memory_order_release);
      return g_fibre.stubs + i * kStubSize;
    }
  }
  RuntimeErrorPrintf("Out of dynamic callback space!");
  plat::DebuggerBreakIfAttached();
  return nullptr;
}

// Helpers of the dispatcher (plain C calls from assembly).
extern "C" {

StackSwitchRecord* ThunkSwitchRecord() {
  if (StackSwitchThreadContext() || !StackSwitchEnabledFast()) return nullptr;
  StackSwitchRecord* record = StackSwitchRecordGet();
  // Already on the runtime stack (a nested call from runtime code): moving to
  // the runtime stack pointer again would overwrite the frames in use.
  if (!record || !record->runtimeSp || record->onRuntimeStack) return nullptr;
  return record;
}

u64 ThunkBracketEnter(const ThunkSlot* slot) {
  if (StackSwitchThreadContext()) return 0;
  const void* function = SlotFunction(*slot);
  vktDeviceLoaderCallStart(slot->lockRequest ? 1 : 0, function);
  return 1;
}

void ThunkBracketLeave(const ThunkSlot* slot, u64 bracketed) {
  if (bracketed) vktDeviceLoaderCallDone(slot->lockRequest ? 1 : 0, SlotFunction(*slot));
}

}  // extern "C"

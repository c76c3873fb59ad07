// Execution contexts: stacks of the runtime's own on one OS thread, switched
// by saving the callee-saved registers and the stack pointer.
#include <cstdlib>
#include <cstring>

#include "core/fibre/fibre.h"
#include "core/fibre/stack_switch_record.h"
#include "core/memory/guarded_alloc.h"
#include "core/memory/os_memory.h"
#include "core/thread/thread.h"
#include "platform/context.h"
#include "platform/crash_signals.h"
#include "platform/page_memory.h"
#include "platform/sanitizer_fibres.h"

namespace plat = vkt::platform;

struct ExecContext {
  // Meaningful only while the context is suspended; the switch away from it writes the value.
  void* savedSp;
  u8* stackLow;
  s64 stackSize;  // -1 for the root context (the thread's own stack)
  // Selects the matching release: GuardedFree when set, vktFreeOS otherwise.
  bool guarded;
  // False for the root and for stack memory supplied by the caller, neither of which is freed
  // here.
  bool owned;
  ExecContextEntry entry;
  void* data;
  s32 result;
  bool finished;
  // The context that was current at creation, and the default target when this one exits.
  ExecContext* parent;
  vkt::platform::SanitizerFibre sanitizer;  // the stack as the sanitizer build sees it
};

namespace {

// The root takes one slot, so a thread can have two more contexts at a time.
constexpr s32 kContextSlots = 3;

struct ExecContextRecord {
  ExecContext* current;
  ExecContext* root;
  bool inUse[kContextSlots];
  ExecContext slots[kContextSlots];
  u32 counter;
};

thread_local ExecContextRecord* t_contexts = nullptr;
thread_local StackSwitchRecord* t_switch = nullptr;

// Null when the thread's record could not be allocated, so callers have to check.
ExecContextRecord* Contexts() {
  if (!t_contexts) ExecContextThreadInit();
  return t_contexts;
}

ExecContext* TakeSlot(ExecContextRecord* record) {
  for (s32 i = 0; i < kContextSlots; ++i) {
    // The search starts after the slot taken last and wraps around. With counter 2 it tries 2, 0,
    // 1; taking slot 0 sets the counter to 1.
    s32 slot = static_cast<s32>((record->counter + i) % kContextSlots);
    if (!record->inUse[slot]) {
      record->counter = static_cast<u32>(slot + 1);
      record->inUse[slot] = true;
      std::memset(&record->slots[slot], 0, sizeof(ExecContext));
      return &record->slots[slot];
    }
  }
  return nullptr;
}

void FreeSlot(ExecContextRecord* record, ExecContext* context) {
  // The current context is skipped because its stack is the one in use.
  if (context != record->current) plat::SanitizerFibreDestroy(&context->sanitizer);
  record->inUse[context - record->slots] = false;
}

// The range test comes before the index is formed, so a pointer from another thread's record is
// rejected instead of indexing outside the array.
bool InUse(ExecContextRecord* record, ExecContext* context) {
  return context && context >= record->slots && context < record->slots + kContextSlots &&
         record->inUse[context - record->slots];
}

// Must not be called for the stack in use. Clearing the fields makes a second call do nothing.
void FreeStack(ExecContext* context) {
  if (!context->owned || !context->stackLow) return;
  if (context->guarded)
    GuardedFree(context->stackLow);
  else
    vktFreeOS(context->stackLow);
  context->stackLow = nullptr;
  context->owned = false;
}

// The root stands for the thread's own stack, so it has no entry function and no memory to free.
// On a new, zeroed record it gets slot 0, which is why the result of TakeSlot is not checked.
void EnsureRoot(ExecContextRecord* record) {
  if (record->root) return;
  ExecContext* root = TakeSlot(record);
  root->stackSize = -1;
  plat::SanitizerFibreAdoptCurrent(&root->sanitizer);
  record->root = root;
  if (!record->current) record->current = root;
}

// Switching keeps the thread's notion of the current context; Linux needs no
// stack bounds of its own updated.
void SwitchTo(ExecContextRecord* record, ExecContext* target) {
  ExecContext* from = record->current;
  // Set before the switch, because the lines after it run only when something resumes the old
  // context.
  record->current = target;
  // A finished context is never resumed: the sanitizers may drop its frames.
  plat::SanitizerFibreSwitchBegin(&from->sanitizer, &target->sanitizer, from->finished);
  vktContextSwitch(&from->savedSp, target->savedSp);
  // Runs on the old stack again, after another context has switched back to it.
  plat::SanitizerFibreSwitchEnd(&from->sanitizer);
}

// The first frame on a new stack has no caller to return to, so it has to leave through
// ExecContextExit.
void ContextStart(void* p) {
  auto* context = static_cast<ExecContext*>(p);
  plat::SanitizerFibreSwitchEnd(nullptr);
  s32 result = context->entry(context->data);
  ExecContextExit(nullptr, result);
  std::abort();  // nothing to resume: the context has no caller
}

}  // namespace

void ExecContextThreadInit() {
  if (t_contexts) return;
  auto* record = static_cast<ExecContextRecord*>(vktMallocOS(sizeof(ExecContextRecord)));
  if (!record) return;
  std::memset(record, 0, sizeof *record);
  t_contexts = record;
  EnsureRoot(record);
}

void ExecContextThreadRelease() {
  ExecContextRecord* record = t_contexts;
  if (!record) return;
  // The current context's stack is left alone, since this function may be running on it.
  for (s32 i = 0; i < kContextSlots; ++i)
    if (record->inUse[i] && &record->slots[i] != record->current) FreeStack(&record->slots[i]);
  t_contexts = nullptr;
  vktFreeOS(record);
}

// Prepares a context without starting it. Returns null for a size that is not positive, when the
// slots are used up, or when the stack cannot be allocated. Memory passed in remains the caller's
// to free.
ExecContext* ExecContextCreate(ExecContextEntry entry, s32 stackSize, void* data, void* stackMemory, bool guarded) {
  ExecContextRecord* record = Contexts();
  if (!record || stackSize <= 0) return nullptr;
  EnsureRoot(record);
  ExecContext* context = TakeSlot(record);
  if (!context) return nullptr;
  size_t size = static_cast<size_t>(stackSize);
  if (stackMemory) {
    context->stackLow = static_cast<u8*>(stackMemory);
  } else {
    if (guarded) {
      // Rounds up to whole pages: with 4096-byte pages, 10000 becomes 12288.
      size = (size + plat::PageSize() - 1) & ~(plat::PageSize() - 1);
      // Whole pages, so the stack's low end sits right on the inaccessible page.
      context->stackLow = static_cast<u8*>(GuardedAlloc(size, "Stack", false, true));
      context->guarded = context->stackLow != nullptr;
    } else {
      context->stackLow = static_cast<u8*>(vktMallocOS(size));
    }
    if (!context->stackLow) {
      FreeSlot(record, context);
      return nullptr;
    }
    context->owned = true;
  }
  context->stackSize = static_cast<s64>(size);
  context->parent = record->current;
  context->entry = entry;
  context->data = data;
  if (!context->guarded) std::memset(context->stackLow, 0, size);  // fresh pages are zero already
  plat::SanitizerFibreCreate(&context->sanitizer, context->stackLow, size);
  // The stack grows downwards, so the first frame is prepared at its high end. The first SwitchTo
  // then enters ContextStart.
  context->savedSp = plat::ContextPrepare(context->stackLow + size, ContextStart, context);
  return context;
}

// The loop matters when contexts are nested. If the root runs A, A runs B, and B exits straight to
// the root, A is still unfinished; the root switches back into A, whose own loop then sees that B
// is finished.
s32 ExecContextRun(ExecContext* context) {
  ExecContextRecord* record = Contexts();
  if (!record || !InUse(record, context)) return 0;
  while (!context->finished && InUse(record, context)) SwitchTo(record, context);
  // Back on this side for good: a fault that left the context through a crash
  // report allocated nothing on its way here, and from here on may.
  plat::CrashSignalHeapAllowed();
  // Read before the slot is given up, since a later TakeSlot may clear it.
  s32 result = context->result;
  if (context != record->root && context != record->current) FreeStack(context);
  FreeSlot(record, context);
  return result;
}

// A null target means the parent, or the root if there is none. The call simply returns when the
// target is unused, finished or already current, or when the caller is on the root. Otherwise
// control does not come back.
void ExecContextExit(ExecContext* target, s32 result) {
  ExecContextRecord* record = Contexts();
  if (!record) return;
  ExecContext* current = record->current;
  if (!target) target = current && current->parent ? current->parent : record->root;
  if (!InUse(record, target) || target->finished || target == current) return;
  if (!current || current->stackSize == -1) return;
  // Must be set before the switch: SwitchTo reports it to the sanitizer, and the loop in
  // ExecContextRun tests it.
  current->finished = true;
  current->result = result;
  SwitchTo(record, target);
}

// Does not create a record. On a thread without one it gives null, which ExecContextExit reads as
// "the parent".
ExecContext* ExecContextRoot() { return t_contexts ? t_contexts->root : nullptr; }
ExecContext* ExecContextCurrent() { return t_contexts ? t_contexts->current : nullptr; }

void StackSwitchThreadInit() {
  if (t_switch) return;
  auto* record = static_cast<StackSwitchRecord*>(vktMallocOS(sizeof(StackSwitchRecord)));
  if (!record) return;
  std::memset(record, 0, sizeof *record);
  t_switch = record;
}

void StackSwitchThreadRelease() {
  StackSwitchRecord* record = t_switch;
  t_switch = nullptr;
  vktFreeOS(record);
}

StackSwitchRecord* StackSwitchRecordGet() { return t_switch; }

namespace {

// Lives in RunOnNewStack's frame, which stays valid because that call waits for the context to
// finish.
struct NewStackStart {
  ExecContextEntry function;
  void* data;
};

s32 NewStackEntry(void* p) {
  auto* start = static_cast<NewStackStart*>(p);
  ExecContext* self = ExecContextCurrent();
  if (StackSwitchRecord* record = StackSwitchRecordGet()) {
    // API calls made from this stack run below the parent's frames.
    auto parentSp = reinterpret_cast<uintptr_t>(self->parent->savedSp);
    // The parent was suspended by the switch that led here, so its live frames start at savedSp.
    // Going 256 bytes lower and rounding down to 16 turns 0x7008 into 0x6F00.
    record->runtimeSp = reinterpret_cast<void*>((parentSp - 256) & ~uintptr_t{15});
  }
  s32 result = start->function(start->data);
  // Runs before the context exits, while this stack still exists.
  ThreadRunPendingCleanup();
  return result;
}

}  // namespace

s32 RunOnNewStack(ExecContextEntry function, void* data, s32 stackSize, void* stackMemory) {
  StackSwitchThreadInit();
  NewStackStart start{function, data};
  // Only a stack allocated here gets the inaccessible page; memory from the caller is used as it
  // is.
  ExecContext* context = ExecContextCreate(NewStackEntry, stackSize, &start, stackMemory, stackMemory == nullptr);
  if (!context) {
    // Nothing to run; a runtime thread still ends properly so that it can be joined.
    if (!ThreadIsLoaderThread() && vktThreadCurrentRecord()) ThreadFinishFromNewStack(0);
    return 0;
  }
  StackSwitchRecord* record = StackSwitchRecordGet();
  StackSwitchRecord saved{};
  if (record) {
    // Saved whole and put back afterwards, so a nested run leaves the outer stack's record as it
    // was.
    saved = *record;
    // There is no application position to return to yet. Until one is saved, CallOnAppStack runs
    // its function in place.
    record->appSavedSp = nullptr;
    record->onRuntimeStack = 0;
    record->appTop = context->stackLow + context->stackSize;
    // AppStackGuardRange takes the page just below this address as the guard range.
    record->appLow = context->stackLow;
  }
  s32 result = ExecContextRun(context);
  if (record) *record = saved;
  if (!ThreadIsLoaderThread() && vktThreadCurrentRecord()) ThreadFinishFromNewStack(result);
  return result;
}

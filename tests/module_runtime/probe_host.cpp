// The probe module's host (see probe_host.h).
#include "probe_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/api/api_table.h"

namespace probe_host {
namespace {

// The replaced table entries are plain functions with no object to hold, so they reach the log
// through this pointer. The ProbeModule constructor sets it and the destructor nulls it, so the
// recorders may run only in between, and one ProbeModule can record at a time.
Log* g_log = nullptr;
// A thread that ThreadCreate did not start reads 4000 until SetThreadId changes it; ThreadCreate's
// threads overwrite their own copy with their id.
thread_local s32 t_threadId = 4000;

void Record(std::string event) { g_log->events.push_back(std::move(event)); }

s32 g_currentHeap = 0;

// The runtime keeps the module's C-library blocks (its per-thread tables) in
// heap 7 and drops that heap whole at the end of each run. The recorders stand
// for the runtime's heaps with the process heap, so they drop the blocks made
// while heap 7 was current at unload, as the runtime would.
constexpr s32 kCrtHeap = 7;
// Module threads run on real host threads and may allocate at the same time, so the set is touched
// only under this lock.
std::mutex g_crtBlocksGuard;
std::set<void*> g_crtBlocks;

// Forgets a block; true when it was one of heap 7's.
bool CrtBlockTake(void* block) {
  std::lock_guard<std::mutex> guard(g_crtBlocksGuard);
  return block && g_crtBlocks.erase(block) != 0;
}
// A crt of true keeps a block in the set whatever heap is current now, which is how a resized heap
// 7 block stays one of heap 7's.
void CrtBlockKeep(void* block, bool crt) {
  std::lock_guard<std::mutex> guard(g_crtBlocksGuard);
  if (block && (crt || g_currentHeap == kCrtHeap)) g_crtBlocks.insert(block);
}

void CrtBlocksDrop() {
  std::lock_guard<std::mutex> guard(g_crtBlocksGuard);
  for (void* block : g_crtBlocks) std::free(block);
  g_crtBlocks.clear();
}

void* RecordingMallocBase(size_t size) {
  // Recorded before the failure check, so a refused request still shows in the log.
  Record("malloc:" + std::to_string(size));
  if (size == g_log->failMallocSize) return nullptr;
  void* block = std::malloc(size ? size : 1);
  CrtBlockKeep(block, false);
  return block;
}
void* RecordingReallocBase(void* block, size_t size) {
  Record("realloc:" + std::to_string(size));
  // Taken out before the realloc, which may release the old address; the answer is carried over to
  // the block that results.
  const bool crt = CrtBlockTake(block);
  void* moved = std::realloc(block, size ? size : 1);
  // A failed realloc leaves the block where it was.
  CrtBlockKeep(moved ? moved : block, crt);
  return moved;
}
// The block leaves the set before it is freed, otherwise CrtBlocksDrop would free it a second time
// at unload.
void RecordingFreeBase(void* block) {
  CrtBlockTake(block);
  std::free(block);
}
s32 RecordingMemoryGetInt(s32 property) { return property == 0 ? g_currentHeap : -1; }
s32 RecordingMemorySetInt(s32 property, s32 value) {
  if (property != 0) return 1;
  Record("heap:" + std::to_string(value));
  g_currentHeap = value;
  return 0;
}
s32 RecordingSetUserMemMgr(const vktUserMemMgr* manager) {
  Record("usermem");
  // The cast relies on vktUserMemMgr beginning with the malloc, realloc and free pointers in that
  // order. They are copied, so a test can call them after the registration returns.
  g_log->managers.push_back(*reinterpret_cast<const UserMemoryManager*>(manager));
  return 0;
}
s32 RecordingDeviceSetInt(s32 property, s32 value) {
  Record("device:" + std::to_string(property) + "=" + std::to_string(value));
  return 0;
}
void RecordingDebugOutputString(const char* text) { Record(text); }
s32 RecordingDebugErrorShow(s32, const char* text) {
  Record(std::string("error:") + text);
  return 0;
}

s32 RecordingDebugAssertShow(s32 type, const char* text) {
  Record("assert:" + std::to_string(type) + ":" + text);
  return 0;
}

s32 ThreadGetCurrent() { return t_threadId; }

// Runtime threads and locks of the offered extension, on host threads and mutexes.
std::vector<std::thread> g_threads;
// Ids follow the position in g_threads: the first thread gets 4001 + 0, the next 4002. Joined
// threads keep their place, so an id is not reused until the next ProbeModule clears the list. The
// function's result is dropped, and ThreadJoin reports 0 for it.
s32 ThreadCreate(s32 (*function)(void*), void* argument, void (*)(void*, void*), s32, void*) {
  const s32 id = 4001 + static_cast<s32>(g_threads.size());
  g_threads.emplace_back([=] {
    t_threadId = id;
    function(argument);
  });
  return id;
}
s32 ThreadJoin(s32 thread, s32* exitCode) {
  // An id below 4001, such as the initial 4000, gives -1, which as size_t is huge and fails the
  // range check.
  const size_t index = static_cast<size_t>(thread - 4001);
  if (index >= g_threads.size() || !g_threads[index].joinable()) return 1;
  g_threads[index].join();
  if (exitCode) *exitCode = 0;
  return 0;
}

struct HostLock {
  std::timed_mutex mutex;
  std::thread::id owner;
};
// Held by pointer because LockOf hands out an address after letting go of the guard; the vector
// may grow meanwhile, but the HostLock itself must not move.
std::vector<std::unique_ptr<HostLock>> g_locks;
std::mutex g_locksGuard;
HostLock* LockOf(s32 lock) {
  std::lock_guard<std::mutex> guard(g_locksGuard);
  const size_t index = static_cast<size_t>(lock - 5000);
  return index < g_locks.size() ? g_locks[index].get() : nullptr;
}
s32 LockCreate() {
  std::lock_guard<std::mutex> guard(g_locksGuard);
  g_locks.push_back(std::make_unique<HostLock>());
  return 5000 + static_cast<s32>(g_locks.size()) - 1;
}
// Only checks the id. The lock stays in the list, so the positions behind the other ids do not
// shift.
s32 LockDestroy(s32 lock) { return LockOf(lock) ? 0 : 1; }
s32 LockAcquire(s32 lock, s32 timeoutMs) {
  HostLock* l = LockOf(lock);
  if (!l) return 1;
  // A negative timeout waits without limit; 0 amounts to a single try.
  if (timeoutMs < 0) l->mutex.lock();
  else if (!l->mutex.try_lock_for(std::chrono::milliseconds(timeoutMs))) return 1;
  l->owner = std::this_thread::get_id();
  return 0;
}
s32 LockRelease(s32 lock) {
  HostLock* l = LockOf(lock);
  if (!l || l->owner != std::this_thread::get_id()) return 1;
  // Cleared while the mutex is still held; after the unlock another thread may already have
  // written its own id here.
  l->owner = {};
  l->mutex.unlock();
  return 0;
}

// The console's runtime: debug printer, surface, keyboard, timer, yield.
vktCallbackFn g_characterCallback = nullptr;
void* g_characterUserData = nullptr;
size_t g_typingBatch = 0;
s32 FakeDebugGetInt(s32 property) { return property == 5 ? 6 : property == 6 ? 8 : -1; }
// The pitch of 640 bytes is 320 pixels of 2 bytes. These answers must agree with the image
// FakeSurfacePtr fills in.
s32 FakeSurfaceGetInt(s32 property) {
  switch (property) {
    case 0: return 320;
    case 1: return 240;
    case 2: return 640;
    case 3: return 0x422;
    default: return -1;
  }
}
struct FakeSurfaceImage {
  s32 width, height, pitch, pixelType;
  void* pixels;
};
// Global so that the returned pointer outlives the call. Its pixels are the log's surface vector,
// so a test finds there what the module draws.
FakeSurfaceImage g_surfaceImage;
void* FakeSurfacePtr() {
  g_surfaceImage = {320, 240, 640, 0x422, g_log->surface.data()};
  return &g_surfaceImage;
}
void FakeDebugPrint(s32 x, s32 y, const char* text, vktBool) {
  Record("print:" + std::to_string(x) + "," + std::to_string(y) + ":" + text);
}
s32 FakeSurfaceShow() {
  Record("show");
  return 0;
}
s32 FakeKeyboardSetInt(s32 property, s32 value) {
  Record("keyboard:" + std::to_string(property) + "=" + std::to_string(value));
  return 0;
}
s32 FakeKeyboardRegister(s32 id, vktCallbackFn function, void* userData) {
  Record("keyboard.register:" + std::to_string(id));
  if (g_log->keyboardMissing) return 1;
  g_characterCallback = function;
  g_characterUserData = userData;
  return 0;
}
s32 FakeKeyboardUnRegister(s32, vktCallbackFn) {
  g_characterCallback = nullptr;
  return 0;
}
// The callback is not kept, so no timer ever fires; the log just shows the interval asked for.
s32 FakeTimerSetTimer(u32 milliseconds, vktCallbackFn, void*) {
  Record("timer:" + std::to_string(milliseconds));
  return 0;
}
s32 FakeTimerCancelTimer(vktCallbackFn, void*) { return 0; }
void FakeYieldUntilEvent(s32) {
  Record("yield");
  if (g_typingBatch >= g_log->typing.size()) {
    // Nothing more will be typed: end the input so that a read cannot wait for ever.
    u16 endOfInput = 4;
    if (g_characterCallback) g_characterCallback(&endOfInput, g_characterUserData);
    return;
  }
  // The index moves on before delivery, so a yield made inside the callback gets the next batch.
  // The callback is checked for each character, as handling one may unregister it.
  for (u16 unit : g_log->typing[g_typingBatch++])
    if (g_characterCallback) g_characterCallback(&unit, g_characterUserData);
}
// Upper case is folded before hashing: "V" (86 + 32) and "v" (118) both give 5381 * 33 + 118 =
// 177691.
u32 FoldedHash(const char* name) {
  u32 hash = 5381;
  for (; *name; ++name) hash = hash * 33u + static_cast<u8>(*name >= 'A' && *name <= 'Z' ? *name + 32 : *name);
  return hash;
}
// Offers a vktThread extension whose only live entry is entry 4, the descriptor.
s32 OfferingExtGetHash(u32 hash, void* out, s32 size) {
  if (!g_log->threadExtension || hash != FoldedHash("vktThread")) return 1;
  // Entries not filled in below stay null. A caller asking for fewer than 19 gets the leading
  // ones, one asking for more is refused, and a null out merely tests that the extension exists.
  void* entries[19] = {};
  if (g_log->threadTable) {
    if (size > static_cast<s32>(sizeof(entries))) return 1;
    if (out) std::memcpy(out, g_log->threadTable, static_cast<size_t>(size));
    return 0;
  }
  entries[3] = reinterpret_cast<void*>(ThreadCreate);
  entries[4] = reinterpret_cast<void*>(ThreadGetCurrent);
  entries[7] = reinterpret_cast<void*>(ThreadJoin);
  entries[9] = reinterpret_cast<void*>(LockCreate);
  entries[10] = reinterpret_cast<void*>(LockDestroy);
  entries[11] = reinterpret_cast<void*>(LockAcquire);
  entries[12] = reinterpret_cast<void*>(LockRelease);
  if (size > static_cast<s32>(sizeof(entries))) return 1;
  if (out) std::memcpy(out, entries, static_cast<size_t>(size));
  return 0;
}

}  // namespace

void SetThreadId(s32 id) { t_threadId = id; }

ProbeModule::ProbeModule(Log& log) : log_(log) {
  g_log = &log_;
  g_currentHeap = 0;
  g_typingBatch = 0;
  g_characterCallback = nullptr;
  // Destroying a joinable std::thread ends the process, so threads left over from an earlier
  // module are waited for before the list is cleared.
  for (std::thread& thread : g_threads)
    if (thread.joinable()) thread.join();
  g_threads.clear();
}

ProbeModule::~ProbeModule() {
  // Must precede clearing g_log, since the module may still call recorders while it is being
  // closed.
  Unload();
  g_log = nullptr;
}

bool ProbeModule::Load(const char* path) {
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    std::fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
    return false;
  }
  entry_ = reinterpret_cast<const char* (*)(const AppApiTable*)>(dlsym(handle_, "_KvAppEntry"));
  // The library stays open on this failure, so loaded() is true although Load returned false;
  // Unload closes it.
  if (!entry_ || ApiTableBuild(&table_) != 0) return false;
  // The cast to void* hides the signature from the compiler, so each replacement must match its
  // API function by hand. Entries not named here keep what ApiTableBuild put in.
  auto replace = [this](s32 index, auto function) { table_.entries[index] = reinterpret_cast<void*>(function); };
  replace(API_INDEX_vktMallocBase, RecordingMallocBase);
  replace(API_INDEX_vktReallocBase, RecordingReallocBase);
  replace(API_INDEX_vktFreeBase, RecordingFreeBase);
  replace(API_INDEX_vktMemoryGetInt, RecordingMemoryGetInt);
  replace(API_INDEX_vktMemorySetInt, RecordingMemorySetInt);
  replace(API_INDEX_vktMemorySetUserMemMgr, RecordingSetUserMemMgr);
  replace(API_INDEX_vktDeviceSetInt, RecordingDeviceSetInt);
  replace(API_INDEX_vktDebugOutputString, RecordingDebugOutputString);
  replace(API_INDEX_vktDebugErrorShow, RecordingDebugErrorShow);
  replace(API_INDEX_vktDebugAssertShow, RecordingDebugAssertShow);
  replace(API_INDEX_vktExtGetHash, OfferingExtGetHash);
  replace(API_INDEX_vktDebugGetInt, FakeDebugGetInt);
  replace(API_INDEX_vktSurfaceGetInt, FakeSurfaceGetInt);
  replace(API_INDEX_vktSurfacePtr, FakeSurfacePtr);
  replace(API_INDEX_vktDebugPrint, FakeDebugPrint);
  replace(API_INDEX_vktSurfaceShow, FakeSurfaceShow);
  replace(API_INDEX_vktKeyboardSetInt, FakeKeyboardSetInt);
  replace(API_INDEX_vktKeyboardRegister, FakeKeyboardRegister);
  replace(API_INDEX_vktKeyboardUnRegister, FakeKeyboardUnRegister);
  replace(API_INDEX_vktTimerSetTimer, FakeTimerSetTimer);
  replace(API_INDEX_vktTimerCancelTimer, FakeTimerCancelTimer);
  replace(API_INDEX_vktDeviceYieldUntilEvent, FakeYieldUntilEvent);
  return true;
}

// Calls entry_ unchecked, so Load must have returned true first.
const char* ProbeModule::Bind() { return entry_(&table_); }

void ProbeModule::Run() { entry_(nullptr); }

void ProbeModule::Unload() {
  if (table_.entries) ApiTableRelease(&table_);
  if (handle_) {
    dlclose(handle_);
    // Comes after dlclose, so blocks the module frees during its own teardown have already left
    // the set.
    CrtBlocksDrop();
  }
  handle_ = nullptr;
  entry_ = nullptr;
}

// Compares whole events: "heap:7" does not count "heap:70".
int Count(const Log& log, const std::string& text) {
  return static_cast<int>(std::count(log.events.begin(), log.events.end(), text));
}

// Positions can be compared to check order, but a missing event gives -1, which sorts before
// everything, so test for it first.
int Find(const Log& log, const std::string& text) {
  auto found = std::find(log.events.begin(), log.events.end(), text);
  return found == log.events.end() ? -1 : static_cast<int>(found - log.events.begin());
}

}  // namespace probe_host

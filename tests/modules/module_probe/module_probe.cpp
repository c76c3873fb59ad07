// The probe module: reports its arguments, its start-up allocations, its
// allocator routing and its shutdown as "name=value" lines on the debug output.
// main returns 5.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/api/kv_app_start.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_static_init.h"

namespace {

constexpr size_t kArenaBlock = 520;
constexpr size_t kArenaStride = 524;

// Statics of the probe: zero at every load.
int g_initRuns;
int g_mainRuns;
int g_customMallocs;

void Report(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  vktDebugOutputString(line);
}

// An ordinary constructor: runs inside dlopen, so it touches nothing of the runtime.
struct LoadMark {
  int value = 17;
};
LoadMark g_loadMark;

void ProbeStartupAllocations() {
  ++g_initRuns;
  Report("init.runs=%d", g_initRuns);
  Report("init.loadmark=%d", g_loadMark.value);

  // Nine 520-byte blocks fit the arena, one after the other.
  void* blocks[9];
  for (void*& block : blocks) block = operator new(kArenaBlock);
  bool stride = true;
  for (int i = 1; i < 9; ++i)
    stride = stride && static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]) == kArenaStride;
  Report("arena.stride=%d", stride ? 1 : 0);

  // The last block goes back and is handed out again.
  operator delete(blocks[8]);
  void* again = operator new(kArenaBlock);
  Report("arena.reuse_last=%d", again == blocks[8] ? 1 : 0);

  // A block in the middle stays taken: the arena is full, so the next (the
  // tenth) comes from malloc.
  operator delete(blocks[3]);
  void* tenth = operator new(kArenaBlock);
  bool outside = tenth < blocks[0] || tenth > static_cast<char*>(again) + kArenaBlock;
  Report("arena.tenth_outside=%d", outside ? 1 : 0);
  operator delete(tenth);

  // Only 520 bytes come from the arena.
  void* other = operator new(kArenaBlock + 1);
  operator delete(other);
}
KV_STATIC_INIT(ProbeStartupAllocations);

void ProbeSecondInitialiser() { Report("init.second=%d", g_initRuns); }
KV_STATIC_INIT(ProbeSecondInitialiser);

void* CustomMalloc(size_t size) {
  ++g_customMallocs;
  Report("custom.malloc=%zu", size);
  return vktMallocBase(size);
}
void* CustomRealloc(void* block, size_t size) { return vktReallocBase(block, size); }
void CustomFree(void* block) { vktFreeBase(block); }
const KvMallocTable kCustomTable = {CustomMalloc, CustomRealloc, CustomFree};

void* NoMemoryMalloc(size_t) { return nullptr; }
void* NoMemoryRealloc(void*, size_t) { return nullptr; }
const KvMallocTable kNoMemoryTable = {NoMemoryMalloc, NoMemoryRealloc, CustomFree};

// A router of the engine's arrays that reports what it is asked for.
class ReportingRouter : public CKvDefaultMallocRouter {
 public:
  void* Realloc(void* block, size_t newSize, size_t elementSize) override {
    Report("router.realloc=%zu", newSize);
    return CKvDefaultMallocRouter::Realloc(block, newSize, elementSize);
  }
};

void AtExitHandler() { Report("shutdown.atexit=1"); }

struct ReportsOnDestruction {
  ~ReportsOnDestruction() { Report("shutdown.static_dtor=1"); }
};

}  // namespace

int main(int argc, char** argv) {
  Report("main.statics=%d", g_mainRuns++);
  Report("main.argc=%d", argc);
  for (int i = 0; i < argc; ++i) Report("main.argv[%d]=%s", i, argv[i]);
  Report("main.argv_terminated=%d", argv[argc] == nullptr ? 1 : 0);

  // After start-up 520 bytes are an ordinary request.
  void* late = operator new(kArenaBlock);
  operator delete(late);

  // new, new[], containers and the C functions all reach the thread's table.
  char* array = new char[777];
  delete[] array;
  std::vector<int> numbers(1000, 1);  // 4000 bytes
  std::string text(300, 'x');         // 301 bytes
  Report("main.container=%zu", numbers.size() + text.size());
  void* block = kvcrt::malloc(555);
  block = kvcrt::realloc(block, 556);
  kvcrt::free(block);
  auto* zeroed = static_cast<unsigned char*>(kvcrt::calloc(3, 37));
  bool allZero = zeroed != nullptr;
  for (int i = 0; zeroed && i < 111; ++i) allZero = allZero && zeroed[i] == 0;
  Report("main.calloc_zero=%d", allZero ? 1 : 0);
  kvcrt::free(zeroed);
  struct alignas(64) Wide { char bytes[64]; };
  auto* wide = new Wide;
  Report("main.aligned=%d", reinterpret_cast<uintptr_t>(wide) % 64 == 0 ? 1 : 0);
  delete wide;

  // A replaced table takes the thread's requests until the defaults come back.
  KvMallocTable saved{};
  KvMallocTableGet(&saved);
  KvMallocTableSet(&kCustomTable);
  kvcrt::free(kvcrt::malloc(444));
  KvMallocTableSet(nullptr);
  kvcrt::free(kvcrt::malloc(445));
  KvMallocTable restored{};
  KvMallocTableGet(&restored);
  Report("main.custom_mallocs=%d", g_customMallocs);
  Report("main.defaults_back=%d", restored.malloc == saved.malloc && restored.free == saved.free ? 1 : 0);

  // The router allocates from null; the element size does not change the byte count.
  void* routed = KvMallocRouterRealloc(nullptr, 666, 4);
  KvMallocRouterFree(routed, 4);

  // A router of one's own serves until it is destroyed; then the default serves again.
  {
    ReportingRouter router;
    KvMallocRouterSetCurrent(&router);
    KvMallocRouterFree(KvMallocRouterRealloc(nullptr, 32, 1), 1);
  }
  KvMallocRouterFree(KvMallocRouterRealloc(nullptr, 667, 1), 1);

  // Out of memory: null results, never an exception.
  KvMallocTableSet(&kNoMemoryTable);
  char* none = new char[64];
  void* zeroedNone = kvcrt::calloc(4, 4);
  KvMallocTableSet(nullptr);
  Report("main.new_null=%d", none == nullptr ? 1 : 0);
  Report("main.calloc_null=%d", zeroedNone == nullptr ? 1 : 0);
  Report("main.calloc_overflow_null=%d", kvcrt::calloc(static_cast<size_t>(-1) / 2, 4) == nullptr ? 1 : 0);

  // The C-library layer's own blocks come from heap 7.
  KvCrtFree(KvCrtMalloc(99));

  Report("main.signal3=%d", AppRaiseSignal(3));
  Report("main.signal2=%d", AppRaiseSignal(2));

  std::atexit(AtExitHandler);
  static ReportsOnDestruction reportsOnDestruction;

  // Leave the replaced table in place: the tests then call the module's
  // allocator from other threads and see that only this thread's table changed.
  KvMallocTableSet(&kCustomTable);
  return 5;
}

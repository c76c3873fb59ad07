// Runs the same recorded allocation trace through the heap engine and through
// the C library's malloc and prints both throughputs and their ratio.
//
// The trace is what a game's frame loop does to a heap: many small blocks
// (strings, nodes, events) that live briefly, some large ones (images, sound
// buffers) that live long, buffers that grow by realloc, and frees in an order
// unrelated to allocation. It is generated before timing so only the heaps are
// measured.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "core/memory/heap_arena.h"
#include "tool_args.h"

namespace {

// The thread's own CPU time: on a busy machine wall time mostly measures the
// other programs.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum class Op : uint8_t { Alloc, Realloc, Free };
struct Step {
  Op op;
  uint32_t slot;
  uint32_t size;
};

std::vector<Step> MakeTrace(size_t steps, uint32_t slots) {
  std::mt19937 rng(2024);
  std::vector<Step> trace;
  trace.reserve(steps);
  std::vector<uint32_t> sizes(slots, 0);
  std::vector<bool> live(slots, false);
  while (trace.size() < steps) {
    uint32_t slot = rng() % slots;
    if (!live[slot]) {
      uint32_t r = rng() % 1000;
      uint32_t size = r < 700 ? 8 + rng() % 120 : r < 950 ? 128 + rng() % 1900 : r < 995 ? 2048 + rng() % 30000
                                                                                       : 65536 + rng() % 262144;
      trace.push_back({Op::Alloc, slot, size});
      live[slot] = true;
      sizes[slot] = size;
    } else if (rng() % 4 == 0 && sizes[slot] < 200000) {
      uint32_t size = sizes[slot] + sizes[slot] / 2 + 16;
      trace.push_back({Op::Realloc, slot, size});
      sizes[slot] = size;
    } else {
      trace.push_back({Op::Free, slot, 0});
      live[slot] = false;
    }
  }
  for (uint32_t s = 0; s < slots; ++s)
    if (live[s]) trace.push_back({Op::Free, s, 0});
  return trace;
}

template <typename Heap>
double Run(const std::vector<Step>& trace, uint32_t slots, Heap& heap, int rounds) {
  std::vector<void*> ptr(slots, nullptr);
  double start = CpuSeconds();
  for (int round = 0; round < rounds; ++round) {
    for (const Step& s : trace) {
      switch (s.op) {
        case Op::Alloc:
          ptr[s.slot] = heap.Alloc(s.size);
          if (!ptr[s.slot]) {
            std::fprintf(stderr, "allocation of %u bytes failed\n", s.size);
            std::exit(1);
          }
          static_cast<char*>(ptr[s.slot])[0] = 1;
          break;
        case Op::Realloc:
          ptr[s.slot] = heap.Realloc(ptr[s.slot], s.size);
          static_cast<char*>(ptr[s.slot])[s.size - 1] = 1;
          break;
        case Op::Free:
          heap.Free(ptr[s.slot]);
          ptr[s.slot] = nullptr;
          break;
      }
    }
  }
  double took = CpuSeconds() - start;
  return static_cast<double>(trace.size()) * rounds / took;
}

struct SystemHeap {
  void* Alloc(size_t n) { return std::malloc(n); }
  void* Realloc(void* p, size_t n) { return std::realloc(p, n); }
  void Free(void* p) { std::free(p); }
};

struct EngineHeap {
  explicit EngineHeap(size_t region) : storage(static_cast<char*>(std::malloc(region))) {
    HeapArenaInit(&arena, storage, region);
    HeapArenaSetGrowable(&arena, true);
  }
  ~EngineHeap() {
    HeapArenaRelease(&arena);
    std::free(storage);
  }
  void* Alloc(size_t n) { return HeapArenaMalloc(&arena, n); }
  void* Realloc(void* p, size_t n) { return HeapArenaRealloc(&arena, p, n); }
  void Free(void* p) { HeapArenaFree(&arena, p); }
  char* storage;
  HeapArena arena;
};

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: heapbench [operations 1000-100000000]   (default 2000000)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  size_t steps = argc > 1 ? static_cast<size_t>(tool_args::Number(argv[1], 1000, 100000000, usage)) : 2000000;
  const uint32_t slots = 4096;
  const int rounds = 3;
  std::vector<Step> trace = MakeTrace(steps, slots);

  // Alternate so neither profits from running second; each keeps its best pass.
  double engine = 0, system = 0;
  for (int pass = 0; pass < 5; ++pass) {
    {
      auto heap = std::make_unique<EngineHeap>(size_t(64) << 20);
      double r = Run(trace, slots, *heap, rounds);
      if (r > engine) engine = r;
    }
    {
      SystemHeap heap;
      double r = Run(trace, slots, heap, rounds);
      if (r > system) system = r;
    }
  }
  std::printf("trace: %zu operations x %d rounds, %u slots\n", trace.size(), rounds, slots);
  std::printf("heap engine : %10.2f M ops/s\n", engine / 1e6);
  std::printf("glibc malloc: %10.2f M ops/s\n", system / 1e6);
  std::printf("ratio engine/glibc: %.2f\n", engine / system);
  return 0;
}

// A randomised allocate / reallocate / free run shared by the heap tests.
// Every live block is filled with a pattern derived from its id and checked
// before it is reallocated or freed, so any overlap or lost byte shows up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

struct SoakHeap {
  std::function<void*(size_t)> alloc;
  std::function<void*(void*, size_t)> realloc;
  std::function<void(void*)> free;
  // Called after each phase with the live blocks; checks the heap's own books.
  std::function<void(const std::vector<std::pair<void*, size_t>>&)> checkPhase;
};

struct SoakCounts {
  size_t allocs = 0, reallocs = 0, frees = 0, failures = 0;
};

inline uint8_t SoakByte(uint32_t id, size_t i) { return static_cast<uint8_t>(id * 131u + i * 7u + (i >> 8)); }

inline void SoakFill(void* p, size_t n, uint32_t id) {
  auto* b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = SoakByte(id, i);
}

inline bool SoakVerify(const void* p, size_t n, uint32_t id) {
  auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != SoakByte(id, i)) return false;
  return true;
}

// Sizes 0-300 KB, most of them small as in a game: 70 % below 256 bytes,
// 22 % below 8 KB, the rest up to 300 KB.
constexpr size_t kSoakMaxSize = 300 * 1024;
inline size_t SoakSize(std::mt19937& rng, size_t maxSize = kSoakMaxSize) {
  uint32_t r = rng() % 100;
  size_t n = r < 70 ? rng() % 256 : r < 92 ? rng() % 8192 : rng() % (kSoakMaxSize + 1);
  return n <= maxSize ? n : n % (maxSize + 1);
}

inline SoakCounts RunSoak(const SoakHeap& heap, uint32_t seed, int operations, int phases, size_t maxLive,
                          size_t maxSize = kSoakMaxSize) {
  struct Block {
    void* p;
    size_t n;
    uint32_t id;
  };
  std::mt19937 rng(seed);
  std::vector<Block> live;
  SoakCounts counts;
  uint32_t nextId = 1;
  auto snapshot = [&] {
    std::vector<std::pair<void*, size_t>> blocks;
    for (const Block& b : live) blocks.emplace_back(b.p, b.n);
    return blocks;
  };
  for (int phase = 0; phase < phases; ++phase) {
    for (int op = 0; op < operations / phases; ++op) {
      uint32_t what = rng() % 10;
      if (live.empty() || (what < 5 && live.size() < maxLive)) {
        size_t n = SoakSize(rng, maxSize);
        void* p = heap.alloc(n);
        if (!p) {
          ++counts.failures;
          continue;
        }
        ++counts.allocs;
        uint32_t id = nextId++;
        SoakFill(p, n, id);
        live.push_back({p, n, id});
      } else if (what < 7) {
        size_t i = rng() % live.size();
        Block& b = live[i];
        if (!SoakVerify(b.p, b.n, b.id)) {
          ADD_FAILURE() << "block " << b.id << " damaged before realloc";
          return counts;
        }
        // Grow more often than shrink, as buffers do.
        size_t n = (rng() % 3) ? b.n + b.n / 2 + rng() % 512 : SoakSize(rng, maxSize);
        if (n > maxSize) n = SoakSize(rng, maxSize);
        void* p = heap.realloc(b.p, n);
        if (!p) {
          ++counts.failures;  // the old block must be untouched
          continue;
        }
        ++counts.reallocs;
        if (!SoakVerify(p, n < b.n ? n : b.n, b.id)) {
          ADD_FAILURE() << "realloc lost the contents of block " << b.id;
          return counts;
        }
        b.p = p;
        b.n = n;
        SoakFill(p, n, b.id);
      } else {
        size_t i = rng() % live.size();
        Block b = live[i];
        live[i] = live.back();
        live.pop_back();
        if (!SoakVerify(b.p, b.n, b.id)) {
          ADD_FAILURE() << "block " << b.id << " damaged before free";
          return counts;
        }
        heap.free(b.p);
        ++counts.frees;
      }
    }
    for (const Block& b : live) {
      if (!SoakVerify(b.p, b.n, b.id)) {
        ADD_FAILURE() << "block " << b.id << " damaged at the end of phase " << phase;
        return counts;
      }
    }
    heap.checkPhase(snapshot());
    if (::testing::Test::HasFailure()) return counts;
    // Every other phase ends by freeing a random half, in mixed order.
    if (phase % 2 == 1) {
      std::shuffle(live.begin(), live.end(), rng);
      while (live.size() > maxLive / 4) {
        heap.free(live.back().p);
        live.pop_back();
        ++counts.frees;
      }
      heap.checkPhase(snapshot());
    }
  }
  for (const Block& b : live) heap.free(b.p);
  live.clear();
  heap.checkPhase(snapshot());
  return counts;
}

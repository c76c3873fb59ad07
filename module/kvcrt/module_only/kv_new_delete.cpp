// The module's operator new and delete. They exist only inside a game module
// (the version script keeps them local, -Bsymbolic binds the module's own calls,
// the statically linked C++ runtime's included, to them) and never throw:
// a failed allocation is a null result.
//
// While the C library comes up, 520-byte requests are served from a small
// static arena, so the early start-up allocations of that size need no heap.
#include <cstdint>
#include <new>

#include "kvcrt/kv_malloc.h"

namespace {

constexpr u32 kArenaBytes = 5000;
constexpr u32 kArenaBlock = 520;
constexpr u32 kArenaSizeWord = sizeof(u32);

struct KvStartupArena {
  alignas(16) u8 bytes[kArenaBytes];
  u32 used;  // bytes handed out; stays above kArenaBytes once a take has failed
};
KvStartupArena g_arena;

void* ArenaTake(u32 size) {
  u32 at = g_arena.used;
  g_arena.used += size;
  if (at + size >= kArenaBytes) return nullptr;
  return g_arena.bytes + at;
}

bool InArena(const void* block) {
  auto address = reinterpret_cast<uintptr_t>(block);
  auto start = reinterpret_cast<uintptr_t>(g_arena.bytes);
  return address >= start && address < start + kArenaBytes;
}

void* Allocate(size_t size) {
  if (!KvCrtIsUp() && size == kArenaBlock) {
    if (auto* word = static_cast<u8*>(ArenaTake(kArenaSizeWord + kArenaBlock))) {
      *reinterpret_cast<u32*>(word) = kArenaBlock;
      return word + kArenaSizeWord;
    }
  }
  // A zero-byte request still gets a block of its own, as C++ requires.
  return kvcrt::malloc(size ? size : 1);
}

void Release(void* block) {
  if (!block) return;
  if (InArena(block)) {
    // Only the block handed out last goes back; others stay for the run.
    u32 size = *reinterpret_cast<u32*>(static_cast<u8*>(block) - kArenaSizeWord);
    if (static_cast<u8*>(block) + size == g_arena.bytes + g_arena.used) g_arena.used -= kArenaSizeWord + size;
    return;
  }
  kvcrt::free(block);
}

// Over-aligned blocks: the chain's block, with its address stored just below
// the aligned address handed out.
void* AllocateAligned(size_t size, std::align_val_t alignment) {
  size_t align = static_cast<size_t>(alignment);
  if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
  size_t extra = align + sizeof(void*);
  if (size > static_cast<size_t>(-1) - extra) return nullptr;
  auto* raw = static_cast<u8*>(kvcrt::malloc(size + extra));
  if (!raw) return nullptr;
  auto aligned = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(uintptr_t(align) - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void ReleaseAligned(void* block) {
  if (block) kvcrt::free(static_cast<void**>(block)[-1]);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(block); }

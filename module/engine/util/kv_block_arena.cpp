/*
 * Hands out blocks from one caller-supplied buffer. Blocks lie end to end from mBase to mTop, and
 * beyond mTop the region is untouched. Each header holds its block's size, with bit 0 as the
 * in-use mark, and the size of the block before it, so neighbours can be reached both ways. Alloc
 * takes the first free block that fits before raising mTop; Free merges neighbours and lowers mTop
 * when the tail is free.
 */
#include "engine/util/kv_block_arena.h"

#include <cstdint>
#include <cstring>

void KvBlockArena::Init(void* buffer, size_t size) {
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
  uintptr_t aligned = (start + kAlign - 1) & ~uintptr_t(kAlign - 1);
  size_t lost = aligned - start;
  mBase = reinterpret_cast<char*>(aligned);
  mSize = size > lost ? (size - lost) & ~size_t(kAlign - 1) : 0;
  mTop = 0;
  mLastSize = 0;
}

size_t KvBlockArena::BlockSizeFor(size_t request) {
  // Keeps the rounding below from overflowing; callers take 0 as failure.
  if (request > (SIZE_MAX >> 1)) return 0;
  size_t need = (request + kHeader + kAlign - 1) & ~(kAlign - 1);
  return need < kMinBlock ? kMinBlock : need;
}

// Also records the size where the following block looks for it, or in mLastSize when this block
// ends at mTop. Changing a size any other way would break the backward step in Free.
void KvBlockArena::SetSize(Header* h, size_t size, bool used) {
  h->size = size | (used ? 1 : 0);
  size_t end = OffsetOf(h) + size;
  if (end < mTop)
    At(end)->prevSize = size;
  else
    mLastSize = size;
}

// Needs a block of at least need bytes, or the subtraction wraps. Cutting 64 from a block of 160
// leaves a free block of 96, while a remainder below kMinBlock stays with the used block.
void KvBlockArena::Split(Header* h, size_t need) {
  size_t size = SizeOf(h);
  if (size - need < kMinBlock) {
    SetSize(h, size, true);
    return;
  }
  SetSize(h, need, true);
  Header* rest = Next(h);
  rest->prevSize = need;
  SetSize(rest, size - need, false);
}

void* KvBlockArena::Alloc(size_t size) {
  size_t need = BlockSizeFor(size);
  if (need == 0 || !mBase) return nullptr;
  for (size_t at = 0; at < mTop;) {
    Header* h = At(at);
    if (!InUse(h)) {
      // Merge the free run that starts here before judging its size.
      while (OffsetOf(h) + SizeOf(h) < mTop && !InUse(Next(h))) SetSize(h, SizeOf(h) + SizeOf(Next(h)), false);
      if (SizeOf(h) >= need) {
        Split(h, need);
        return reinterpret_cast<char*>(h) + kHeader;
      }
    }
    at += SizeOf(h);
  }
  if (mSize - mTop < need) return nullptr;
  Header* h = At(mTop);
  h->prevSize = mTop ? mLastSize : 0;
  h->size = need | 1;
  mTop += need;
  mLastSize = need;
  return reinterpret_cast<char*>(h) + kHeader;
}

void KvBlockArena::Free(void* block) {
  if (!block) return;
  Header* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
  SetSize(h, SizeOf(h), false);
  // Join the free neighbour before it, then give a free tail back to the region.
  size_t at = OffsetOf(h);
  // The first block has a prevSize of 0, so without the test for at it would be taken as its own
  // free neighbour.
  if (at > 0 && !InUse(At(at - h->prevSize))) {
    Header* before = At(at - h->prevSize);
    SetSize(before, SizeOf(before) + SizeOf(h), false);
    h = before;
  }
  if (OffsetOf(h) + SizeOf(h) < mTop && !InUse(Next(h))) SetSize(h, SizeOf(h) + SizeOf(Next(h)), false);
  if (OffsetOf(h) + SizeOf(h) == mTop) {
    mTop = OffsetOf(h);
    mLastSize = h->prevSize;
  }
}

void* KvBlockArena::Realloc(void* block, size_t size) {
  if (!block) return Alloc(size);
  if (size == 0) {
    Free(block);
    return nullptr;
  }
  Header* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
  size_t need = BlockSizeFor(size);
  if (need == 0) return nullptr;
  // A block never shrinks here; a smaller request keeps its full size.
  if (SizeOf(h) >= need) return block;
  // Grow in place into a free neighbour or the untouched region.
  size_t end = OffsetOf(h) + SizeOf(h);
  if (end < mTop && !InUse(Next(h)) && SizeOf(h) + SizeOf(Next(h)) >= need) {
    SetSize(h, SizeOf(h) + SizeOf(Next(h)), true);
    Split(h, need);
    return block;
  }
  if (end == mTop && mSize - OffsetOf(h) >= need) {
    mTop = OffsetOf(h) + need;
    SetSize(h, need, true);
    return block;
  }
  void* moved = Alloc(size);
  // On failure the old block stays valid and still belongs to the caller.
  if (!moved) return nullptr;
  std::memcpy(moved, block, SizeOf(h) - kHeader);
  Free(block);
  return moved;
}

void KvBlockArena::Consolidate() {
  for (size_t at = 0; at < mTop;) {
    Header* h = At(at);
    if (!InUse(h)) {
      while (OffsetOf(h) + SizeOf(h) < mTop && !InUse(Next(h))) SetSize(h, SizeOf(h) + SizeOf(Next(h)), false);
      if (OffsetOf(h) + SizeOf(h) == mTop) {
        mTop = OffsetOf(h);
        mLastSize = h->prevSize;
        break;
      }
    }
    at += SizeOf(h);
  }
}

// Both byte counts include headers, and freeBytes leaves out the region beyond mTop. The largest
// free size does consider that region, less one header.
KvBlockArenaInfo KvBlockArena::Info() const {
  KvBlockArenaInfo info{0, 0, 0};
  size_t largestBlock = mSize - mTop;
  for (size_t at = 0; at < mTop;) {
    const Header* h = At(at);
    if (InUse(h)) {
      info.usedBytes += SizeOf(h);
    } else {
      info.freeBytes += SizeOf(h);
      if (SizeOf(h) > largestBlock) largestBlock = SizeOf(h);
    }
    at += SizeOf(h);
  }
  info.largestFree = largestBlock >= kMinBlock ? largestBlock - kHeader : 0;
  return info;
}

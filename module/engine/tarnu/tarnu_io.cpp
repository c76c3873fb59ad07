/*
 * Routes the reader's memory through two replaceable function pointers and refills the read
 * cursor's buffer from its byte source. Single-byte reads and small exact reads take bytes from
 * that buffer and call Fill when the position lies outside it. The position alone decides this, so
 * moving it needs no buffer reset.
 */
#include "tarnu_io.h"

#include <cstdlib>
#include <cstring>

namespace {
void* (*g_allocate)(size_t) = std::malloc;
void (*g_release)(void*) = std::free;
}  // namespace

void (*g_tarnuShowOutOfMemory)() = nullptr;

void* tarnuMalloc(size_t size) { return g_allocate(size); }
void tarnuFree(void* block) {
  if (block != nullptr) g_release(block);
}
void* tarnuCalloc(size_t count, size_t size) {
  // Without this test a wrapped product would yield a block smaller than the caller asked for.
  if (size != 0 && count > size_t(-1) / size) return nullptr;
  void* block = g_allocate(count * size);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}
// Must run before any allocation, since tarnuFree hands older blocks to the new release function.
void tarnuSetAllocator(void* (*allocate)(size_t), void (*release)(void*)) {
  g_allocate = allocate;
  g_release = release;
}

bool tarnuReadCursor::Fill() {
  if (mSource == nullptr || mPosition >= mKnownEnd) return false;
  s64 got = mSource->ReadAt(mPosition, mBuffer, sizeof(mBuffer));
  mBufferStart = mPosition;
  if (got < 0) {
    mFailed = true;
    got = 0;
  }
  mBufferLength = u32(got);
  // Later fills at or past this position skip the source.
  if (got == 0) mKnownEnd = mPosition;
  return got > 0;
}

u8 tarnuReadCursor::NextByteSlow() {
  if (!Fill()) {
    ++mPosition;
    return 0xFF;
  }
  ++mPosition;
  return mBuffer[0];
}

bool tarnuReadCursor::GetChar(u8* value) {
  // A position before mBufferStart wraps to a huge offset, so it refills too.
  u64 offset = mPosition - mBufferStart;
  if (offset >= mBufferLength && !Fill()) return false;
  offset = mPosition - mBufferStart;
  *value = mBuffer[offset];
  ++mPosition;
  return true;
}

bool tarnuReadCursor::ReadExact(void* buffer, u32 size) {
  u8* out = static_cast<u8*>(buffer);
  while (size > 0) {
    u64 offset = mPosition - mBufferStart;
    if (offset >= mBufferLength) {
      // Large reads go straight to the source.
      if (size >= sizeof(mBuffer) && mSource != nullptr) {
        s64 got = mSource->ReadAt(mPosition, out, size);
        if (got < 0) mFailed = true;
        if (got <= 0) return false;
        mPosition += u64(got);
        out += got;
        size -= u32(got);
        continue;
      }
      if (!Fill()) return false;
      offset = 0;
    }
    u32 take = u32(mBufferLength - offset);
    if (take > size) take = size;
    std::memcpy(out, mBuffer + offset, take);
    mPosition += take;
    out += take;
    size -= take;
  }
  return true;
}

/*
 * Moves typed arrays between memory and the single stream g_stream, whose read flag, set on
 * opening, picks the direction. The typed functions turn a bit width into bytes per element, then
 * use FastPath for packed full-width arrays and Transfer for other layouts; both end in ReadItems
 * or WriteItems, which touch the file and latch the failure flag. When reading,
 * KvSerialiseFileHeader has to run before the data, since the version it stores decides how many
 * file bytes some elements take.
 */
#include "engine/util/kv_serialise.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/util/kv_crt_link.h"
#include "engine/util/kv_managed.h"

namespace {

KvSerialiseStream g_stream = {};
// The pending hash lives outside the stream record, so saving and restoring that record leaves it
// alone. The separate flag lets 0 be handed over as a hash.
bool g_pendingSet = false;
u32 g_pendingHash = 0;

constexpr u32 kOldWidthVersion = 0x030700;
constexpr u32 kHeaderExtraVersion = 0x030102;

void ReportShort() {
  if (g_stream.failed) return;
  g_stream.failed = true;
  KvErrorShow("File %s ends before the data serialised from it", g_stream.name);
  KvDebugBreakIfAttached();
}

void ReportShortWrite() {
  if (g_stream.failed) return;
  g_stream.failed = true;
  KvErrorShow("Cannot write all data serialised to %s", g_stream.name);
  KvDebugBreakIfAttached();
}

// One runtime read; false (and the stream marked failed) when it came up short.
bool ReadItems(void* to, size_t size, size_t count) {
  // With no file or no elements this answers false without marking the stream failed, so false
  // alone does not mean a short read.
  if (!g_stream.file || count == 0) return false;
  size_t got = vktFileRead(to, size, count, g_stream.file);
  if (got != count) {
    ReportShort();
    return false;
  }
  return true;
}

void WriteItems(const void* from, size_t size, size_t count) {
  if (!g_stream.file || count == 0) return;
  if (vktFileWrite(from, size, count, g_stream.file) != count) ReportShortWrite();
}

// Moves `count` elements `stride` bytes apart, n memory bytes each, m file
// bytes each (m > n only when reading files of the old width rule).
void Transfer(void* data, u32 count, u32 n, u32 m, u32 stride) {
  u8* p = static_cast<u8*>(data);
  if (n == 0 || count == 0) return;
  if (!g_stream.read) {
    if (n == stride) {
      WriteItems(p, n, count);
    } else {
      for (u32 i = 0; i < count; ++i, p += stride) WriteItems(p, n, 1);
    }
    return;
  }
  if (m == n) {
    if (n == stride) {
      ReadItems(p, n, count);
    } else {
      for (u32 i = 0; i < count; ++i, p += stride)
        if (!ReadItems(p, n, 1)) break;
    }
    return;
  }
  // The m file bytes land in scratch and only the first n are kept, so the extra byte cannot spill
  // into the data next to the element.
  u8 scratch[8];
  for (u32 i = 0; i < count; ++i, p += stride) {
    if (!ReadItems(scratch, m, 1)) break;
    std::memcpy(p, scratch, n);
  }
}

// Whole array in one call of the element size.
void FastPath(void* data, u32 count, u32 elementSize) {
  if (g_stream.read)
    ReadItems(data, elementSize, count);
  else
    WriteItems(data, elementSize, count);
}

// Version 0, the state before any header, is read with the current widths.
bool OldWidthRule() { return g_stream.read && g_stream.version != 0 && g_stream.version < kOldWidthVersion; }

// Narrow reads fill only the low bytes, so the rest must be zero beforehand: a 20-bit u32 takes 3
// file bytes and its top byte stays 0.
template <typename T>
void ClearElements(T* data, u32 count, u32 stride) {
  if (!g_stream.read) return;
  u8* p = reinterpret_cast<u8*>(data);
  for (u32 i = 0; i < count; ++i, p += stride) std::memset(p, 0, sizeof(T));
}

// Here bits excludes the sign, which sits at bit index `bits`. With 11 bits in an s32 the shift is
// 31 - 11 = 20: 0x0000FFFF becomes 0xFFF00000 and comes back down as -1. Stale upper bytes are
// shifted out too, so signed reads need no clearing first.
template <typename T>
void SignExtend(T* data, u32 count, u32 stride, u32 bits) {
  constexpr u32 top = sizeof(T) * 8 - 1;
  if (!g_stream.read || bits >= top) return;
  using U = std::make_unsigned_t<T>;
  u32 shift = top - bits;
  u8* p = reinterpret_cast<u8*>(data);
  for (u32 i = 0; i < count; ++i, p += stride) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    value = static_cast<T>(static_cast<T>(static_cast<U>(value) << shift) >> shift);
    std::memcpy(p, &value, sizeof(T));
  }
}

u32 Min(u32 a, u32 b) { return a < b ? a : b; }

}  // namespace

KvSerialiseStream& KvSerialiseGet() { return g_stream; }

bool KvFilePathResolve(const char* path, const char* mode, char* out, size_t outSize) {
  if (!path || !mode) return false;
  bool reading = std::strchr(mode, 'r') || std::strchr(mode, 'R');
  // Existence matters only for reading; a write may create the file.
  if (reading && !vktFileCheckExists(path)) return false;
  std::snprintf(out, outSize, "%s", path);
  return true;
}

bool KvFileCheckExists(const char* path) {
  char resolved[256];
  return KvFilePathResolve(path, "rb", resolved, sizeof resolved);
}

vktFile* KvFileOpen(const char* path, const char* mode) {
  char resolved[256];
  if (!KvFilePathResolve(path, mode, resolved, sizeof resolved)) return nullptr;
  return vktFileOpen(resolved, mode);
}

// The record is overwritten without closing a file it still holds, so close that file or save the
// record first.
void KvSerialiseOpen(const char* name, s32 mode) {
  bool reading = mode == 1;
  g_stream.file = KvFileOpen(name, reading ? "rb" : "wb");
  g_stream.read = reading ? 1 : 0;
  g_stream.failed = false;
  std::snprintf(g_stream.name, sizeof g_stream.name, "%s", name ? name : "");
  if (!g_stream.file) {
    char caption[256];
    const char* hint =
        vktConfigGetString("vkt", "SysAppCaption", caption) == 0 ? "Did you include this file in your pkb's \"assets\" block?" : "";
    KvErrorShow("Cannot open file %s for serialising (%s). %s", g_stream.name, reading ? "read" : "write", hint);
    KvDebugBreakIfAttached();
  }
}

s32 KvSerialiseClose() {
  s32 result = vktFileClose(g_stream.file);
  g_stream.file = nullptr;
  return result;
}

bool KvSerialiseFileHeader() {
  u8 header[4] = {'=', 3, 7, 0};
  // Cleared so that reading without an open file yields version 0 instead of the current one.
  if (g_stream.read) std::memset(header, 0, sizeof header);
  bool failedBefore = g_stream.failed;
  KvSerialiseUInt8(header, 4, 8, 1);
  if (g_stream.read && g_stream.failed && !failedBefore) return true;  // nothing read: the version stays
  // The written header gives 3 << 16 | 7 << 8 | 0 = 0x030700, which is past kHeaderExtraVersion,
  // so two more bytes follow it.
  g_stream.version = (u32(header[1]) << 16) | (u32(header[2]) << 8) | header[3];
  if (g_stream.version >= kHeaderExtraVersion) KvSerialiseUInt16(&g_stream.headerExtra, 1, 16, 2);
  return true;
}

void KvSerialiseChar(char* data, u32 count, u32 bits, u32 stride) {
  if (bits == 8 && stride == 1) return FastPath(data, count, 1);
  u32 n = (bits + 7) / 8;
  // The two rules differ only when bits is a multiple of 8: 8 bits take (8 + 8) / 8 = 2 old file
  // bytes instead of 1. Packed 8-bit arrays left through the fast path and take one byte in files
  // of either rule.
  Transfer(data, count, n, OldWidthRule() ? (bits + 8) / 8 : n, stride);
}

void KvSerialiseBool(bool* data, u32 count, u32, u32 stride) {
  u8* p = reinterpret_cast<u8*>(data);
  for (u32 i = 0; i < count; ++i, p += stride) {
    u8 byte = 0;
    if (g_stream.read) {
      // The byte goes through a u8 because a bool may only hold 0 or 1; any nonzero file byte
      // reads as true.
      if (!ReadItems(&byte, 1, 1)) break;
      *reinterpret_cast<bool*>(p) = byte != 0;
    } else {
      byte = *reinterpret_cast<bool*>(p) ? 1 : 0;
      WriteItems(&byte, 1, 1);
    }
  }
}

void KvSerialiseUInt8(u8* data, u32 count, u32 bits, u32 stride) {
  if (bits == 8 && stride == 1) return FastPath(data, count, 1);
  Transfer(data, count, 1, 1, stride);
}

void KvSerialiseInt8(s8* data, u32 count, u32 bits, u32 stride) {
  if (bits == 7 && stride == 1) return FastPath(data, count, 1);
  Transfer(data, count, 1, 1, stride);
}

void KvSerialiseUInt16(u16* data, u32 count, u32 bits, u32 stride) {
  ClearElements(data, count, stride);
  if (bits == 16 && stride == 2) return FastPath(data, count, 2);
  u32 n = Min((bits + 7) / 8, 2);
  Transfer(data, count, n, n, stride);
}

void KvSerialiseInt16(s16* data, u32 count, u32 bits, u32 stride) {
  if (bits == 15 && stride == 2) return FastPath(data, count, 2);
  // Adding 8 leaves room for the sign: 7 bits fit 1 byte, 8 bits need 2. Min caps the result at
  // the element size.
  u32 n = Min((bits + 8) / 8, 2);
  Transfer(data, count, n, n, stride);
  SignExtend(data, count, stride, bits);
}

void KvSerialiseUInt32(u32* data, u32 count, u32 bits, u32 stride) {
  ClearElements(data, count, stride);
  if (bits == 32 && stride == 4) return FastPath(data, count, 4);
  u32 n = Min((bits + 7) / 8, 4);
  Transfer(data, count, n, n, stride);
}

void KvSerialiseInt32(s32* data, u32 count, u32 bits, u32 stride) {
  if (bits == 31 && stride == 4) return FastPath(data, count, 4);
  u32 n = Min((bits + 8) / 8, 4);
  Transfer(data, count, n, n, stride);
  SignExtend(data, count, stride, bits);
}

void KvSerialiseFloat(float* data, u32 count, u32 bits, u32 stride) {
  if (bits == 32 && stride == 4) return FastPath(data, count, 4);
  u32 n = (bits + 7) / 8;
  // A 32-bit float in a wider stride takes (32 + 8) / 8 = 5 bytes in an old file and 4 in a
  // current one.
  Transfer(data, count, n, OldWidthRule() ? (bits + 8) / 8 : n, stride);
}

void KvSerialiseManagedPtr(CKvManaged** slot) {
  u32 hash = 0;
  if (!g_stream.read) {
    hash = *slot ? (*slot)->NameHash() : 0;
    KvSerialiseUInt32(&hash, 1, 32, 4);
    return;
  }
  KvSerialiseUInt32(&hash, 1, 32, 4);
  *slot = reinterpret_cast<CKvManaged*>(static_cast<uintptr_t>(hash));
}

bool KvSerialiseFailed() { return g_stream.failed; }

u64 KvSerialiseBytesLeft() {
  if (!g_stream.file) return 0;
  s64 size = vktFileGetSize(g_stream.file);
  s64 at = vktFileTell(g_stream.file);
  // A failed tell or a position past the end gives 0, where a plain subtraction would wrap to a
  // huge count.
  return size > at && at >= 0 ? static_cast<u64>(size - at) : 0;
}

bool KvSerialiseCountFits(u32 count, u32 bytesEach) {
  u64 left = KvSerialiseBytesLeft();
  // The product is 64-bit because 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
  // seem to fit. Without a file nothing is left, so a nonzero count of nonempty elements fails.
  if (static_cast<u64>(count) * bytesEach <= left) return true;
  if (!g_stream.failed) {
    g_stream.failed = true;
    KvErrorShow("File %s holds a count of %u that its remaining %llu bytes cannot hold", g_stream.name, count,
                static_cast<unsigned long long>(left));
    KvDebugBreakIfAttached();
  }
  return false;
}

void KvSerialisePendingHashSet(u32 hash) {
  g_pendingSet = true;
  g_pendingHash = hash;
}

bool KvSerialisePendingHashTake(u32* out) {
  if (!g_pendingSet) return false;
  // Clearing the flag makes one set serve one take; when nothing is pending, out keeps its value.
  g_pendingSet = false;
  *out = g_pendingHash;
  return true;
}

// The engine's serialisation stream: one module-wide stream whose mode decides
// the direction, so each object has a single Serialise that both writes and
// reads. Values are little-endian, unpadded, in call order; each typed array
// stores only its significant bits rounded up to whole bytes.
#pragma once

#include "kvcrt/api/kv_api.h"

class CKvManaged;

constexpr u32 kKvSerialiseVersion = 0x030700;

// The stream record; saved and restored whole around a nested load.
struct KvSerialiseStream {
  u8 read;
  vktFile* file;
  char name[160];
  u32 version;      // of the last header serialised; sticky across opens
  u16 headerExtra;  // follows the header from 3.1.2 on
  bool failed;      // a transfer came up short since the open
};

// File helpers.
bool KvFilePathResolve(const char* path, const char* mode, char* out, size_t outSize);
bool KvFileCheckExists(const char* path);
vktFile* KvFileOpen(const char* path, const char* mode);

// mode 1 reads ("rb"), anything else writes ("wb"). The stream is set up even
// when the file could not be opened: it then moves no bytes.
void KvSerialiseOpen(const char* name, s32 mode);
s32 KvSerialiseClose();
bool KvSerialiseFileHeader();

void KvSerialiseChar(char* data, u32 count, u32 bits, u32 stride);
void KvSerialiseBool(bool* data, u32 count, u32 bits, u32 stride);
void KvSerialiseUInt8(u8* data, u32 count, u32 bits, u32 stride);
void KvSerialiseInt8(s8* data, u32 count, u32 bits, u32 stride);
void KvSerialiseUInt16(u16* data, u32 count, u32 bits, u32 stride);
void KvSerialiseInt16(s16* data, u32 count, u32 bits, u32 stride);
void KvSerialiseUInt32(u32* data, u32 count, u32 bits, u32 stride);
void KvSerialiseInt32(s32* data, u32 count, u32 bits, u32 stride);
void KvSerialiseFloat(float* data, u32 count, u32 bits, u32 stride);
// Writing stores the object's name hash (0 for none); reading stores the hash,
// zero-extended, in the slot itself until the owner's Resolve replaces it.
void KvSerialiseManagedPtr(CKvManaged** slot);
// The hash a managed-pointer slot holds between reading and resolving.
inline u32 KvManagedPtrHash(CKvManaged* const* slot) {
  return static_cast<u32>(reinterpret_cast<uintptr_t>(*slot));
}

KvSerialiseStream& KvSerialiseGet();
inline bool KvSerialiseIsReading() { return KvSerialiseGet().read != 0; }
inline u32 KvSerialiseVersionGet() { return KvSerialiseGet().version; }

// Whether a transfer came up short since the open. The first short read or
// write is reported; elements not read keep what the array held (0 for the
// unsigned widths, which clear their elements first).
bool KvSerialiseFailed();
// Bytes between the file position and the end of the file (0 without a file).
u64 KvSerialiseBytesLeft();
// Whether `count` elements of at least `bytesEach` file bytes fit in what is
// left of the file; a count that does not is reported and the stream fails.
bool KvSerialiseCountFits(u32 count, u32 bytesEach);

// The pending name hash that the next CKvManaged::Serialise on a reading
// stream takes instead of reading one.
void KvSerialisePendingHashSet(u32 hash);
bool KvSerialisePendingHashTake(u32* out);

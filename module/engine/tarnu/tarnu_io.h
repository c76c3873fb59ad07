// The seams through which the archive reader reaches the outside world. The
// reader itself opens no file and starts no decompression: whoever mounts an
// archive hands it a file opener (the module routes it to the runtime's file
// calls) and, for runtime-decompressed blocks, a decompressor.
#pragma once

#include <cstddef>

#include <vkt/vkt_types.h>

// Where the reader's memory comes from: the C heap until the module hands it
// its own allocator (before the first archive is mounted).
void* tarnuMalloc(size_t size);
void* tarnuCalloc(size_t count, size_t size);  // null when count * size overflows
void tarnuFree(void* block);
void tarnuSetAllocator(void* (*allocate)(size_t), void (*release)(void*));
// Called when loading stored models runs out of memory; shows nothing until the
// module installs its error display.
extern void (*g_tarnuShowOutOfMemory)();

// Result codes shared by mounting, codecs and stream reads.
enum : s32 {
  kTarnuOk = 0,
  kTarnuOutOfMemory = 1,
  kTarnuReadFailed = 2,       // cannot open or read, file missing or short, invalid coded data
  kTarnuBadFormat = 3,        // bad or unsupported format or parameters
  kTarnuModelInconsistent = 5,  // model data inconsistent, no slot for the current dictionary
  kTarnuTooManyArchives = 5,
};

// A readable file: positioned reads only, so several decoders can share one
// file without fighting over a file position.
class tarnuByteSource {
 public:
  virtual ~tarnuByteSource() = default;
  // Reads up to size bytes at offset. Returns the bytes read (0 at or past the
  // end) or -1 on a read error.
  virtual s64 ReadAt(u64 offset, void* buffer, u32 size) = 0;
};

// Opens files for the reader: the archive file itself and its part files.
// Paths use backslashes as folder separators.
class tarnuFileOpener {
 public:
  virtual ~tarnuFileOpener() = default;
  virtual tarnuByteSource* Open(const char* path) = 0;  // null when the file cannot be opened
  virtual void Close(tarnuByteSource* source) = 0;
};

// One streaming decompression at a time (the runtime's decompression handle).
// The input callback hands the compressed bytes of the block on demand.
class tarnuDecompressor {
 public:
  using InputFn = s32 (*)(void* context, void* buffer, s32 size);  // bytes given, 0 at end, <0 error
  virtual ~tarnuDecompressor() = default;
  virtual bool Begin(InputFn input, void* context) = 0;  // false: no handle
  virtual s32 Read(void* buffer, s32 size) = 0;          // bytes produced, <0 on failure
  virtual void End() = 0;
  // The codec instance whose block the decompressor currently decodes; a codec
  // that finds another owner here has lost its block.
  const void* owner = nullptr;
};

// Sequential byte reader over a source with its own position. Reading past the
// end of the source yields 0xFF bytes (what the range decoder expects); the
// exact readers report the short read instead.
class tarnuReadCursor {
 public:
  void Attach(tarnuByteSource* source, u64 position) {
    if (source != mSource) {
      mBufferStart = 0;
      mBufferLength = 0;
      mKnownEnd = ~u64(0);
    }
    mSource = source;
    mPosition = position;
    mFailed = false;
  }
  u64 Position() const { return mPosition; }
  void MoveTo(u64 position) { mPosition = position; }
  bool Failed() const { return mFailed; }
  tarnuByteSource* Source() const { return mSource; }

  u8 NextByte() {
    u64 offset = mPosition - mBufferStart;
    if (offset < mBufferLength) {
      ++mPosition;
      return mBuffer[offset];
    }
    return NextByteSlow();
  }
  // Reads exactly size bytes; false on a short read or read error.
  bool ReadExact(void* buffer, u32 size);
  // Reads one byte; false at the end of the source.
  bool GetChar(u8* value);

 private:
  u8 NextByteSlow();
  bool Fill();

  tarnuByteSource* mSource = nullptr;
  u64 mPosition = 0;
  u64 mBufferStart = 0;
  u32 mBufferLength = 0;
  u64 mKnownEnd = ~u64(0);
  bool mFailed = false;
  u8 mBuffer[16384];
};

// A decompression handle and the pieces shared by its decoders.
#pragma once

#include <lzma.h>
#include <zlib.h>

#include "core/compression/compression.h"

constexpr s32 kDecompHandleCount = 4;
constexpr s32 kZlibInputSize = 2048;
constexpr s32 kLzmaInputSize = 524288;
constexpr s32 kDecompHeaderSize = 13;

struct DecompStream {
  bool inUse;
  s32 algorithm;  // 1-4, the kind in use
  s32 lastError;  // 0 none; a failed stream fails every later read
  char lastErrorText[128];
  vktDecompReadFn read;
  void* userData;
  bool directCall;  // the read function is called directly, not as application code
  bool inputEnded;  // a read of input came back short
  bool streamEnded;  // the data's own end was reached (the only successful end of a one-call)
  u64 totalOut;

  // The first input bytes, read for detection and handed on first.
  u8 header[kDecompHeaderSize];
  s32 headerOffset;
  s32 headerPending;

  // zlib and gzip.
  z_stream zlib;
  bool zlibStarted;
  u8* zlibInput;  // kZlibInputSize bytes, OS heap
  bool gzipHeaderPending;
  u32 gzipCrc;  // running CRC-32 of the output, checked against the member's trailer

  // LZMA.
  lzma_stream lzma;
  lzma_allocator lzmaAllocator;
  bool lzmaStarted;
  bool lzmaFromAppHeap;  // the decoder's memory came from the user memory manager
  u8* lzmaInput;  // kLzmaInputSize bytes
  s32 lzmaInputPos, lzmaInputFill;
};

// Hands on pending header bytes, then calls the read function; marks the input
// ended when it delivers fewer bytes than asked. Never calls it again after that.
s32 DecompReadInput(DecompStream* stream, void* buffer, s32 size);

// The one-call form's input is all in memory: hands what is left of it to a
// decoder that reads it in place, instead of copying it through the input
// buffer piece by piece. True with the bytes (the input has then ended);
// false for other read functions and while detection bytes are still pending.
bool DecompBorrowInput(DecompStream* stream, const u8** data, u32* size);

// Records a stream failure in the caller's error store and in the handle.
void DecompFail(DecompStream* stream, s32 code, const char* text);

// Memory the module hands to decoders: from the user memory manager while an
// application runs, else from the OS heap.
bool DecompAppRunning();
void* DecompUserAlloc(size_t size);
void* DecompUserRealloc(void* block, size_t size);
void DecompUserFree(void* block);

// Decoders. Open returns false after recording the error; Read returns 0/1 as the API.
bool ZlibOpen(DecompStream* stream);
s32 ZlibRead(DecompStream* stream, u8* buffer, s32* length);
void ZlibClose(DecompStream* stream);
bool LzmaOpen(DecompStream* stream);
s32 LzmaRead(DecompStream* stream, u8* buffer, s32* length);
void LzmaClose(DecompStream* stream, bool appRunning);

extern const char kDecompTextCorrupt[];
extern const char kDecompTextInputEnded[];

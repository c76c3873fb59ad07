// Handles, detection, stored data and the one-call form of the compression module.
#include "core/compression/compression.h"

#include "vkt/vkt_api.h"

#include <algorithm>
#include <cstring>

#include "core/compression/decomp_stream.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"

// Decompresses data through a fixed table of streams, either piecemeal from a read function or in
// one call over a block. Opening a stream claims a slot, detects the format from the first bytes
// and starts the matching decoder; reads are then dispatched on the detected format. Input goes
// through DecompReadInput, which replays the bytes used for detection before asking the reader for
// more, except where a decoder borrows the rest of a block. The one-call form drives the same
// open, read and final functions with BlockRead as its reader. Installed hooks decide how readers
// are called and which heap serves allocations.
const char kDecompTextCorrupt[] = "incorrect data format or corrupt data";
const char kDecompTextInputEnded[] = "Input stream ended before all output data could be produced";

namespace {

struct CompressionState {
  DecompStream streams[kDecompHandleCount];
  s32 nextHandle;  // round-robin start of the search for a free handle
  // The block the one-call form reads from: one at a time for the whole runtime.
  const u8* blockData;
  // Bytes of blockData not yet handed out; BlockRead and DecompBorrowInput move both fields
  // together.
  u32 blockLeft;
};

CompressionState g_state;
// By default: the memory module's entries, which call the thread's user memory manager.
const CompressionRuntimeHooks kDefaultHooks{AppIsRunning, nullptr, vktMalloc, vktRealloc, vktFree};
const CompressionRuntimeHooks* g_hooks = &kDefaultHooks;

// The text is passed as an argument, not as the format, so a percent sign in it is printed as it
// stands. A null text also makes the format null.
void Report(s32 code, s32 severity, const char* text) {
  ErrorReport(VKT_MODULE_COMPRESSION, code, severity, text ? "%s" : nullptr, text);
}

// Handles count from 1 so that 0 can mean failure: handle 1 is streams[0]. A slot that is not in
// use gives null as well.
DecompStream* StreamFor(s32 handle) {
  if (handle < 1 || handle > kDecompHandleCount) return nullptr;
  DecompStream* stream = &g_state.streams[handle - 1];
  return stream->inUse ? stream : nullptr;
}

DecompStream* StreamForOrReport(s32 handle) {
  DecompStream* stream = StreamFor(handle);
  if (!stream)
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_PARAM, 2, "Invalid vktDecompressionStruct descriptor %#x",
                handle);
  return stream;
}

void ReleaseStream(DecompStream* stream) {
  // Must come before the memset: the LZMA allocator reads its heap choice from this stream while
  // its blocks are freed.
  if (stream->algorithm == VKT_COMPRESSION_LZMA) LzmaClose(stream, DecompAppRunning());
  // Runs for all formats, so ZlibClose has to cope with a stream it did not open.
  ZlibClose(stream);
  std::memset(stream, 0, sizeof *stream);
}

// Reads the first bytes of the input and names the kind of data. The bytes stay in
// the header buffer and are handed on by the first reads.
s32 Detect(DecompStream* s) {
  // With nothing pending, the reads below go to the reader instead of replaying the header buffer
  // into itself.
  s->headerPending = 0;
  s->headerOffset = 0;
  s32 got = DecompReadInput(s, s->header, 2);
  s32 kind = VKT_COMPRESSION_STORED;
  const u8* h = s->header;
  if (got < 2) {
    kind = VKT_COMPRESSION_STORED;
  } else if (h[0] == 0x1F && h[1] == 0x8B) {
    kind = VKT_COMPRESSION_GZIP;
  } else if ((h[0] & 0x0F) == 8 && (h[0] >> 4) <= 7 && ((h[0] << 8) | h[1]) % 31 == 0 && !(h[1] & 0x20)) {
    // Compression method 8, a window code of at most 7, a 16-bit value divisible by 31 and no
    // preset dictionary. The common pair 0x78 0x9C passes: 0x789C is 30876 = 31 * 996.
    kind = VKT_COMPRESSION_ZLIB;
  } else {
    s32 more = DecompReadInput(s, s->header + 2, kDecompHeaderSize - 2);
    got += more;
    if (more == kDecompHeaderSize - 2) {
      // This format has no signature, so the header fields are tested for plausibility, and data
      // that fails counts as stored. The dictionary size is little-endian: bytes 5D 00 00 80 00
      // give 0x800000, below the limit of 0x900000.
      u32 dictionary = h[1] | (h[2] << 8) | (h[3] << 16) | (u32(h[4]) << 24);
      bool sizeHighZero = !h[9] && !h[10] && !h[11] && !h[12];
      // Eight 0xFF bytes say the size is unknown and the data ends with its end
      // marker, as the common command-line tools write the format.
      bool sizeUnknown = std::all_of(h + 5, h + 13, [](u8 b) { return b == 0xFF; });
      if ((sizeHighZero || sizeUnknown) && h[0] <= 225 && dictionary <= 0x900000) kind = VKT_COMPRESSION_LZMA;
    }
  }
  // Set last, once the reads into the buffer are done. Short input keeps its bytes too: a
  // five-byte input leaves five pending.
  s->headerPending = got;
  return kind;
}

s32 StoredRead(DecompStream* s, u8* buffer, s32* length) {
  if (s->inputEnded && s->headerPending == 0) {
    Report(VKT_COMPRESSION_ERR_INSUFF, 1, nullptr);
    return 1;
  }
  s32 got = DecompReadInput(s, buffer, *length);
  s->totalOut += static_cast<u32>(got);
  // Stored data ends where its input ends.
  if (s->inputEnded && s->headerPending == 0) s->streamEnded = true;
  *length = got;
  // Reached when the input ended exactly where the previous read did. A 20-byte stream read in
  // tens fills two reads without a short count, and the third gets nothing and fails.
  if (got == 0) {
    Report(VKT_COMPRESSION_ERR_INSUFF, 1, nullptr);
    return 1;
  }
  return 0;
}

// Stored data in the one-call form ends with its block; asking the reader once
// more would only record a spurious input-ended error.
bool StoredBlockDone(const DecompStream* s) {
  // The pending test matters because detection drains the block early: after opening a five-byte
  // block, blockLeft is 0 while all five bytes still wait in the header buffer.
  return s->algorithm == VKT_COMPRESSION_STORED && g_state.blockLeft == 0 && s->headerPending == 0;
}

// A count below the request at the end of the block is what makes DecompReadInput mark the input
// as ended.
s32 BlockRead(vktDecompReadRequest* request, void*) {
  u32 want = request->size > 0 ? static_cast<u32>(request->size) : 0;
  u32 n = want < g_state.blockLeft ? want : g_state.blockLeft;
  if (n) std::memcpy(request->buffer, g_state.blockData, n);
  g_state.blockData += n;
  g_state.blockLeft -= n;
  return static_cast<s32>(n);
}

// Grows the one-call output buffer by half, at least by a useful step, so that
// a buffer starting at one byte still makes room.
bool GrowOutput(u8** buffer, size_t* size) {
  // A size of 1 grows to 257, and 1000 grows to 1500. The cap keeps sizes within s32, and a buffer
  // already at the cap cannot grow. On failure the caller still owns the old block.
  size_t step = *size / 2;
  if (step < 256) step = 256;
  size_t grown = *size + step;
  if (grown > 0x7FFFFFFFu) grown = 0x7FFFFFFFu;
  if (grown <= *size) return false;
  void* p = DecompUserRealloc(*buffer, grown);
  if (!p) return false;
  *buffer = static_cast<u8*>(p);
  *size = grown;
  return true;
}

}  // namespace

// ---- services for the decoders ----

bool DecompAppRunning() { return g_hooks && g_hooks->appRunning && g_hooks->appRunning(); }

// The heap is chosen anew at each call, so a block must be released in the same application state
// in which it was taken. The LZMA code remembers its choice for that reason.
void* DecompUserAlloc(size_t size) {
  if (DecompAppRunning() && g_hooks->userMalloc) return g_hooks->userMalloc(size);
  return vktMallocOS(size);
}

void* DecompUserRealloc(void* block, size_t size) {
  if (DecompAppRunning() && g_hooks->userRealloc) return g_hooks->userRealloc(block, size);
  return vktReallocOS(block, size);
}

void DecompUserFree(void* block) {
  if (!block) return;
  if (DecompAppRunning() && g_hooks->userFree) return g_hooks->userFree(block);
  vktFreeOS(block);
}

s32 DecompReadInput(DecompStream* s, void* buffer, s32 size) {
  u8* out = static_cast<u8*>(buffer);
  s32 done = 0;
  if (s->headerPending > 0 && size > 0) {
    s32 n = s->headerPending < size ? s->headerPending : size;
    std::memcpy(out, s->header + s->headerOffset, static_cast<size_t>(n));
    s->headerOffset += n;
    s->headerPending -= n;
    done = n;
  }
  // Once the input has ended, the reader is not called again.
  if (done == size || s->inputEnded) return done;
  vktDecompReadRequest pair{out + done, size - done};
  s32 got;
  if (!s->directCall && g_hooks && g_hooks->invokeRead)
    got = g_hooks->invokeRead(s->read, &pair, s->userData);
  else
    got = s->read(&pair, s->userData);
  // A count outside 0..asked is the reader's fault; never trust it past the buffer.
  if (got < 0) got = 0;
  if (got > size - done) got = size - done;
  // One short count is final, so a reader must fill the request while it has data. With 13 bytes
  // pending and 100 wanted it is asked for 87; if it returns 50, the caller gets 63 and the input
  // is over.
  if (got < size - done) s->inputEnded = true;
  return done + got;
}

bool DecompBorrowInput(DecompStream* s, const u8** data, u32* size) {
  // Works for the one-call form alone, after the header bytes are consumed. A refusal changes
  // nothing, so the caller can still use DecompReadInput.
  if (s->read != BlockRead || s->headerPending > 0 || s->inputEnded || g_state.blockLeft == 0) return false;
  *data = g_state.blockData;
  *size = g_state.blockLeft;
  // Lends the rest of the block without copying and counts it as consumed, so the borrower must
  // use all of it. The pointer leads into the caller's own input.
  g_state.blockData += g_state.blockLeft;
  g_state.blockLeft = 0;
  s->inputEnded = true;
  return true;
}

void DecompFail(DecompStream* s, s32 code, const char* text) {
  // The stored code makes the failure permanent: later reads on the handle repeat it until the
  // stream is released.
  s->lastError = code;
  vktStrLCpy(s->lastErrorText, text ? text : "", sizeof s->lastErrorText);
  Report(code, 1, text);
}

// ---- module ----

s32 CompressionInit() {
  std::memset(&g_state, 0, sizeof g_state);
  return 0;
}

void CompressionTerminate() {
  for (DecompStream& s : g_state.streams)
    if (s.inUse) ReleaseStream(&s);
  std::memset(&g_state, 0, sizeof g_state);
}

// Keeps the pointer, not a copy, so the installed structure must stay alive while it is in use.
void CompressionInstallRuntimeHooks(const CompressionRuntimeHooks* hooks) { g_hooks = hooks ? hooks : &kDefaultHooks; }

VKT_API s32 vktCompressionDecompInit(s32 algorithm, vktDecompReadFn read, void* userData) {
  if (algorithm < 0 || algorithm > VKT_COMPRESSION_LZMA || !read) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, nullptr);
    return 0;
  }
  s32 handle = 0;
  // Starts at nextHandle and wraps round. With nextHandle at 2 and slot 2 busy, slot 3 is taken
  // and handle 4 returned.
  for (s32 i = 0; i < kDecompHandleCount; ++i) {
    s32 slot = (g_state.nextHandle + i) % kDecompHandleCount;
    if (!g_state.streams[slot].inUse) {
      handle = slot + 1;
      break;
    }
  }
  // The start advances even when no slot was free, so a handle just released is not the next one
  // given out: open, close and open again yields 1, then 2.
  g_state.nextHandle = (g_state.nextHandle + 1) % kDecompHandleCount;
  if (!handle) {
    Report(VKT_COMPRESSION_ERR_TOO_MANY, 2, "Out of vktDecompressionHandle handles");
    return 0;
  }
  DecompStream* s = &g_state.streams[handle - 1];
  std::memset(s, 0, sizeof *s);
  // Claimed before detection, which calls the read function; an open made from inside that
  // function cannot take the same slot.
  s->inUse = true;
  s->read = read;
  s->userData = userData;
  ThreadRecord* record = ThreadRecordGet();
  // The one-call form's own reader is runtime code and is never called as application code.
  s->directCall = read == BlockRead || !DecompAppRunning() || (record && record->internalCalls > 0);

  s32 detected = Detect(s);
  // An explicit algorithm is a check on the detected one and does not override it.
  if (algorithm != VKT_COMPRESSION_DETECT && algorithm != detected) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_BAD_DATA, 1,
                "Wrong algorithm %d detected when decompression data (user specified %d)", detected, algorithm);
    // No decoder is open yet, so clearing the slot is enough to free it.
    std::memset(s, 0, sizeof *s);
    return 0;
  }
  // Set before the decoder opens, because ReleaseStream relies on it to clean up after a failed
  // LZMA open.
  s->algorithm = detected;
  bool ready = true;
  if (detected == VKT_COMPRESSION_LZMA) ready = LzmaOpen(s);
  else if (detected == VKT_COMPRESSION_ZLIB || detected == VKT_COMPRESSION_GZIP) ready = ZlibOpen(s);
  if (!ready) {
    ReleaseStream(s);
    return 0;
  }
  return handle;
}

VKT_API s32 vktCompressionDecompRead(s32 handle, void* buffer, s32* length) {
  DecompStream* s = StreamForOrReport(handle);
  if (!s) return 1;
  if (!buffer || !length) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, nullptr);
    return 1;
  }
  if (*length <= 0) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, "*lenOut is zero");
    return 1;
  }
  if (s->lastError) {
    Report(s->lastError, 1, s->lastErrorText[0] ? s->lastErrorText : nullptr);
    *length = 0;
    return 1;
  }
  u8* out = static_cast<u8*>(buffer);
  switch (s->algorithm) {
    case VKT_COMPRESSION_ZLIB:
    case VKT_COMPRESSION_GZIP:
      return ZlibRead(s, out, length);
    case VKT_COMPRESSION_LZMA:
      return LzmaRead(s, out, length);
    default:
      return StoredRead(s, out, length);
  }
}

VKT_API s32 vktCompressionDecompFinal(s32 handle) {
  DecompStream* s = StreamForOrReport(handle);
  if (!s) return 1;
  ReleaseStream(s);
  return 0;
}

VKT_API s32 vktCompressionDecomp(const void* input, s32 inputLength, void** output, s32* outputLength,
                                 s32 algorithm) {
  if (!input || !output) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, "Null ptr bufferIn or bufferOut");
    return 1;
  }
  if (algorithm < 0 || algorithm > VKT_COMPRESSION_LZMA) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, "Invalid compresion algorithm");
    return 1;
  }
  // A non-null *output is the caller's buffer, and its size must then come in through
  // outputLength.
  if (*output && (!outputLength || *outputLength <= 0)) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, "valid lenOut required");
    return 1;
  }
  if (inputLength <= 0) {
    Report(VKT_COMPRESSION_ERR_PARAM, 1, "zero input length supplied");
    return 1;
  }
  // The block must be in place before the stream opens, since detection already reads from it.
  g_state.blockData = static_cast<const u8*>(input);
  g_state.blockLeft = static_cast<u32>(inputLength);
  s32 handle = vktCompressionDecompInit(algorithm, BlockRead, nullptr);
  if (!handle) {
    g_state.blockData = nullptr;
    g_state.blockLeft = 0;
    *output = nullptr;
    if (outputLength) *outputLength = 0;
    return 1;
  }
  DecompStream* s = StreamFor(handle);

  bool ok = false;
  u8* buffer = nullptr;
  size_t produced = 0;
  if (*output) {
    buffer = static_cast<u8*>(*output);
    s32 got = *outputLength;
    ok = vktCompressionDecompRead(handle, buffer, &got) == 0;
    produced = got;
    if (ok && StoredBlockDone(s)) s->streamEnded = true;
    // A decoder can fill the buffer exactly before it has seen the end mark. Reading one more byte
    // settles it: zero bytes with the stream ended is an exact fit, and a real byte means the
    // buffer was too small.
    if (ok && !s->streamEnded) {
      // The data must end inside the caller's buffer; a byte more means it was too small.
      u8 probe;
      s32 one = 1;
      bool probeOk = vktCompressionDecompRead(handle, &probe, &one) == 0;
      if (!s->streamEnded || (probeOk && one != 0)) {
        // A failed probe has already reported its own error.
        if (probeOk)
          Report(VKT_COMPRESSION_ERR_INSUFF, 1, "Output buffer too small for the decompressed data");
        ok = false;
      }
    }
  } else {
    size_t size = static_cast<size_t>(inputLength);
    buffer = static_cast<u8*>(DecompUserAlloc(size));
    bool grown = buffer != nullptr;
    while (grown) {
      if (StoredBlockDone(s)) {
        s->streamEnded = true;
        ok = true;
        break;
      }
      // The buffer grows before the first read too, so 1000 input bytes start with room for 1500.
      // If they expand to 3000, the sizes run 1500, 2250, 3375, and the third read returns 750 of
      // 1125 and ends the loop.
      grown = GrowOutput(&buffer, &size);
      if (!grown) {
        Report(VKT_COMPRESSION_ERR_MEM, 1, nullptr);
        break;
      }
      s32 room = static_cast<s32>(size - produced);
      s32 got = room;
      if (vktCompressionDecompRead(handle, buffer + produced, &got) != 0) break;
      produced += static_cast<size_t>(got);
      // A short read means the stream has no more to give; it is a success only if the end of the
      // data was reached.
      if (got < room) {
        ok = s->streamEnded;
        break;
      }
    }
    if (!buffer) Report(VKT_COMPRESSION_ERR_MEM, 1, nullptr);
    // If shrinking fails, the larger block is returned as it is. An empty result skips this step
    // and keeps its block, so no reallocation to size zero is requested.
    if (ok && produced > 0) {
      if (void* shrunk = DecompUserRealloc(buffer, produced)) buffer = static_cast<u8*>(shrunk);
    }
  }
  vktCompressionDecompFinal(handle);
  g_state.blockData = nullptr;
  g_state.blockLeft = 0;

  if (!ok) {
    // *output still has its entry value here, which tells whose buffer this is: null means it was
    // allocated above and must be freed. Clearing it first would free the caller's own buffer.
    if (!*output) DecompUserFree(buffer);
    *output = nullptr;
    if (outputLength) *outputLength = 0;
    return 1;
  }
  *output = buffer;
  if (outputLength) *outputLength = static_cast<s32>(produced);
  return 0;
}

VKT_API s32 vktCompressionGetError() { return ErrorGet(VKT_MODULE_COMPRESSION); }
VKT_API const char* vktCompressionGetErrorString() { return ErrorGetString(VKT_MODULE_COMPRESSION); }

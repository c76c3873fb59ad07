// LZMA streams with the 13-byte header (properties, dictionary size, data size)
// through liblzma's decoder for that format.
#include <cstring>

#include "core/compression/decomp_stream.h"
#include "core/error/error_store.h"
#include "core/memory/os_memory.h"

namespace {

// opaque: the stream, so the allocator knows where its memory comes from.
void* LzmaAlloc(void* opaque, size_t items, size_t size) {
  auto* s = static_cast<DecompStream*>(opaque);
  if (size && items > SIZE_MAX / size) return nullptr;
  return s->lzmaFromAppHeap ? DecompUserAlloc(items * size) : vktMallocOS(items * size);
}

void LzmaFree(void* opaque, void* block) {
  auto* s = static_cast<DecompStream*>(opaque);
  if (s->lzmaFromAppHeap) DecompUserFree(block);
  else vktFreeOS(block);
}

// After the run the application's heap is gone as a whole; its blocks are not freed one by one.
void LzmaFreeNothing(void*, void*) {}

void FreeInput(DecompStream* s, void* block) {
  if (!block) return;
  if (s->lzmaFromAppHeap) DecompUserFree(block);
  else vktFreeOS(block);
}

}  // namespace

bool LzmaOpen(DecompStream* s) {
  s->lzmaFromAppHeap = DecompAppRunning();
  s->lzmaAllocator = lzma_allocator{LzmaAlloc, LzmaFree, s};
  s->lzma = LZMA_STREAM_INIT;
  s->lzma.allocator = &s->lzmaAllocator;
  if (s->headerPending < kDecompHeaderSize) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_BAD_DATA, 1, nullptr);
    return false;
  }
  if (lzma_alone_decoder(&s->lzma, UINT64_MAX) != LZMA_OK) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_BAD_DATA, 1, nullptr);
    return false;
  }
  s->lzmaStarted = true;
  // Hand the header to the decoder now so that the dictionary is allocated here
  // and an out-of-memory is reported by the init, with its size.
  s->lzma.next_in = s->header;
  s->lzma.avail_in = kDecompHeaderSize;
  // The header alone decodes to nothing, but the decoder wants room to make progress.
  u8 scratch;
  s->lzma.next_out = &scratch;
  s->lzma.avail_out = 1;
  lzma_ret rc = lzma_code(&s->lzma, LZMA_RUN);
  s->headerPending = 0;
  if (rc == LZMA_MEM_ERROR || rc == LZMA_MEMLIMIT_ERROR) {
    u32 dictionary = s->header[1] | (s->header[2] << 8) | (s->header[3] << 16) | (u32(s->header[4]) << 24);
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_MEM, 1,
                "Out of memory during lzma init, dictionary buf size = %d bytes", static_cast<s32>(dictionary));
    return false;
  }
  if ((rc != LZMA_OK && rc != LZMA_STREAM_END) || s->lzma.avail_in != 0 || s->lzma.avail_out != 1) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_BAD_DATA, 1, nullptr);
    return false;
  }
  // A header whose data size is 0 ends the stream already.
  if (rc == LZMA_STREAM_END) s->streamEnded = true;
  s->lzmaInput = static_cast<u8*>(s->lzmaFromAppHeap ? DecompUserAlloc(kLzmaInputSize) : vktMallocOS(kLzmaInputSize));
  if (!s->lzmaInput) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_MEM, 1, nullptr);
    return false;
  }
  s->lzmaInputPos = s->lzmaInputFill = 0;
  return true;
}

void LzmaClose(DecompStream* s, bool appRunning) {
  if (s->lzmaFromAppHeap && !appRunning) {
    s->lzmaAllocator.free = LzmaFreeNothing;
  } else {
    FreeInput(s, s->lzmaInput);
  }
  if (s->lzmaStarted) lzma_end(&s->lzma);
  s->lzmaStarted = false;
  s->lzmaInput = nullptr;
}

s32 LzmaRead(DecompStream* s, u8* buffer, s32* length) {
  if (s->streamEnded) {
    *length = 0;
    return 0;
  }
  const u32 room = static_cast<u32>(*length);
  s->lzma.next_out = buffer;
  s->lzma.avail_out = room;
  while (s->lzma.avail_out > 0) {
    if (s->lzmaInputPos == s->lzmaInputFill) {
      s32 got = s->inputEnded ? 0 : DecompReadInput(s, s->lzmaInput, kLzmaInputSize);
      s->lzmaInputPos = 0;
      s->lzmaInputFill = got;
      if (got == 0) {
        // The data's end mark (or its declared size) was not reached.
        *length = 0;
        DecompFail(s, VKT_COMPRESSION_ERR_INSUFF, kDecompTextInputEnded);
        return 1;
      }
    }
    s->lzma.next_in = s->lzmaInput + s->lzmaInputPos;
    s->lzma.avail_in = static_cast<size_t>(s->lzmaInputFill - s->lzmaInputPos);
    lzma_ret rc = lzma_code(&s->lzma, LZMA_RUN);
    s->lzmaInputPos = s->lzmaInputFill - static_cast<s32>(s->lzma.avail_in);
    if (rc == LZMA_STREAM_END) {
      s->streamEnded = true;
      break;
    }
    if (rc != LZMA_OK) {
      *length = 0;
      if (rc == LZMA_MEM_ERROR) DecompFail(s, VKT_COMPRESSION_ERR_MEM, nullptr);
      else DecompFail(s, VKT_COMPRESSION_ERR_BAD_DATA, kDecompTextCorrupt);
      return 1;
    }
  }
  const u32 produced = room - static_cast<u32>(s->lzma.avail_out);
  s->totalOut += produced;
  *length = static_cast<s32>(produced);
  return 0;
}

// zlib streams and gzip members through the zlib library.
#include <cstring>

#include "core/compression/decomp_stream.h"
#include "core/error/error_store.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"

namespace {

// zlib's own allocations come from the OS heap, zero-filled.
voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
  return vktCallocOS(items, size);
}

void ZlibFree(voidpf, voidpf block) { vktFreeOS(block); }

// Next input byte for the gzip header and trailer: from what inflate left
// unread, refilling the input buffer as needed. False when the input has ended.
bool NextByte(DecompStream* s, u8* out) {
  if (s->zlib.avail_in == 0) {
    if (s->inputEnded && s->headerPending == 0) return false;
    s32 got = DecompReadInput(s, s->zlibInput, kZlibInputSize);
    s->zlib.next_in = s->zlibInput;
    s->zlib.avail_in = static_cast<uInt>(got);
    if (got == 0) return false;
  }
  *out = *s->zlib.next_in++;
  --s->zlib.avail_in;
  return true;
}

enum class GzipParse { Ok, Ended, Bad };

GzipParse SkipBytes(DecompStream* s, u32 count) {
  u8 b;
  while (count--)
    if (!NextByte(s, &b)) return GzipParse::Ended;
  return GzipParse::Ok;
}

GzipParse SkipZeroTerminated(DecompStream* s) {
  u8 b;
  do {
    if (!NextByte(s, &b)) return GzipParse::Ended;
  } while (b != 0);
  return GzipParse::Ok;
}

// The member header: magic, method 8, flags below 32, time, extra flags and
// system, then the optional extra field, name, comment and header check.
GzipParse ParseGzipHeader(DecompStream* s) {
  u8 head[10];
  for (u8& b : head)
    if (!NextByte(s, &b)) return GzipParse::Ended;
  if (head[0] != 0x1F || head[1] != 0x8B || head[2] != 8 || head[3] >= 32) return GzipParse::Bad;
  const u8 flags = head[3];
  GzipParse r = GzipParse::Ok;
  if (flags & 4) {
    u8 lo, hi;
    if (!NextByte(s, &lo) || !NextByte(s, &hi)) return GzipParse::Ended;
    r = SkipBytes(s, lo | (hi << 8));
    if (r != GzipParse::Ok) return r;
  }
  if ((flags & 8) && (r = SkipZeroTerminated(s)) != GzipParse::Ok) return r;
  if ((flags & 16) && (r = SkipZeroTerminated(s)) != GzipParse::Ok) return r;
  if (flags & 2) return SkipBytes(s, 2);
  return GzipParse::Ok;
}

// The member's trailer: CRC-32 and size (mod 2^32) of the data, little-endian.
GzipParse CheckGzipTrailer(DecompStream* s) {
  u8 t[8];
  for (u8& b : t)
    if (!NextByte(s, &b)) return GzipParse::Ended;
  u32 crc = t[0] | (t[1] << 8) | (t[2] << 16) | (u32(t[3]) << 24);
  u32 size = t[4] | (t[5] << 8) | (t[6] << 16) | (u32(t[7]) << 24);
  if (crc != s->gzipCrc || size != static_cast<u32>(s->totalOut)) return GzipParse::Bad;
  return GzipParse::Ok;
}

s32 FailParse(DecompStream* s, GzipParse r, s32* length) {
  *length = 0;
  if (r == GzipParse::Ended) DecompFail(s, VKT_COMPRESSION_ERR_INSUFF, kDecompTextInputEnded);
  else DecompFail(s, VKT_COMPRESSION_ERR_BAD_DATA, kDecompTextCorrupt);
  return 1;
}

}  // namespace

bool ZlibOpen(DecompStream* s) {
  s->zlibInput = static_cast<u8*>(vktMallocOS(kZlibInputSize));
  if (!s->zlibInput) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_MEM, 2, "Out of memory during decompression");
    return false;
  }
  std::memset(&s->zlib, 0, sizeof s->zlib);
  s->zlib.zalloc = ZlibAlloc;
  s->zlib.zfree = ZlibFree;
  // A gzip member is inflated raw after its header has been read by hand.
  bool gzip = s->algorithm == VKT_COMPRESSION_GZIP;
  int rc = gzip ? inflateInit2(&s->zlib, -15) : inflateInit(&s->zlib);
  if (rc != Z_OK) {
    ErrorReport(VKT_MODULE_COMPRESSION, VKT_COMPRESSION_ERR_DEVICE, 1, "call to inflateInit failed");
    return false;
  }
  s->zlibStarted = true;
  s->gzipHeaderPending = gzip;
  s->gzipCrc = static_cast<u32>(crc32(0, nullptr, 0));
  return true;
}

void ZlibClose(DecompStream* s) {
  if (s->zlibStarted) inflateEnd(&s->zlib);
  s->zlibStarted = false;
  vktFreeOS(s->zlibInput);
  s->zlibInput = nullptr;
}

s32 ZlibRead(DecompStream* s, u8* buffer, s32* length) {
  if (s->streamEnded) {
    *length = 0;
    return 0;
  }
  if (s->gzipHeaderPending) {
    GzipParse r = ParseGzipHeader(s);
    if (r != GzipParse::Ok) return FailParse(s, r, length);
    s->gzipHeaderPending = false;
  }
  const u32 room = static_cast<u32>(*length);
  s->zlib.next_out = buffer;
  s->zlib.avail_out = room;
  int status = Z_OK;
  while (s->zlib.avail_out > 0) {
    const u8* block;
    u32 blockSize;
    if (s->zlib.avail_in == 0 && DecompBorrowInput(s, &block, &blockSize)) {
      // Inflated where it lies: small input pieces keep inflate out of its fast loop.
      s->zlib.next_in = const_cast<Bytef*>(block);
      s->zlib.avail_in = static_cast<uInt>(blockSize);
    }
    if (s->zlib.avail_in == 0) {
      s32 got = (s->inputEnded && s->headerPending == 0) ? 0 : DecompReadInput(s, s->zlibInput, kZlibInputSize);
      s->zlib.next_in = s->zlibInput;
      s->zlib.avail_in = static_cast<uInt>(got);
      if (got == 0) {
        status = Z_BUF_ERROR;  // more input needed and none will come
        break;
      }
    }
    status = inflate(&s->zlib, Z_NO_FLUSH);
    if (status != Z_OK) break;
  }
  const u32 produced = room - s->zlib.avail_out;
  if (status == Z_OK || status == Z_STREAM_END) {
    if (s->algorithm == VKT_COMPRESSION_GZIP) s->gzipCrc = static_cast<u32>(crc32(s->gzipCrc, buffer, produced));
    s->totalOut += produced;
  }
  if (status == Z_STREAM_END && s->algorithm == VKT_COMPRESSION_GZIP) {
    GzipParse r = CheckGzipTrailer(s);
    if (r != GzipParse::Ok) return FailParse(s, r, length);
  }
  switch (status) {
    case Z_STREAM_END:
      s->streamEnded = true;
      [[fallthrough]];
    case Z_OK:
      *length = static_cast<s32>(produced);
      return 0;
    case Z_DATA_ERROR:
    case Z_NEED_DICT:
      *length = 0;
      DecompFail(s, VKT_COMPRESSION_ERR_BAD_DATA, kDecompTextCorrupt);
      return 1;
    case Z_BUF_ERROR:
      *length = 0;
      DecompFail(s, VKT_COMPRESSION_ERR_INSUFF, kDecompTextInputEnded);
      return 1;
    default: {
      *length = 0;
      char text[64];
      vktSnprintf(text, sizeof text, "unexpected error from inflate: %d", status);
      DecompFail(s, VKT_COMPRESSION_ERR_DEVICE, text);
      return 1;
    }
  }
}

// Small writers of compressed test data, made with the same libraries the runtime reads them with.
#pragma once

#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Text-like data that compresses well, so that output is many times the input.
inline Bytes SampleData(size_t size, uint32_t seed = 1) {
  Bytes out(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>("the quick brown fox 0123456789\n"[(x >> 16) % 31]);
  }
  return out;
}

// windowBits 15: zlib stream; 31: gzip member (optionally with a name and comment).
inline Bytes Deflate(const Bytes& data, int windowBits, const char* name = nullptr, const char* comment = nullptr,
                     const Bytes* extra = nullptr) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  gz_header header{};
  if (windowBits > 15 && (name || comment || extra)) {
    header.name = reinterpret_cast<Bytef*>(const_cast<char*>(name));
    header.comment = reinterpret_cast<Bytef*>(const_cast<char*>(comment));
    if (extra) {
      header.extra = const_cast<Bytef*>(extra->data());
      header.extra_len = static_cast<uInt>(extra->size());
    }
    header.hcrc = 1;
    deflateSetHeader(&z, &header);
  }
  Bytes out(deflateBound(&z, data.size()) + 256);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate finish");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// LZMA with the 13-byte header; the header carries the real data size.
// With knownSize false the header keeps the encoder's "size unknown" mark
// (eight 0xFF bytes) and the data ends with its end marker only.
inline Bytes LzmaAlone(const Bytes& data, uint32_t dictionary = 1u << 16, bool knownSize = true) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = dictionary;
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&z, &options) != LZMA_OK) throw std::runtime_error("lzma");
  Bytes out(data.size() + data.size() / 2 + 1024);
  z.next_in = data.data();
  z.avail_in = data.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  if (lzma_code(&z, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma finish");
  out.resize(z.total_out);
  lzma_end(&z);
  uint64_t size = data.size();
  if (knownSize)
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

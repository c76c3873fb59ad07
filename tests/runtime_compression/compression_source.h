// A decompression read function over bytes held by the test.
#pragma once

#include <algorithm>
#include <cstring>

#include "compression_writers.h"
#include "core/compression/compression.h"

struct Source {
  const Bytes* data;
  size_t pos = 0;
};

inline s32 ReadSource(vktDecompReadRequest* pair, void* user) {
  auto* src = static_cast<Source*>(user);
  size_t n = std::min<size_t>(static_cast<size_t>(pair->size), src->data->size() - src->pos);
  std::memcpy(pair->buffer, src->data->data() + src->pos, n);
  src->pos += n;
  return static_cast<s32>(n);
}

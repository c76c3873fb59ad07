/* The djb2 name hashes of the runtime's interface (h = 5381, then h = h * 33 +
 * byte, in 32-bit arithmetic). The exact form keys the API table; the folded
 * form (A-Z read as a-z) keys configuration settings, extensions and file names.
 * Shared by the host and the game module, so both sides always agree. */
#ifndef VKT_NAME_HASH_H
#define VKT_NAME_HASH_H

#include "vkt/vkt_types.h"

#ifdef __cplusplus
constexpr u32 vktNameHashContinue(u32 hash, const char* name) {
  for (; *name; ++name) hash = hash * 33u + static_cast<u8>(*name);
  return hash;
}

constexpr u32 vktNameHashFoldedContinue(u32 hash, const char* name) {
  for (; *name; ++name) {
    u8 c = static_cast<u8>(*name);
    hash = hash * 33u + (c >= 'A' && c <= 'Z' ? c + 32u : c);
  }
  return hash;
}

constexpr u32 vktNameHash(const char* name) { return vktNameHashContinue(5381u, name); }
constexpr u32 vktNameHashFolded(const char* name) { return vktNameHashFoldedContinue(5381u, name); }
#endif

#endif

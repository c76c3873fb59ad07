/*
 * Serialises a resource group in two passes: record offsets are computed from the table and record
 * sizes first, then header, tables and records are appended in that same order.
 */
#include "kv_group_writer.h"

namespace kvgroup {

// Unsigned arithmetic wraps modulo 2^32; "A" and "a" both give 5381 * 33 + 97 = 177670.
uint32_t NameHash(const std::string& text) {
  uint32_t h = 5381;
  for (unsigned char c : text) h = h * 33 + (c >= 'A' && c <= 'Z' ? c + 32 : c);
  return h;
}

Bytes& Bytes::U8(uint8_t v) {
  data.push_back(v);
  return *this;
}
Bytes& Bytes::U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
Bytes& Bytes::U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
Bytes& Bytes::Raw(const std::vector<uint8_t>& v) {
  data.insert(data.end(), v.begin(), v.end());
  return *this;
}

std::vector<uint8_t> Group::Build() const {
  Bytes out;
  out.U8('=').U8(version[0]).U8(version[1]).U8(version[2]);
  uint32_t v = (uint32_t(version[0]) << 16) | (uint32_t(version[1]) << 8) | version[2];
  // Versions pack so that they compare as numbers: 3.7.0 becomes 0x030700 and gets the extra
  // field, 3.1.1 does not.
  if (v >= 0x030102) out.U16(headerExtra);
  out.U32(nameHash).U32(flags).U32(uint32_t(lists.size()));
  size_t tableEnd = out.data.size();
  // With the default version the header takes 18 bytes, so one list of two resources puts the
  // first record at 18 + 8 + 16 = 42.
  for (const List& list : lists) tableEnd += 8 + 8 * list.resources.size();
  // Records follow the table in list order.
  std::vector<std::vector<uint32_t>> offsets;
  size_t at = tableEnd;
  for (const List& list : lists) {
    offsets.emplace_back();
    for (const Resource& r : list.resources) {
      offsets.back().push_back(r.leftOut ? 0 : uint32_t(at));
      // The 4 is the class hash; this sum must match what the last loop writes, or later offsets
      // drift.
      if (!r.leftOut) at += 4 + r.record.size();
    }
  }
  for (size_t l = 0; l < lists.size(); ++l) {
    out.U32(lists[l].typeHash).U32(uint32_t(lists[l].resources.size()));
    for (size_t i = 0; i < lists[l].resources.size(); ++i)
      out.U32(lists[l].resources[i].nameHash).U32(offsets[l][i]);
  }
  for (const List& list : lists)
    for (const Resource& r : list.resources)
      if (!r.leftOut) out.U32(r.classHash).Raw(r.record);
  return out.data;
}

}  // namespace kvgroup

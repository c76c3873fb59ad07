// Writes engine resource-group files, byte by byte, independently of the
// engine's own reader. Layout (little-endian):
//   "=" 3 7 0, u16 header extra
//   u32 group name hash, u32 group flags, u32 list count
//   per list: u32 type hash, u32 entry count, entries {u32 name hash, u32 offset}
//   per resource record at its offset: u32 class hash, then the object's bytes
// An entry whose offset is 0 was left out of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvgroup {

// The engine's name hash: djb2 with A-Z folded to lower case.
uint32_t NameHash(const std::string& text);

// Little-endian byte helpers for building object records.
struct Bytes {
  std::vector<uint8_t> data;
  Bytes& U8(uint8_t v);
  Bytes& U16(uint16_t v);
  Bytes& U32(uint32_t v);
  Bytes& Raw(const std::vector<uint8_t>& v);
};

struct Resource {
  uint32_t nameHash = 0;
  uint32_t classHash = 0;
  std::vector<uint8_t> record;  // the object's own serialised bytes
  bool leftOut = false;         // written with offset 0 and no record
};

struct List {
  uint32_t typeHash = 0;
  std::vector<Resource> resources;
};

struct Group {
  uint32_t nameHash = 0;
  uint32_t flags = 0;
  uint8_t version[3] = {3, 7, 0};
  uint16_t headerExtra = 0;
  std::vector<List> lists;
  std::vector<uint8_t> Build() const;
};

}  // namespace kvgroup

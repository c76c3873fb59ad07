// Our encoder for the archive's LZ and range-coding codec. The archive format
// defines only decoding; this encoder makes streams the decoder accepts:
// distances never reach further back than 2^W bytes (so every chunking of the
// output can resolve them), a recent distance is set in the same block (or
// dictionary segment) before it is used, and dictionary copies start at
// segment starts, where the decoder begins with fresh stored models.
#pragma once

#include <engine/tarnu/tarnu_lz_format.h>
#include <engine/tarnu/tarnu_model.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace tarnupack {

class RangeEncoder {
 public:
  explicit RangeEncoder(std::vector<u8>* out) : mOut(out), mStart(out->size()) {}
  void Encode(tarnuModel& model, u32 symbol);
  // Writes just enough bytes to name a value inside the final range.
  void Finish();
  u64 Emitted() const { return mOut->size() - mStart; }

 private:
  std::vector<u8>* mOut;
  size_t mStart;
  u32 mLow = 0;
  u32 mRange = 0xFFFFFFFFu;
};

// Writes the symbols of one block (or one dictionary segment) with its own
// models. Lengths and distance codes are taken as given: a distance code of 0
// to 3 names a recent distance, a larger one is the distance plus 3.
class LzBlockWriter {
 public:
  // storedTable: the stored-model table of a dictionary segment (its models
  // start from it), or null for a block (models start uniform).
  LzBlockWriter(const tarnuLzParameters& params, bool archiveHasDictionary, const u8* storedTable,
                std::vector<u8>* out);
  ~LzBlockWriter();
  void Literal(u8 byte);
  void Match(u32 length, u64 distanceCode);
  // A copy of count (>= 15) bytes from the dictionary position given by a
  // slot base, a sign and a value (base + value - 3, or base - value - 4).
  void DictionaryCopy(u64 count, u32 slot, u32 sign, u64 value);
  void End();  // the end symbol, then the flush
  u64 Emitted() const { return mCoder.Emitted(); }

 private:
  struct Models;
  tarnuLzParameters mParams;
  RangeEncoder mCoder;
  Models* mModels;
};

struct DictionarySegment {
  u64 contentStart = 0;   // in the dictionary content
  u32 contentLength = 0;
  u64 streamOffset = 0;   // of its first coded byte in the dictionary stream
  u32 block = 0;          // dictionary block (0 = first)
  std::vector<u32> outputAfter;   // content bytes produced after each symbol
  std::vector<u32> emittedAfter;  // coded bytes emitted after each symbol
};

// Shared dictionary: its content, cut into dictionary blocks of independent
// segments, each block led by its stored-model table.
struct Dictionary {
  tarnuLzParameters params;
  std::vector<u8> content;
  std::vector<DictionarySegment> segments;
  std::vector<std::vector<u8>> blocks;  // coded data of each dictionary block
  std::vector<u64> blockContentStart;   // content range of each block
  std::vector<u64> blockContentEnd;
  std::unordered_multimap<u64, u32> segmentsByPrefix;  // 8-byte prefix -> segment
};

// Parameters that suit the encoder: dictionary fields filled when a
// dictionary is used, zero otherwise.
tarnuLzParameters DefaultLzParameters(u8 windowBits, bool withDictionary);

// Builds dictionary blocks from content (params must have the dictionary fields).
Dictionary BuildDictionary(const std::vector<u8>& content, const tarnuLzParameters& params,
                           u32 blockContentSize = 64 * 1024, u32 segmentContentSize = 4096);

// Encodes one block. With a dictionary the block may copy from it.
std::vector<u8> EncodeLzBlock(const u8* data, size_t size, const tarnuLzParameters& params,
                              const Dictionary* dictionary = nullptr);

// The dictionary-stream offset the decoder's slot base takes after copying
// count bytes from the start of a segment.
s64 DictionaryPositionAfterCopy(const Dictionary& dict, u32 segment, u64 count);

}  // namespace tarnupack

/*
 * Compresses bytes into range-coded LZ blocks, and builds the shared dictionary such blocks can
 * copy from. For each position ChooseToken weighs the recent distances in DistanceCache against
 * MatchFinder's candidates; LzBlockWriter turns the chosen token into model symbols, and
 * RangeEncoder turns those into bytes. BuildDictionary must run first when a dictionary is used:
 * it codes the content in separately decodable segments and records the coder's progress after
 * each token. EncodeLzBlock needs that record to predict the decoder's read position after a copy.
 * Models, distances and slots change with every token just as the decoder's do, so the order of
 * coding calls is part of the format.
 */
#include "tarnu_lz_encoder.h"

#include <engine/tarnu/tarnu_range_decoder.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tarnupack {

// Narrows the range to the symbol's share, then moves out finished top bytes. The loop leaves
// mRange at 0x10000 or more, so the division at the next call gives a nonzero step for any model
// total up to 65536.
void RangeEncoder::Encode(tarnuModel& model, u32 symbol) {
  u32 r = mRange / model.Total();
  u32 cumulative, frequency;
  model.EncodeAndUpdate(symbol, &cumulative, &frequency);
  mLow += cumulative * r;
  mRange = frequency * r;
  for (;;) {
    if (((mLow ^ (mLow + mRange)) >> 24) != 0) {
      if (mRange >= 0x10000u) break;
      // The range is small but still straddles a top-byte boundary, so it is cut to end at the
      // next multiple of 0x10000; no carry can then reach bytes already written. Low 0x12FFFFF0
      // with range 0x40 becomes range 0x10, and 0x12 goes out. The low 16 bits of mLow cannot be
      // zero here, so the new range is not zero.
      mRange = (0u - mLow) & 0xFFFFu;
    }
    mOut->push_back(u8(mLow >> 24));
    mLow <<= 8;
    mRange <<= 8;
  }
}

// Ends the stream with just enough leading bytes of the range's midpoint to tell it from both
// ends, so the value stays inside the range whatever bytes follow. With a = 1 and b = 0, two bytes
// are written.
void RangeEncoder::Finish() {
  u32 mid = mLow + mRange / 2;
  int a = tarnuRangeDecoder::FirstDifferingByte(mid, mLow);
  int b = tarnuRangeDecoder::FirstDifferingByte(mid, mLow + mRange - 1);
  int flushed = 1 + std::max(a, b);
  for (int i = 0; i < flushed; ++i) mOut->push_back(u8(mid >> (24 - 8 * i)));
}

tarnuLzParameters DefaultLzParameters(u8 windowBits, bool withDictionary) {
  tarnuLzParameters p;
  p.windowBits = windowBits;
  p.distanceBits = 8;
  p.distanceModels = 3;
  p.contexts = 4;
  // Only the dictionary case gets length and position digits; without it they are 0, and a writer
  // with these parameters must not be asked for a DictionaryCopy.
  if (withDictionary) {
    p.flags = tarnuLzParameters::kStoredModels;
    p.lengthBits = 6;
    p.lengthModels = 3;
    p.positionBits = 8;
    p.positionModels = 4;
  } else {
    p.flags = 0;
    p.lengthBits = p.lengthModels = p.positionBits = p.positionModels = 0;
  }
  return p;
}

namespace {

// The finder hashes three bytes, so it cannot offer less; a recent distance may still be used for
// a match of 2.
constexpr u32 kMinMatch = 3;
// Length 258 is coded as main symbol 512, the last one before the end symbol 513.
constexpr u32 kMaxMatch = 258;
// DictionaryCopy codes the length minus 15, so a shorter copy would wrap around.
constexpr u32 kMinDictionaryCopy = 15;

// Splits a value into digits, lowest first, with the top bit of a digit saying that more follow.
// With 8 bits, 300 becomes 172 (44 + 128) and 2, and zero is the single digit 0. Bits must be at
// least 2, or no room is left for the value and the loop would not end.
std::vector<u32> Digits(u64 value, u32 bits) {
  std::vector<u32> digits;
  const u32 valueBits = bits - 1;
  const u64 mask = (u64(1) << valueBits) - 1;
  while ((value >> valueBits) != 0) {
    digits.push_back(u32(value & mask) | (u32(1) << valueBits));
    value >>= valueBits;
  }
  digits.push_back(u32(value));
  return digits;
}

std::vector<std::unique_ptr<tarnuModel>> MakeModels(u32 count, u32 symbols, u32 increment) {
  std::vector<std::unique_ptr<tarnuModel>> models;
  for (u32 m = 0; m < count; ++m) {
    models.push_back(std::make_unique<tarnuModel>());
    models.back()->Create(symbols, increment);
  }
  return models;
}

}  // namespace

// The main model's symbols are 0 to 255 for literals, 256 to 512 for match lengths 2 to 258, 513
// for the end and, from 514 on, the first length digit of a dictionary copy.
struct LzBlockWriter::Models {
  tarnuModel main;
  std::vector<std::unique_ptr<tarnuModel>> distance, length, position;
  tarnuModel sign, slot;
};

// A stored table gives the models their starting frequencies: 514 bytes for the main model, then
// one run of digitSymbols bytes per distance model. Such a writer has no copy symbols and no
// length or position models, so it takes only literals and matches.
LzBlockWriter::LzBlockWriter(const tarnuLzParameters& p, bool archiveHasDictionary, const u8* storedTable,
                             std::vector<u8>* out)
    : mParams(p), mCoder(out), mModels(new Models()) {
  const u32 digitSymbols = u32(1) << p.distanceBits;
  if (storedTable != nullptr) {
    mModels->main.Create(514, 16);
    mModels->main.LoadFrequencies(storedTable);
  } else {
    mModels->main.Create(514 + (archiveHasDictionary ? (u32(1) << p.lengthBits) : 0), 16);
  }
  for (u32 c = 0; c < p.contexts; ++c)
    for (u32 d = 0; d < p.distanceModels; ++d) {
      mModels->distance.push_back(std::make_unique<tarnuModel>());
      mModels->distance.back()->Create(digitSymbols, 32 + 4 * d);
      // Tables are ordered by context, then digit: with 3 models of 256 symbols, context 1 and
      // digit 2 start at 514 + 5 * 256 = 1794.
      if (storedTable != nullptr)
        mModels->distance.back()->LoadFrequencies(storedTable + 514 +
                                                  (c * p.distanceModels + d) * size_t(digitSymbols));
    }
  if (archiveHasDictionary && storedTable == nullptr) {
    mModels->length = MakeModels(p.lengthModels, u32(1) << p.lengthBits, 32);
    mModels->position = MakeModels(p.positionModels, u32(1) << p.positionBits, 32);
  }
  mModels->sign.Create(2, 16);
  mModels->slot.Create(8, 16);
}

LzBlockWriter::~LzBlockWriter() { delete mModels; }

void LzBlockWriter::Literal(u8 byte) { mCoder.Encode(mModels->main, byte); }

// Length must be 2 to 258. Lengths 2, 3 and 4 have their own distance models and longer ones share
// the last context (with 4 contexts); digits past the last model reuse it. Length 10 with code
// 1003 writes symbol 264, then digits 235 and 7 with models 9 and 10.
void LzBlockWriter::Match(u32 length, u64 distanceCode) {
  mCoder.Encode(mModels->main, 254 + length);
  const u32 perContext = mParams.distanceModels;
  u32 context = std::min<u32>(length - 2, mParams.contexts - 1u);
  std::vector<u32> digits = Digits(distanceCode, mParams.distanceBits);
  for (size_t k = 0; k < digits.size(); ++k)
    mCoder.Encode(*mModels->distance[context * perContext + std::min<size_t>(k, perContext - 1u)], digits[k]);
}

// Writes length, slot, sign and position, in that order. The first length digit is folded into the
// main symbol: with 6-bit digits, count 60 leaves 45, giving digits 45 and 1, so symbol 559 is
// followed by digit 1.
void LzBlockWriter::DictionaryCopy(u64 count, u32 slot, u32 sign, u64 value) {
  std::vector<u32> lengthDigits = Digits(count - 15, mParams.lengthBits);
  mCoder.Encode(mModels->main, 514 + lengthDigits[0]);
  for (size_t k = 1; k < lengthDigits.size(); ++k)
    mCoder.Encode(*mModels->length[std::min<size_t>(k - 1, mParams.lengthModels - 1u)], lengthDigits[k]);
  mCoder.Encode(mModels->slot, slot);
  mCoder.Encode(mModels->sign, sign);
  std::vector<u32> positionDigits = Digits(value, mParams.positionBits);
  for (size_t k = 0; k < positionDigits.size(); ++k)
    mCoder.Encode(*mModels->position[std::min<size_t>(k, mParams.positionModels - 1u)], positionDigits[k]);
}

void LzBlockWriter::End() {
  mCoder.Encode(mModels->main, 513);
  mCoder.Finish();
}

namespace {

// The four recent distances as the decoder keeps them, with a mark of which
// entries were set since the block (or segment) began.
struct DistanceCache {
  u64 distance[4] = {};
  bool known[4] = {};
  int Find(u64 d) const {
    for (int i = 0; i < 4; ++i)
      if (known[i] && distance[i] == d) return i;
    return -1;
  }
  // The code for a distance, updating the cache exactly as the decoder will.
  u64 Code(u64 d) {
    int hit = Find(d);
    if (hit >= 0) {
      // A hit swaps places with the front entry instead of shifting the others: from 10, 20, 30,
      // 40, asking for 30 returns 2 and leaves 30, 20, 10, 40.
      std::swap(distance[0], distance[hit]);
      std::swap(known[0], known[hit]);
      return u64(hit);
    }
    for (int i = 3; i > 0; --i) {
      distance[i] = distance[i - 1];
      known[i] = known[i - 1];
    }
    distance[0] = d;
    known[0] = true;
    // Codes 0 to 3 mean cache entries, so a new distance of 1 or more starts at 4; 50 is coded as
    // 53.
    return d + 3;
  }
};

// The digit models of one distance family: C contexts of N models.
struct DistanceModels {
  std::vector<std::unique_ptr<tarnuModel>> models;
  u32 contexts, perContext, bits;
  explicit DistanceModels(const tarnuLzParameters& p)
      : contexts(p.contexts), perContext(p.distanceModels), bits(p.distanceBits) {
    for (u32 c = 0; c < contexts; ++c)
      for (u32 d = 0; d < perContext; ++d) {
        models.push_back(std::make_unique<tarnuModel>());
        models.back()->Create(u32(1) << bits, 32 + 4 * d);
      }
  }
  void Encode(RangeEncoder& rc, u32 length, u64 code) {
    u32 context = std::min(length - 2, contexts - 1);
    std::vector<u32> digits = Digits(code, bits);
    for (size_t k = 0; k < digits.size(); ++k)
      rc.Encode(*models[context * perContext + std::min<size_t>(k, perContext - 1)], digits[k]);
  }
};

// Hash chains over one buffer: candidates for a match at a position.
class MatchFinder {
 public:
  MatchFinder(const u8* data, size_t size) : mData(data), mSize(size), mHead(1 << kHashBits, -1), mPrev(size, -1) {}

  // Positions must be inserted in rising order, because Find relies on each chain running from
  // newest to oldest. The last two positions have no three bytes to hash and are left out.
  void Insert(size_t pos) {
    if (pos + 3 > mSize) return;
    u32 h = Hash(pos);
    mPrev[pos] = mHead[h];
    mHead[h] = s64(pos);
  }
  // Longest match at pos whose source is at or after floor and within window.
  void Find(size_t pos, size_t floor, u64 window, u32 maxLength, u32* bestLength, u64* bestDistance) const {
    *bestLength = 0;
    if (pos + 3 > mSize || maxLength < kMinMatch) return;
    s64 candidate = mHead[Hash(pos)];
    // Looks at no more than 48 candidates, which bounds the time spent on repetitive data at the
    // price of sometimes missing a longer match.
    for (int depth = 0; candidate >= 0 && depth < 48; ++depth, candidate = mPrev[size_t(candidate)]) {
      size_t from = size_t(candidate);
      if (from >= pos) continue;
      // Later candidates in the chain are older still, so the search can end here. Of equally long
      // matches the nearest wins, as a replacement must be strictly longer.
      if (from < floor || pos - from > window) break;
      u32 length = MatchLength(from, pos, maxLength);
      if (length > *bestLength) {
        *bestLength = length;
        *bestDistance = pos - from;
        if (length == maxLength) break;
      }
    }
    // Different bytes can share a hash, so the best candidate may match fewer than three bytes;
    // that counts as no match.
    if (*bestLength < kMinMatch) *bestLength = 0;
  }
  // The source may overlap the target: in "aaaaaa", from 0 and pos 1 match for 5 bytes at distance
  // 1. The caller's maxLength must keep pos + maxLength inside the buffer.
  u32 MatchLength(size_t from, size_t pos, u32 maxLength) const {
    u32 length = 0;
    while (length < maxLength && mData[from + length] == mData[pos + length]) ++length;
    return length;
  }

 private:
  static constexpr u32 kHashBits = 16;
  u32 Hash(size_t pos) const {
    u32 v = u32(mData[pos]) | (u32(mData[pos + 1]) << 8) | (u32(mData[pos + 2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  const u8* mData;
  size_t mSize;
  std::vector<s64> mHead;
  std::vector<s64> mPrev;
};

struct Token {
  u32 length = 0;    // 0: literal
  u64 distance = 0;
};

// Chooses the next token at pos: a recent distance when it is about as long
// as the best new match (it codes in one small digit), else the best match,
// else a literal.
Token ChooseToken(const u8* data, size_t pos, size_t end, size_t floor, u64 window, const MatchFinder& finder,
                  const DistanceCache& cache) {
  Token token;
  u32 maxLength = u32(std::min<size_t>(kMaxMatch, end - pos));
  if (maxLength < 2) return token;
  u32 cachedLength = 0;
  u64 cachedDistance = 0;
  for (int i = 0; i < 4; ++i) {
    if (!cache.known[i]) continue;
    u64 d = cache.distance[i];
    // Recent distances are remembered from earlier positions and are checked again here, so the
    // source stays after floor and inside the window.
    if (d == 0 || d > pos - floor || d > window) continue;
    u32 length = finder.MatchLength(pos - d, pos, maxLength);
    if (length > cachedLength) {
      cachedLength = length;
      cachedDistance = d;
    }
  }
  u32 length;
  u64 distance = 0;
  finder.Find(pos, floor, window, maxLength, &length, &distance);
  // A recent distance wins even when one byte shorter: 7 beats a new match of 8 but loses to one
  // of 9.
  if (cachedLength >= 2 && cachedLength + 1 >= length) {
    token.length = cachedLength;
    token.distance = cachedDistance;
  } else if (length >= kMinMatch) {
    token.length = length;
    token.distance = distance;
  }
  (void)data;
  return token;
}

// The value serves only as a lookup key, made by this same function on both sides, so the
// machine's byte order does not matter. Eight bytes must be readable at p.
u64 Prefix8(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}

// Encodes content[begin, end) as one dictionary segment with the stored models.
void EncodeSegment(const std::vector<u8>& content, size_t begin, size_t end, const tarnuLzParameters& p,
                   const std::vector<u8>& table, std::vector<u8>* out, DictionarySegment* segment) {
  LzBlockWriter writer(p, true, table.data(), out);
  DistanceCache cache;
  const u64 window = u64(1) << p.windowBits;
  // Matches stay inside the segment: a copy starts decoding at its start.
  const u8* seg = content.data() + begin;
  const size_t n = end - begin;
  MatchFinder finder(seg, n);
  size_t pos = 0;
  while (pos < n) {
    Token token = ChooseToken(seg, pos, n, 0, window, finder, cache);
    if (token.length == 0) {
      writer.Literal(seg[pos]);
      finder.Insert(pos++);
    } else {
      writer.Match(token.length, cache.Code(token.distance));
      // Positions inside the match are inserted too, so later matches can start in the middle of
      // it.
      for (u32 i = 0; i < token.length; ++i) finder.Insert(pos++);
    }
    // One entry per token, in rising order, which the binary search in DictionaryPositionAfterCopy
    // needs. They are taken before End, so the final flush is not counted.
    segment->outputAfter.push_back(u32(pos));
    segment->emittedAfter.push_back(u32(writer.Emitted()));
  }
  writer.End();
}

}  // namespace

// Cuts the content into blocks and each block into segments; both sizes must be nonzero or the
// loops would not advance. A stored block is its model table followed by its segments' streams.
Dictionary BuildDictionary(const std::vector<u8>& content, const tarnuLzParameters& params, u32 blockContentSize,
                           u32 segmentContentSize) {
  Dictionary dict;
  dict.params = params;
  dict.content = content;
  const size_t tableSize = params.StoredModelTableSize();
  u64 streamStart = 0;
  for (size_t blockBegin = 0; blockBegin < content.size(); blockBegin += blockContentSize) {
    size_t blockEnd = std::min(content.size(), blockBegin + blockContentSize);
    // Stored models: literal frequencies from the block's bytes, the rest 1.
    std::vector<u8> table(tableSize, 1);
    std::vector<u64> histogram(256, 0);
    for (size_t i = blockBegin; i < blockEnd; ++i) ++histogram[content[i]];
    u64 most = *std::max_element(histogram.begin(), histogram.end());
    // Scales counts to 1 to 60, so no byte value has frequency zero and becomes impossible to
    // code. With a top count of 200, a byte seen 50 times gets 1 + 2950 / 200 = 15.
    for (int s = 0; s < 256; ++s) table[s] = u8(1 + (most ? histogram[s] * 59 / most : 0));
  
    std::vector<u8> data = table;
    u32 blockIndex = u32(dict.blocks.size());
    for (size_t segBegin = blockBegin; segBegin < blockEnd; segBegin += segmentContentSize) {
      size_t segEnd = std::min(blockEnd, segBegin + segmentContentSize);
      DictionarySegment segment;
      segment.contentStart = segBegin;
      segment.contentLength = u32(segEnd - segBegin);
      // Offsets run on across blocks and count coded bytes only, leaving out the tables.
      segment.streamOffset = streamStart + (data.size() - tableSize);
      segment.block = blockIndex;
      EncodeSegment(content, segBegin, segEnd, params, table, &data, &segment);
      // A segment under 8 bytes has no full key and cannot start a copy, but a copy begun in an
      // earlier segment can run through it.
      if (segEnd - segBegin >= 8) dict.segmentsByPrefix.emplace(Prefix8(&content[segBegin]), u32(dict.segments.size()));
      dict.segments.push_back(std::move(segment));
    }
    streamStart += data.size() - tableSize;
    dict.blocks.push_back(std::move(data));
    dict.blockContentStart.push_back(blockBegin);
    dict.blockContentEnd.push_back(blockEnd);
  }
  return dict;
}

std::vector<u8> EncodeLzBlock(const u8* data, size_t size, const tarnuLzParameters& p, const Dictionary* dict) {
  std::vector<u8> out;
  // The main alphabet grows whenever a dictionary is passed, even one without segments, in which
  // case no copies are looked for.
  LzBlockWriter writer(p, dict != nullptr, nullptr, &out);
  const bool withDictionary = dict != nullptr && !dict->segments.empty();
  s64 slotBases[8] = {};
  DistanceCache cache;
  const u64 window = u64(1) << p.windowBits;
  MatchFinder finder(data, size);
  size_t pos = 0;
  while (pos < size) {
    // A copy from the dictionary, when one covers enough of what follows.
    u64 copyLength = 0;
    u32 copySegment = 0;
    // Requiring 15 remaining bytes also keeps the 8-byte key inside the input.
    if (withDictionary && size - pos >= kMinDictionaryCopy) {
      auto range = dict->segmentsByPrefix.equal_range(Prefix8(data + pos));
      for (auto it = range.first; it != range.second; ++it) {
        const DictionarySegment& seg = dict->segments[it->second];
        // A copy may run from its segment into the following ones, but not beyond the end of their
        // dictionary block.
        u64 limit = std::min<u64>(size - pos, dict->blockContentEnd[seg.block] - seg.contentStart);
        const u8* from = dict->content.data() + seg.contentStart;
        u64 length = 0;
        while (length < limit && from[length] == data[pos + length]) ++length;
        if (length > copyLength) {
          copyLength = length;
          copySegment = it->second;
        }
      }
    }
    Token token = ChooseToken(data, pos, size, 0, window, finder, cache);
    if (copyLength >= kMinDictionaryCopy && copyLength > token.length) {
      // The slot whose base lies nearest codes the position in the fewest digits.
      s64 target = s64(dict->segments[copySegment].streamOffset);
      u32 best = 0;
      for (u32 s = 1; s < 8; ++s)
        if (std::llabs(target - slotBases[s]) < std::llabs(target - slotBases[best])) best = s;
      s64 base = slotBases[best];
      // The two signs split the positions without overlap: with base 100, target 97 is sign 0
      // value 0, target 100 is sign 0 value 3, and target 96 is sign 1 value 0.
      u32 sign = target >= base - 3 ? 0 : 1;
      writer.DictionaryCopy(copyLength, best, sign, sign == 0 ? u64(target - base + 3) : u64(base - target - 4));
      // The slot moves to where the decoder's reading will stop, not to where the copy began; a
      // wrong value here would misplace later copies that use this slot.
      slotBases[best] = DictionaryPositionAfterCopy(*dict, copySegment, copyLength);
      // Copied bytes become match sources like any others, while the recent distances stay as they
      // were.
      for (u64 i = 0; i < copyLength; ++i) finder.Insert(pos++);
      continue;
    }
    if (token.length == 0) {
      writer.Literal(data[pos]);
      finder.Insert(pos++);
    } else {
      writer.Match(token.length, cache.Code(token.distance));
      for (u32 i = 0; i < token.length; ++i) finder.Insert(pos++);
    }
  }
  writer.End();
  return out;
}

// Count must be at least 1 and must end within the segment's dictionary block, as the limit in
// EncodeLzBlock ensures.
s64 DictionaryPositionAfterCopy(const Dictionary& dict, u32 segment, u64 count) {
  // The decoder stops right after the symbol that completes the copy; its read
  // position then includes the four bytes of look-ahead.
  u64 remaining = count;
  u32 t = segment;
  while (remaining > dict.segments[t].contentLength) remaining -= dict.segments[t++].contentLength;
  const DictionarySegment& last = dict.segments[t];
  // Finds the first token whose output reaches the remaining count, since a copy can end inside a
  // match: with outputs 3, 10 and 12, a remainder of 5 picks the second token.
  size_t k = size_t(std::lower_bound(last.outputAfter.begin(), last.outputAfter.end(), u32(remaining)) -
                    last.outputAfter.begin());
  return s64(last.streamOffset + 4 + last.emittedAfter[k]);
}

}  // namespace tarnupack

// The LZ and range-coding codec: crafted symbol streams run through the codec
// by itself, and encoder output read back through archives.
#include <engine/tarnu/tarnu_lz_format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tarnu_test_support.h"

using namespace tarnutest;
using tarnupack::LzBlockWriter;

namespace {

std::vector<u8> Record(const tarnuLzParameters& p) {
  std::vector<u8> record(tarnuLzParameters::kRecordSize);
  p.ToRecord(record.data());
  return record;
}

// A symbol of a crafted block: a literal, or a match with its distance code.
struct Symbol {
  bool literal;
  u8 byte;
  u32 length;
  // Codes 0 to 3 name an entry of the recent distances; from 4 on the distance is the code minus
  // 3. Match(5, 33) thus copies five bytes from 30 back.
  u64 code;
};
Symbol Lit(u8 b) { return {true, b, 0, 0}; }
Symbol Match(u32 length, u64 code) { return {false, 0, length, code}; }

// The unpacked size comes from the caller and is not checked against the symbols, so a test can
// claim any size for them.
RawBlock Encode(const tarnuLzParameters& p, const std::vector<Symbol>& symbols, u32 unpacked) {
  RawBlock block;
  block.flags = 0x0004;
  block.unpacked = unpacked;
  LzBlockWriter writer(p, false, nullptr, &block.data);
  for (const Symbol& s : symbols) {
    if (s.literal)
      writer.Literal(s.byte);
    else
      writer.Match(s.length, s.code);
  }
  // Finishes the coded stream, so it has to come before the block is handed out.
  writer.End();
  return block;
}

// What the symbols mean, with the four recent distances starting at 0.
std::vector<u8> Expand(const std::vector<Symbol>& symbols) {
  std::vector<u8> out;
  u64 cache[4] = {};
  for (const Symbol& s : symbols) {
    if (s.literal) {
      out.push_back(s.byte);
      continue;
    }
    if (s.code < 4) {
      // Code 0 swaps entry 0 with itself and so repeats the last distance.
      std::swap(cache[0], cache[s.code]);
    } else {
      // Moves from the back so that no entry is overwritten before it is copied; the oldest one
      // drops out.
      for (int i = 3; i > 0; --i) cache[i] = cache[i - 1];
      cache[0] = s.code - 3;
    }
    // Byte by byte on the growing output, so a match longer than its distance repeats what it has
    // just written. The distance must be at least 1 and within the output, which is why the
    // invalid streams below are not run through here.
    for (u32 i = 0; i < s.length; ++i) out.push_back(out[out.size() - cache[0]]);
  }
  return out;
}

// Random bytes, so a copy from a wrong distance is very unlikely to give the right result.
std::vector<Symbol> Literals(size_t count, u32 seed) {
  std::vector<Symbol> symbols;
  for (u8 b : RandomBytes(count, seed)) symbols.push_back(Lit(b));
  return symbols;
}

tarnuLzParameters Params(u8 windowBits) { return tarnupack::DefaultLzParameters(windowBits, false); }

TEST(TarnuLzCodec, RecentDistancesFollowTheirExchangeRules) {
  // d >= 4 pushes a new distance, d = 1 swaps entries 0 and 1, d = 0 repeats.
  std::vector<Symbol> symbols = Literals(40, 1);
  symbols.push_back(Match(5, 30 + 3));  // distance 30
  symbols.push_back(Match(4, 7 + 3));   // distance 7, 30 moves to entry 1
  symbols.push_back(Match(6, 1));       // swap: 30 again
  symbols.push_back(Match(3, 0));       // repeat 30
  symbols.push_back(Match(2, 1));       // swap back: 7
  symbols.push_back(Match(9, 12 + 3));  // distance 12: 7 and 30 move to entries 1 and 2
  symbols.push_back(Match(5, 2));       // entry 2: 30
  // After the last match the entries are 30, 7, 12 and 0: code 2 exchanged 12 and 30 and left 7 in
  // place.
  std::vector<u8> expected = Expand(symbols);
  CodecRun run = RunLzCodec(Record(Params(10)), {Encode(Params(10), symbols, u32(expected.size()))}, 0);
  ASSERT_EQ(run.result, kTarnuOk);
  EXPECT_EQ(run.bytes, expected);
}

TEST(TarnuLzCodec, MaximumMatchAtTheChunkEdgeOverrunsTheChunk) {
  // W = 10: chunks of 1024. A 258-byte match that starts at 1023 completes in
  // the same chunk, which then holds 1024 + 257 bytes.
  std::vector<Symbol> symbols = Literals(1023, 2);
  symbols.push_back(Match(258, 1 + 3));
  for (int i = 0; i < 100; ++i) symbols.push_back(Match(258, 0));  // long runs of maximum matches
  std::vector<u8> expected = Expand(symbols);
  CodecRun run = RunLzCodec(Record(Params(10)), {Encode(Params(10), symbols, u32(expected.size()))}, 0);
  ASSERT_EQ(run.result, kTarnuOk);
  ASSERT_GE(run.chunkLengths.size(), 2u);
  // 1023 literals and 258 copied bytes make 1281.
  EXPECT_EQ(run.chunkLengths[0], 1024u + 257u);
  EXPECT_EQ(run.bytes, expected);
}

TEST(TarnuLzCodec, DistancesReachIntoThePreviousChunk) {
  // Position 1500 lies 476 bytes into the second chunk; distance 1000 reads the
  // 524 bytes the first chunk ended with, then continues in the second.
  std::vector<Symbol> symbols = Literals(1500, 3);
  symbols.push_back(Match(200, 1000 + 3));
  // Starts at position 1700 and reads from 676, which lies in the first chunk at the same offset
  // that 1700 has in the second.
  symbols.push_back(Match(258, 1024 + 3));  // exactly one chunk back
  std::vector<u8> expected = Expand(symbols);
  CodecRun run = RunLzCodec(Record(Params(10)), {Encode(Params(10), symbols, u32(expected.size()))}, 0);
  ASSERT_EQ(run.result, kTarnuOk);
  EXPECT_EQ(run.bytes, expected);
}

TEST(TarnuLzCodec, InvalidDistancesFailTheChunk) {
  struct Case {
    const char* what;
    std::vector<Symbol> symbols;
  };
  std::vector<Symbol> beyondPrevious = Literals(1500, 4);
  beyondPrevious.push_back(Match(10, 1501 + 3));  // 476 + 1025: before the previous chunk began
  std::vector<Symbol> beforeStart = Literals(10, 5);
  // Ten bytes have been written, so distance 11 points one byte before the block.
  beforeStart.push_back(Match(4, 11 + 3));  // in the first chunk of the block
  std::vector<Symbol> zeroDistance = {Lit('a'), Match(3, 0)};  // a fresh cache holds 0
  for (const Case& c : {Case{"beyond the previous chunk", beyondPrevious}, Case{"before the block", beforeStart},
                        Case{"distance 0", zeroDistance}}) {
    // The claimed size is far larger than the symbols produce, so the match is not stopped by the
    // end of the block but by its distance.
    CodecRun run = RunLzCodec(Record(Params(10)), {Encode(Params(10), c.symbols, 100000)}, 0);
    EXPECT_EQ(run.result, kTarnuReadFailed) << c.what;
  }
}

TEST(TarnuLzCodec, ParameterRecordsOutsideSafeRangesAreRefused) {
  struct Case {
    const char* what;
    void (*change)(tarnuLzParameters&);
    // Whether the block is flagged as using a dictionary. The LN, PN, LB and PB fields only count
    // in that case, as the last entry shows by clearing two of them without harm.
    bool dictionary;
    s32 expected;
  };
  const Case cases[] = {
      {"W 31", [](tarnuLzParameters& p) { p.windowBits = 31; }, false, kTarnuBadFormat},
      {"F 4", [](tarnuLzParameters& p) { p.flags = 4; }, false, kTarnuBadFormat},
      {"C 9", [](tarnuLzParameters& p) { p.contexts = 9; }, false, kTarnuBadFormat},
      {"C 0", [](tarnuLzParameters& p) { p.contexts = 0; }, false, kTarnuBadFormat},
      {"N 0", [](tarnuLzParameters& p) { p.distanceModels = 0; }, false, kTarnuBadFormat},
      {"B 0", [](tarnuLzParameters& p) { p.distanceBits = 0; }, false, kTarnuBadFormat},
      {"B 17", [](tarnuLzParameters& p) { p.distanceBits = 17; }, false, kTarnuBadFormat},
      {"LN 0", [](tarnuLzParameters& p) { p.lengthModels = 0; }, true, kTarnuBadFormat},
      {"PN 0", [](tarnuLzParameters& p) { p.positionModels = 0; }, true, kTarnuBadFormat},
      {"LB 0", [](tarnuLzParameters& p) { p.lengthBits = 0; }, true, kTarnuBadFormat},
      {"LB 17", [](tarnuLzParameters& p) { p.lengthBits = 17; }, true, kTarnuBadFormat},
      {"PB 17", [](tarnuLzParameters& p) { p.positionBits = 17; }, true, kTarnuBadFormat},
      {"models beyond the memory limit", [](tarnuLzParameters& p) { p.distanceBits = 16; p.distanceModels = 200; },
       false, kTarnuOutOfMemory},
      {"no dictionary: its fields are unused", [](tarnuLzParameters& p) { p.lengthModels = 0; p.lengthBits = 0; },
       false, kTarnuOk},
  };
  for (const Case& c : cases) {
    // Starts from a record that is valid with a dictionary as well, so the one change decides the
    // outcome.
    tarnuLzParameters p = tarnupack::DefaultLzParameters(12, true);
    c.change(p);
    std::vector<RawBlock> blocks(1);
    blocks[0].flags = c.dictionary ? 0x0005 : 0x0004;
    // Filler: only the result of setting up the codec is looked at, not that of decoding.
    blocks[0].data.assign(4000, 1);
    CodecRun run = RunLzCodec(Record(p), blocks, 0);
    EXPECT_EQ(run.initialiseResult, c.expected) << c.what;
  }
  // A record cut short.
  std::vector<u8> shortRecord = Record(Params(12));
  shortRecord.resize(6);
  tarnuLzParameters p = Params(12);
  RawArchive raw;
  raw.blocks.push_back(Encode(p, Literals(10, 1), 10));
  raw.files.push_back({"a.bin", 0, {0}});
  raw.record = shortRecord;
  MemoryOpener opener;
  opener.files["a.tarnu"] = raw.Serialise()[0];
  // The block data follows the record and would otherwise stand in for its missing bytes, so it is
  // removed to let the file end within the record.
  opener.files["a.tarnu"].resize(opener.files["a.tarnu"].size() - raw.blocks[0].data.size());  // ends inside it
  tarnuArchive* archive = nullptr;
  EXPECT_EQ(tarnuArchive::Open("a.tarnu", &opener, tarnuOptions(), &archive), kTarnuReadFailed);
}

TEST(TarnuLzCodec, UnsupportedFeatureFailsEveryBlock) {
  tarnuLzParameters p = Params(12);
  p.flags = tarnuLzParameters::kUnsupportedFeature;
  // The block is encoded with ordinary parameters; only the record carries the flag. Setting up
  // succeeds, so such an archive can be mounted, and the error comes with the blocks.
  CodecRun run = RunLzCodec(Record(p), {Encode(Params(12), Literals(10, 1), 10)}, 0);
  EXPECT_EQ(run.initialiseResult, kTarnuOk);
  EXPECT_EQ(run.result, kTarnuBadFormat);
}

// Encoder output through the archive reader, for every window size.
TEST(TarnuLzArchive, EncoderOutputDecodesAcrossWindowSizes) {
  std::vector<u8> data = TextLikeBytes(120000, 7);
  // A run of one byte lets the encoder use distance 1 over and over.
  std::vector<u8> run(3000, 'x');  // maximum-length matches
  data.insert(data.end(), run.begin(), run.end());
  // A distance of 1500 is more than one chunk of 1024 at the smallest window, and within the
  // window from 11 bits on.
  std::vector<u8> noise = RandomBytes(1500, 8);  // repeated 1500 bytes later: far distances
  data.insert(data.end(), noise.begin(), noise.end());
  data.insert(data.end(), noise.begin(), noise.end());
  std::vector<u8> tail = TextLikeBytes(40000, 9);
  data.insert(data.end(), tail.begin(), tail.end());
  for (u8 w = 10; w <= 20; ++w) {
    tarnupack::PackOptions options;
    options.kind = tarnupack::BlockKind::Lz;
    options.windowBits = w;
    // 166000 bytes become three blocks, and from 17 bits on the window is larger than any of them.
    options.blockSize = 70000;
    PackedArchive packed = Pack({{"f.bin", data}}, options);
    MemoryOpener opener;
    opener.Add("", packed.files);
    tarnuArchive* archive = nullptr;
    ASSERT_EQ(tarnuArchive::Open("test.tarnu", &opener, tarnuOptions(), &archive), kTarnuOk) << int(w);
    tarnuStream* stream = archive->OpenFile("f.bin", "rb");
    ASSERT_NE(stream, nullptr);
    // The step changes with the window, from 787 to 797 bytes, so reads do not line up with the
    // chunks.
    EXPECT_EQ(ReadAll(stream, 777 + w), data) << "W " << int(w);
    EXPECT_EQ(stream->State(), tarnuStream::kEnded);
    // Guards the test itself: a packer that merely stored the bytes would read back correctly but
    // fail here.
    EXPECT_LT(packed.files[0].bytes.size(), data.size() / 2) << int(w);
    delete archive;
  }
}

// ---- dictionary copies ------------------------------------------------------

std::vector<u8> Slice(const std::vector<u8>& v, size_t from, size_t length) {
  return std::vector<u8>(v.begin() + from, v.begin() + from + length);
}
void Append(std::vector<u8>& to, const std::vector<u8>& what) { to.insert(to.end(), what.begin(), what.end()); }

struct DictionaryFixture {
  std::vector<u8> dictionary;
  DictionaryFixture() {
    // Four dictionary blocks of different character, so their stored models differ.
    Append(dictionary, TextLikeBytes(65536, 20));
    Append(dictionary, RandomBytes(65536, 21));
    std::vector<u8> letters(65536);
    // Uses only the letters A to E, with a pattern that shifts every 13 bytes.
    for (size_t i = 0; i < letters.size(); ++i) letters[i] = u8('A' + (i * 7 + i / 13) % 5);
    Append(dictionary, letters);
    Append(dictionary, RandomBytes(65536, 23));
  }
  PackedArchive PackFile(const std::vector<u8>& data, u8 windowBits) const {
    tarnupack::PackOptions options;
    options.kind = tarnupack::BlockKind::Lz;
    options.windowBits = windowBits;
    options.dictionary = dictionary;
    // Larger than the data of any test here, so the file is a single block and its copies are all
    // decoded in one go.
    options.blockSize = 1 << 20;
    return Pack({{"f.bin", data}}, options);
  }
};

// Opens a packed archive, reads f.bin in the given steps and passes on the error code, which has
// to be fetched before the archive is deleted.
std::vector<u8> ReadBack(const PackedArchive& packed, size_t step, s32* lastError = nullptr) {
  MemoryOpener opener;
  opener.Add("", packed.files);
  tarnuArchive* archive = nullptr;
  EXPECT_EQ(tarnuArchive::Open("test.tarnu", &opener, tarnuOptions(), &archive), kTarnuOk);
  if (archive == nullptr) return {};
  tarnuStream* stream = archive->OpenFile("f.bin", "rb");
  std::vector<u8> out = ReadAll(stream, step);
  if (lastError != nullptr) *lastError = archive->LastError();
  delete archive;
  return out;
}

TEST(TarnuLzDictionary, CopiesDecodeAndCostLittle) {
  DictionaryFixture fixture;
  const auto& d = fixture.dictionary;
  std::vector<u8> data;
  Append(data, Slice(d, 65536 + 4096 * 2, 9000));  // random: only a copy makes it small
  Append(data, TextLikeBytes(500, 30));
  // Starts 20480 bytes into the fourth dictionary block and ends at 40480, so it stays within that
  // block.
  Append(data, Slice(d, 65536 * 3 + 4096 * 5, 20000));  // spans segments
  Append(data, Slice(d, 65536 + 4096 * 2, 300));          // the same position again
  Append(data, Slice(d, 65536 * 3, 4096));
  PackedArchive packed = fixture.PackFile(data, 16);
  // Of the 33896 bytes packed, all but 500 come from the dictionary, which is why the limit below
  // can allow just 4000 bytes beyond it.
  EXPECT_EQ(packed.stats.dictionaryBlocks, 4u);
  EXPECT_EQ(ReadBack(packed, 1000), data);
  // The file's own block is small: its random bytes came from the dictionary.
  EXPECT_LT(packed.files[0].bytes.size(), d.size() + 4000);
}

TEST(TarnuLzDictionary, ACopyLongerThanTheBufferContinuesAcrossReads) {
  // W = 10: chunks of 1024; a copy of 30000 bytes fills many chunks, and the
  // main stream resumes exactly after it.
  DictionaryFixture fixture;
  std::vector<u8> data = Slice(fixture.dictionary, 65536 + 4096, 30000);
  // These eleven bytes are not in the copy, so they show at once if the main stream resumes a byte
  // early or late.
  Append(data, std::vector<u8>{'e', 'n', 'd', ' ', 'o', 'f', ' ', 'f', 'i', 'l', 'e'});
  Append(data, Slice(fixture.dictionary, 65536 * 3 + 4096 * 3, 5000));
  PackedArchive packed = fixture.PackFile(data, 10);
  // From single bytes, which interrupt the copy at every position, to a step larger than the whole
  // file of 35011 bytes.
  for (size_t step : {size_t(1), size_t(333), size_t(4096), size_t(100000)})
    EXPECT_EQ(ReadBack(packed, step), data) << step;
}

TEST(TarnuLzDictionary, AFourthDictionaryBlockRotatesTheModelSlots) {
  // Blocks 0, 1, 2 fill the three slots; block 3 replaces the slot named by the
  // rotating index (block 0's); going back to 0 then replaces block 1's.
  DictionaryFixture fixture;
  const auto& d = fixture.dictionary;
  std::vector<u8> data;
  // After the second use of block 0 the slots hold 3, 0 and 2. Block 1 was put out and has to be
  // loaded again, while 3 is still held when its turn comes.
  for (u32 block : {0u, 1u, 2u, 3u, 0u, 1u, 3u, 2u}) {
    Append(data, Slice(d, 65536 * block + 4096 * (1 + block), 2000));
    // Text between the copies, so decoding keeps returning from the dictionary's models to the
    // block's own.
    Append(data, TextLikeBytes(64, block));
  }
  PackedArchive packed = fixture.PackFile(data, 14);
  EXPECT_EQ(ReadBack(packed, 4096), data);
}

TEST(TarnuLzDictionary, CopiesNeedStoredModels) {
  DictionaryFixture fixture;
  std::vector<u8> data = Slice(fixture.dictionary, 4096, 3000);
  PackedArchive packed = fixture.PackFile(data, 14);
  // With an offset of 0 the line below would change the archive's header instead of the record.
  ASSERT_NE(packed.stats.parameterRecordOffset, 0u);
  packed.files[0].bytes[packed.stats.parameterRecordOffset + 1] = 0;  // F bit 0 cleared
  s32 error = 0;
  // The archive still mounts. Its file begins with a copy, so not a single byte can be delivered.
  EXPECT_TRUE(ReadBack(packed, 4096, &error).empty());
  EXPECT_EQ(error, kTarnuBadFormat);
}

}  // namespace

namespace {

// The hook is a plain function pointer without a context argument, so the count has to be global.
int g_outOfMemoryShown = 0;
void CountOutOfMemory() { ++g_outOfMemoryShown; }
void* FailingMalloc(size_t) { return nullptr; }

TEST(TarnuLzDictionary, OutOfMemoryLoadingStoredModelsIsShownAndFailsTheRead) {
  DictionaryFixture fixture;
  std::vector<u8> data = Slice(fixture.dictionary, 65536 + 4096, 5000);
  PackedArchive packed = fixture.PackFile(data, 12);
  MemoryOpener opener;
  opener.Add("", packed.files);
  tarnuArchive* archive = nullptr;
  ASSERT_EQ(tarnuArchive::Open("test.tarnu", &opener, tarnuOptions(), &archive), kTarnuOk);
  tarnuStream* stream = archive->OpenFile("f.bin", "rb");
  ASSERT_NE(stream, nullptr);
  // Set up after the mount and the open, so only memory requested while reading can fail.
  g_outOfMemoryShown = 0;
  g_tarnuShowOutOfMemory = CountOutOfMemory;
  // free stays the real one, because memory handed out before the switch may still be released
  // during the read.
  tarnuSetAllocator(FailingMalloc, std::free);
  std::vector<u8> out(data.size());
  u64 got = stream->Read(out.data(), 1, out.size());
  // Restored before the checks. No ASSERT stands between the switch and this line, so the failing
  // allocator cannot stay in place for later tests.
  tarnuSetAllocator(std::malloc, std::free);
  g_tarnuShowOutOfMemory = nullptr;
  EXPECT_LT(got, data.size());
  EXPECT_EQ(stream->State(), tarnuStream::kFailed);
  EXPECT_EQ(archive->LastError(), kTarnuOutOfMemory);
  // Reported exactly once, even though the read also fails with its own error code.
  EXPECT_EQ(g_outOfMemoryShown, 1);
  delete archive;
}

}  // namespace

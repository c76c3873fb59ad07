/*
 * Checks the decompression calls in both their forms, streamed through a handle and in one call,
 * against data compressed by the test itself. Stream and OneCall wrap the two forms, and a table
 * of stream kinds drives the round-trip, truncation and small-buffer tests. Failures are judged by
 * return value, by the recorded error code and by part of the error text. The fixture starts and
 * stops the module around each test, so handle numbers begin afresh. The last test installs hooks
 * that stand for a running application and has to remove them again, as they are shared state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "compression_source.h"
#include "compression_writers.h"
#include "core/compression/compression.h"
#include "core/error/error_store.h"

namespace {

// A runtime thread with errors recorded, as during an application run, and a fresh module.
struct CompressionTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    CompressionInit();
  }
  void TearDown() override {
    // Some tests end with handles still open, while another expects numbering to start at 1, so
    // the module's stop and start must leave no slot taken.
    CompressionTerminate();
    ThreadRecordRelease();
  }
  // Tests often call this after vktCompressionGetError, so the text has to outlive the taking of
  // the code.
  static std::string LastText() { return ErrorGetString(VKT_MODULE_COMPRESSION); }
  static bool LastTextHas(const std::string& part) { return LastText().find(part) != std::string::npos; }
};

// Streams the whole input in reads of `chunk` bytes; false on the first failing read.
// Stored data has no end of its own: its reader reports the input's end as a failed read.
bool Stream(const Bytes& input, s32 algorithm, s32 chunk, Bytes* out, bool stored = false) {
  Source src{&input};
  s32 handle = vktCompressionDecompInit(algorithm, ReadSource, &src);
  if (!handle) return false;
  Bytes buffer(chunk);
  bool ok = true;
  for (;;) {
    // The call overwrites length with the bytes produced, so the full chunk size is asked for
    // again each time.
    s32 length = chunk;
    if (vktCompressionDecompRead(handle, buffer.data(), &length) != 0) {
      // This is reached for stored data whose size is a multiple of the chunk: 2048 bytes in
      // chunks of 1 give 2048 full reads, then a failing one. Any other error code still counts as
      // failure.
      ok = stored && vktCompressionGetError() == VKT_COMPRESSION_ERR_INSUFF;
      break;
    }
    out->insert(out->end(), buffer.begin(), buffer.begin() + length);
    // A short read is the end: 5000 bytes in chunks of 777 give six full reads and one of 338.
    // When compressed output ends exactly on a chunk, the next read must succeed with length 0.
    if (length < chunk) break;
  }
  // Runs after failed reads as well, so the handle's slot is given back either way.
  vktCompressionDecompFinal(handle);
  return ok;
}

// Lets the module allocate the output, copies it and frees it with std::free. On failure it checks
// that pointer and length were cleared, so callers need not. The hook test does not use it,
// because AppRun's heap set would keep the freed pointer.
bool OneCall(const Bytes& input, s32 algorithm, Bytes* out) {
  void* output = nullptr;
  s32 length = 0;
  if (vktCompressionDecomp(input.data(), static_cast<s32>(input.size()), &output, &length, algorithm) != 0) {
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(length, 0);
    return false;
  }
  out->assign(static_cast<u8*>(output), static_cast<u8*>(output) + length);
  std::free(output);
  return true;
}

// One way of packing data, with the algorithm that a caller would name for it. make is a plain
// function pointer, so its lambdas cannot capture anything.
struct Kind {
  const char* name;
  s32 algorithm;
  Bytes (*make)(const Bytes&);
};

// Stored data is its own packed form. The gzip row with fields makes the reader step over an extra
// field, a name, a comment and a header checksum before the data starts; the last row has no size
// in its header and relies on the end marker.
const Kind kKinds[] = {
    {"stored", VKT_COMPRESSION_STORED, [](const Bytes& d) { return d; }},
    {"zlib", VKT_COMPRESSION_ZLIB, [](const Bytes& d) { return Deflate(d, 15); }},
    {"gzip", VKT_COMPRESSION_GZIP, [](const Bytes& d) { return Deflate(d, 31); }},
    {"gzip+fields", VKT_COMPRESSION_GZIP,
     [](const Bytes& d) {
       // Deflate keeps a pointer to these bytes while it writes the header, so they have to live
       // until it returns.
       Bytes extra{1, 2, 3, 4, 5};
       return Deflate(d, 31, "level01.dat", "made by the test", &extra);
     }},
    {"lzma", VKT_COMPRESSION_LZMA, [](const Bytes& d) { return LzmaAlone(d); }},
    {"lzma-unknown-size", VKT_COMPRESSION_LZMA, [](const Bytes& d) { return LzmaAlone(d, 1u << 16, false); }},
};

// Runs each kind at each size with the algorithm detected and then named, through three chunk
// sizes, a module-allocated buffer and a caller's buffer.
TEST_F(CompressionTest, EveryKindRoundTripsStreamedAndInOneCall) {
  // Sizes around the 2048-byte zlib input buffer and one that inflates many times over.
  for (size_t size : {1u, 2047u, 2048u, 5000u, 300000u}) {
    // The size doubles as the seed, so the sizes do not share one byte sequence.
    const Bytes data = SampleData(size, static_cast<uint32_t>(size));
    for (const Kind& kind : kKinds) {
      if (kind.algorithm == VKT_COMPRESSION_STORED && size < 13) continue;  // too short to tell from a header
      const Bytes input = kind.make(data);
      // The casts give the braced list a single element type.
      for (s32 algorithm : {s32(VKT_COMPRESSION_DETECT), kind.algorithm}) {
        SCOPED_TRACE(std::string(kind.name) + " size " + std::to_string(size) + " alg " + std::to_string(algorithm));
        for (s32 chunk : {1, 777, 65536}) {
          // Byte-wise reads of the 300000-byte case would add 300000 calls for each of the 12
          // pairs of kind and algorithm.
          if (chunk == 1 && size > 5000) continue;
          Bytes streamed;
          ASSERT_TRUE(Stream(input, algorithm, chunk, &streamed, kind.algorithm == VKT_COMPRESSION_STORED)) << LastText();
          EXPECT_TRUE(streamed == data);
        }
        Bytes whole;
        ASSERT_TRUE(OneCall(input, algorithm, &whole)) << LastText();
        EXPECT_TRUE(whole == data);
        // Into the caller's own buffer of exactly the right size.
        Bytes exact(data.size());
        void* out = exact.data();
        s32 length = static_cast<s32>(exact.size());
        // A non-null pointer means the caller's buffer is used. An exact fit must be accepted,
        // with no spare byte demanded.
        ASSERT_EQ(vktCompressionDecomp(input.data(), static_cast<s32>(input.size()), &out, &length, algorithm), 0)
            << LastText();
        EXPECT_EQ(length, static_cast<s32>(data.size()));
        EXPECT_TRUE(exact == data);
      }
    }
  }
}

// One byte is too short for any of the headers, so detection must treat it as stored data and hand
// it back.
TEST_F(CompressionTest, OneByteBlockStillGrowsItsBuffer) {
  const Bytes one{0x42};
  Bytes out;
  ASSERT_TRUE(OneCall(one, VKT_COMPRESSION_DETECT, &out)) << LastText();
  EXPECT_EQ(out, one);
}

// Init itself fails, since it looks at the data before giving out a handle. The text carries the
// numbers: 2 for the zlib data found, 4 for the LZMA asked for.
TEST_F(CompressionTest, WrongAlgorithmIsNamedWithDetectedAndGiven) {
  const Bytes input = Deflate(SampleData(100), 15);
  Source src{&input};
  EXPECT_EQ(vktCompressionDecompInit(VKT_COMPRESSION_LZMA, ReadSource, &src), 0);
  EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_BAD_DATA);
  EXPECT_TRUE(LastTextHas("Wrong algorithm 2 detected when decompression data (user specified 4)")) << LastText();
}

// The stream is valid LZMA, but its 16 MiB dictionary makes detection pass it over. The output is
// therefore the whole input, header included, and not the 100 sample bytes.
TEST_F(CompressionTest, LzmaWithHugeDictionaryIsStoredData) {
  const Bytes input = LzmaAlone(SampleData(100), 16u << 20);
  Bytes out;
  ASSERT_TRUE(OneCall(input, VKT_COMPRESSION_DETECT, &out));
  EXPECT_EQ(out, input);
}

// What `xz --format=lzma` writes: a header whose size is unknown (eight 0xFF
// bytes) and data that ends with the end marker.
TEST_F(CompressionTest, LzmaFromTheCommandLineToolWithUnknownSizeDecodes) {
  const Bytes input{0x5d, 0x00, 0x00, 0x80, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00,
                    0x24, 0x1a, 0x48, 0x98, 0x65, 0x38, 0x70, 0x6a, 0xf2, 0xb4, 0x4f, 0xe8, 0x6c, 0x76,
                    0x9d, 0xc0, 0x43, 0x44, 0xe3, 0x82, 0x61, 0x0b, 0x12, 0xfd, 0x30, 0x5b, 0x47, 0x45,
                    0x52, 0xe7, 0x52, 0x3e, 0xab, 0xc9, 0x14, 0x20, 0x29, 0x7b, 0x52, 0x05, 0x86, 0xe3,
                    0x91, 0x2c, 0x4b, 0x6a, 0xd3, 0xff, 0xff, 0x50, 0x50, 0x00, 0x00};
  const std::string text = "Hidden objects wait behind the curtain. Hidden objects wait behind the curtain.\n";
  // With detection on, the unknown size must not stop the header from being recognised as LZMA.
  for (s32 algorithm : {s32(VKT_COMPRESSION_DETECT), s32(VKT_COMPRESSION_LZMA)}) {
    Bytes out;
    ASSERT_TRUE(OneCall(input, algorithm, &out)) << LastText();
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
    Bytes streamed;
    // The text is 80 bytes, so chunks of 7 give eleven full reads and a last one of 3, which must
    // end the stream without an error.
    ASSERT_TRUE(Stream(input, algorithm, 7, &streamed, false)) << LastText();
    EXPECT_EQ(std::string(streamed.begin(), streamed.end()), text);
  }
}

// A stream cut short never counts as a success: not streamed, not in one call, for any kind.
TEST_F(CompressionTest, TruncatedStreamFailsWithInputEndedText) {
  const Bytes data = SampleData(100000);
  for (const Kind& kind : kKinds) {
    // A cut piece of stored data is still complete stored data, so there is nothing to detect.
    if (kind.algorithm == VKT_COMPRESSION_STORED) continue;
    SCOPED_TRACE(kind.name);
    Bytes input = kind.make(data);
    // Two thirds keeps the header whole, so Init still recognises the kind and the failure falls
    // on the read.
    input.resize(input.size() * 2 / 3);
    Source src{&input};
    s32 handle = vktCompressionDecompInit(VKT_COMPRESSION_DETECT, ReadSource, &src);
    ASSERT_NE(handle, 0);
    // Twice the data size, so the read cannot be satisfied before the input runs out.
    Bytes big(data.size() * 2);
    s32 length = static_cast<s32>(big.size());
    EXPECT_EQ(vktCompressionDecompRead(handle, big.data(), &length), 1);
    // A failed read of compressed data reports no bytes, even though part of the output could be
    // decoded.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_INSUFF);
    EXPECT_TRUE(LastTextHas("Input stream ended before all output data could be produced")) << LastText();
    // The handle stays failed.
    length = 10;
    // A second read must repeat the error and not go on from the half-finished state.
    EXPECT_EQ(vktCompressionDecompRead(handle, big.data(), &length), 1);
    EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_INSUFF);
    vktCompressionDecompFinal(handle);

    Bytes out;
    EXPECT_FALSE(OneCall(input, VKT_COMPRESSION_DETECT, &out));
    EXPECT_TRUE(LastTextHas("Input stream ended before all output data could be produced")) << LastText();
  }
}

// One byte too few, 4999 for 5000, must be a failure and not a silently shortened result.
TEST_F(CompressionTest, OneCallIntoTooSmallBufferFails) {
  const Bytes data = SampleData(5000);
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Bytes input = kind.make(data);
    Bytes small(data.size() - 1);
    void* out = small.data();
    s32 length = static_cast<s32>(small.size());
    EXPECT_EQ(vktCompressionDecomp(input.data(), static_cast<s32>(input.size()), &out, &length, 0), 1);
    // The caller's pointer is cleared too, although the memory is not the module's; a caller has
    // to keep another reference, as the vector does here.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0);
  }
}

TEST_F(CompressionTest, GzipTrailerIsChecked) {
  const Bytes data = SampleData(4000);
  const Bytes good = Deflate(data, 31);
  // A gzip member ends with a 4-byte CRC and a 4-byte size, low byte first. Offset 8 hits the
  // first CRC byte. Offset 3 hits the second size byte: 4000 is 0x0FA0, and flipping its bit gives
  // 0x0EA0, or 3744. In both cases the compressed data itself is intact, so only the trailer check
  // can fail.
  struct Case {
    const char* name;
    size_t offsetFromEnd;  // byte flipped; 0 = trailer cut off
    s32 code;
    const char* text;
  } cases[] = {
      {"crc", 8, VKT_COMPRESSION_ERR_BAD_DATA, "incorrect data format or corrupt data"},
      {"size", 3, VKT_COMPRESSION_ERR_BAD_DATA, "incorrect data format or corrupt data"},
      {"missing", 0, VKT_COMPRESSION_ERR_INSUFF, "Input stream ended before all output data could be produced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input = good;
    // Without an offset, all 8 trailer bytes are removed. That counts as input ending early, not
    // as bad data.
    if (c.offsetFromEnd) input[input.size() - c.offsetFromEnd] ^= 0x01;
    else input.resize(input.size() - 8);
    Bytes out;
    EXPECT_FALSE(Stream(input, VKT_COMPRESSION_GZIP, 65536, &out));
    EXPECT_EQ(vktCompressionGetError(), c.code);
    EXPECT_TRUE(LastTextHas(c.text)) << LastText();
    EXPECT_FALSE(OneCall(input, VKT_COMPRESSION_GZIP, &out));
  }
}

TEST_F(CompressionTest, CorruptZlibFailsWithDataText) {
  Bytes input = Deflate(SampleData(4000), 15);
  // The damage sits in the middle so that the header survives and detection still picks zlib.
  input[input.size() / 2] ^= 0xFF;
  input[input.size() / 2 + 1] ^= 0x5A;
  input[input.size() - 1] ^= 0x01;  // the checksum, if the data happens to survive
  Bytes out;
  EXPECT_FALSE(OneCall(input, 0, &out));
  EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_BAD_DATA);
  EXPECT_TRUE(LastTextHas("incorrect data format or corrupt data")) << LastText();
}

TEST_F(CompressionTest, FifthHandleFailsAndFinalFreesOne) {
  const Bytes input = Deflate(SampleData(100), 15);
  // Each stream needs its own Source, because a shared position would let one stream eat the bytes
  // of another.
  Source sources[5] = {{&input}, {&input}, {&input}, {&input}, {&input}};
  s32 handles[4];
  for (int i = 0; i < 4; ++i) {
    handles[i] = vktCompressionDecompInit(0, ReadSource, &sources[i]);
    // Handles are slot numbers counted from 1, which leaves 0 free to mean failure.
    EXPECT_EQ(handles[i], i + 1);
  }
  EXPECT_EQ(vktCompressionDecompInit(0, ReadSource, &sources[4]), 0);
  EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_TOO_MANY);
  EXPECT_TRUE(LastTextHas("Out of vktDecompressionHandle handles")) << LastText();

  EXPECT_EQ(vktCompressionDecompFinal(handles[1]), 0);
  u8 buffer[8];
  s32 length = sizeof buffer;
  // A closed handle is refused as a bad parameter, and the text names it in hex.
  EXPECT_EQ(vktCompressionDecompRead(handles[1], buffer, &length), 1);
  EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_PARAM);
  EXPECT_TRUE(LastTextHas("Invalid vktDecompressionStruct descriptor 0x2")) << LastText();
  // Rewound so that detection starts at the first byte, whether or not the refused Init read
  // anything.
  sources[4].pos = 0;
  // The freed slot is used again, so an old copy of handle 2 would now refer to this new stream.
  EXPECT_EQ(vktCompressionDecompInit(0, ReadSource, &sources[4]), 2);
}

TEST_F(CompressionTest, ParameterErrors) {
  const Bytes input{1, 2, 3};
  void* out = nullptr;
  s32 length = 0;
  // Each row breaks one rule and keeps the other arguments valid, so the text shows which check
  // fired. The texts are matched letter by letter, in the module's own spelling.
  struct Case {
    const void* in;
    s32 inLength;
    void** out;
    s32* outLength;
    s32 algorithm;
    const char* text;
  } cases[] = {
      {nullptr, 3, &out, &length, 0, "Null ptr bufferIn or bufferOut"},
      {input.data(), 3, nullptr, &length, 0, "Null ptr bufferIn or bufferOut"},
      {input.data(), 3, &out, &length, 5, "Invalid compresion algorithm"},
      {input.data(), 0, &out, &length, 0, "zero input length supplied"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vktCompressionDecomp(c.in, c.inLength, c.out, c.outLength, c.algorithm), 1);
    EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_PARAM);
    EXPECT_TRUE(LastTextHas(c.text)) << LastText();
  }
  u8 own[4];
  void* given = own;
  s32 zero = 0;
  // Zero is a fine starting length when the module allocates, but with the caller's buffer it
  // would mean no room, so it is refused.
  EXPECT_EQ(vktCompressionDecomp(input.data(), 3, &given, &zero, 0), 1);
  EXPECT_TRUE(LastTextHas("valid lenOut required")) << LastText();

  Source src{&input};
  s32 handle = vktCompressionDecompInit(0, ReadSource, &src);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(vktCompressionDecompRead(handle, own, &zero), 1);
  EXPECT_TRUE(LastTextHas("*lenOut is zero")) << LastText();
  // An unknown algorithm and a missing reader both give handle 0.
  EXPECT_EQ(vktCompressionDecompInit(7, ReadSource, &src), 0);
  EXPECT_EQ(vktCompressionDecompInit(0, nullptr, &src), 0);
  EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_PARAM);
}

// Stored data: a read after the input ended fails and leaves *length as the caller set it.
TEST_F(CompressionTest, StoredReadAfterEndFailsUntouched) {
  const Bytes input = SampleData(20);
  Source src{&input};
  s32 handle = vktCompressionDecompInit(VKT_COMPRESSION_STORED, ReadSource, &src);
  ASSERT_NE(handle, 0);
  u8 buffer[64];
  s32 length = sizeof buffer;
  // The first read is short, 20 bytes of 64, yet succeeds; the end of the input becomes an error
  // only on the next read.
  ASSERT_EQ(vktCompressionDecompRead(handle, buffer, &length), 0);
  EXPECT_EQ(length, 20);
  // 33 differs from 0, 20 and 64, so a write to length by the failing call would show.
  length = 33;
  EXPECT_EQ(vktCompressionDecompRead(handle, buffer, &length), 1);
  EXPECT_EQ(length, 33);
  EXPECT_EQ(vktCompressionGetError(), VKT_COMPRESSION_ERR_INSUFF);
}

// A reader that claims more than it was asked for cannot push data past the buffer.
TEST_F(CompressionTest, OverclaimingReaderIsClamped) {
  // Fills exactly what was asked but reports 1000 bytes more. The lambda captures nothing, so it
  // converts to the plain read function that Init takes.
  auto liar = [](vktDecompReadRequest* pair, void*) -> s32 {
    std::memset(pair->buffer, 'x', static_cast<size_t>(pair->size));
    return pair->size + 1000;
  };
  s32 handle = vktCompressionDecompInit(VKT_COMPRESSION_STORED, liar, nullptr);
  ASSERT_NE(handle, 0);
  u8 buffer[16];
  s32 length = sizeof buffer;
  EXPECT_EQ(vktCompressionDecompRead(handle, buffer, &length), 0);
  // The count must be cut to the 16 bytes asked for, not taken from the reader's answer.
  EXPECT_EQ(length, 16);
  vktCompressionDecompFinal(handle);
}

}  // namespace

namespace {

// While an application runs, its read functions are called as application code and
// the memory handed out comes from its memory manager; the one-call form's own
// reader is runtime code.
struct AppRun {
  // The hooks are plain functions without a user pointer, so their state is static. It outlives a
  // test and has to be reset by hand.
  static inline bool running = true;
  static inline int invoked = 0, mallocs = 0, reallocs = 0, frees = 0;
  static bool Running() { return running; }
  // Counts the call and passes it on, so invoked tells whether a reader was run as application
  // code.
  static s32 Invoke(vktDecompReadFn read, vktDecompReadRequest* request, void* user) {
    ++invoked;
    return read(request, user);
  }
  // The application's heap: whatever is left in it goes when the run ends.
  static inline std::set<void*> heap;
  // Notes the pointer in heap before handing it out; insert returns the stored entry, whose value
  // is that same pointer.
  static void* Malloc(size_t n) {
    ++mallocs;
    return *heap.insert(std::malloc(n)).first;
  }
  static void* Realloc(void* p, size_t n) {
    ++reallocs;
    // Erased before the call, since realloc may move the block and make the old address invalid. A
    // null p erases nothing and realloc then acts as malloc.
    heap.erase(p);
    return *heap.insert(std::realloc(p, n)).first;
  }
  static void Free(void* p) {
    ++frees;
    heap.erase(p);
    std::free(p);
  }
  // Releases the leftovers without touching frees, so the counter shows the module's own calls and
  // direct calls to Free.
  static void EndRun() {
    for (void* p : heap) std::free(p);
    heap.clear();
  }
};

TEST_F(CompressionTest, ApplicationReadersAndMemoryWhileAnApplicationRuns) {
  // Static, so the table stays valid for as long as the module may hold the pointer passed in.
  static const CompressionRuntimeHooks hooks{AppRun::Running, AppRun::Invoke, AppRun::Malloc, AppRun::Realloc,
                                             AppRun::Free};
  CompressionInstallRuntimeHooks(&hooks);
  const Bytes data = SampleData(20000);
  const Bytes lzma = LzmaAlone(data);

  Bytes out;
  ASSERT_TRUE(Stream(lzma, 0, 4096, &out));
  EXPECT_TRUE(out == data);
  EXPECT_GT(AppRun::invoked, 0);
  EXPECT_GT(AppRun::mallocs, 0);  // decoder, dictionary and input buffer
  // Stream has closed its handle by now, so each block must have been returned exactly once.
  EXPECT_EQ(AppRun::frees, AppRun::mallocs);

  // Cleared so that the later check for 0 covers the one-call form alone.
  AppRun::invoked = 0;
  const int reallocsBefore = AppRun::reallocs;
  void* whole = nullptr;
  const Bytes zlib = Deflate(data, 15);
  s32 length = 0;
  ASSERT_EQ(vktCompressionDecomp(zlib.data(), static_cast<s32>(zlib.size()), &whole, &length, 0), 0);
  EXPECT_EQ(AppRun::heap.count(whole), 1u);  // the buffer belongs to the application's allocator
  out.assign(static_cast<u8*>(whole), static_cast<u8*>(whole) + length);
  // Freed through the hook, which also takes the pointer out of heap; std::free alone would leave
  // it there to be freed a second time by EndRun.
  AppRun::Free(whole);
  EXPECT_TRUE(out == data);
  EXPECT_EQ(AppRun::invoked, 0);
  // The caller gave no output size, so the result buffer has to grow as the data is decoded.
  EXPECT_GT(AppRun::reallocs, reallocsBefore);

  // A stream left open past the end of the run leaves its memory to the application's heap.
  Source src{&lzma};
  s32 handle = vktCompressionDecompInit(0, ReadSource, &src);
  ASSERT_NE(handle, 0);
  // From here the module sees no running application. Final must still succeed, but must not call
  // Free, as the heap now belongs to the ended run.
  AppRun::running = false;
  const int freesBefore = AppRun::frees;
  EXPECT_EQ(vktCompressionDecompFinal(handle), 0);
  EXPECT_EQ(AppRun::frees, freesBefore);
  EXPECT_FALSE(AppRun::heap.empty());
  AppRun::EndRun();
  // Restores the shared state for later tests; the null pointer takes the hooks out.
  AppRun::running = true;
  CompressionInstallRuntimeHooks(nullptr);
}

}  // namespace

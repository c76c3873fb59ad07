// Bounded random mutations of valid streams through every decompression entry:
// whatever the bytes, the calls return, stay inside their buffers and keep their contract.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "compression_source.h"
#include "compression_writers.h"
#include "core/compression/compression.h"
#include "core/error/error_store.h"

namespace {

// Works on its own copy, so the seed streams stay intact between rounds. The result may be empty,
// longer than the input or even unchanged.
Bytes Mutate(Bytes input, std::mt19937& rng) {
  switch (rng() % 4) {
    case 0:  // flip a few bytes
      // The XOR value is 1 to 255, never 0, so a single hit always changes its byte.
      for (int i = 1 + rng() % 4; i > 0 && !input.empty(); --i) input[rng() % input.size()] ^= 1 + rng() % 255;
      break;
    case 1:  // cut
      // Keeps 0 to size bytes; the + 1 lets the full length occur too.
      input.resize(rng() % (input.size() + 1));
      break;
    case 2:  // insert bytes
      for (int i = 1 + rng() % 8; i > 0; --i)
        input.insert(input.begin() + static_cast<long>(rng() % (input.size() + 1)), static_cast<uint8_t>(rng()));
      break;
    default:  // overwrite the header area
      // Fourteen bytes reach just past the 13-byte LZMA header; each is replaced with a chance of
      // one in three.
      for (size_t i = 0; i < std::min<size_t>(input.size(), 14); ++i)
        if (rng() % 3 == 0) input[i] = static_cast<uint8_t>(rng());
      break;
  }
  return input;
}

TEST(CompressionFuzz, MutatedStreamsNeverMisbehave) {
  ThreadRecordCreate();
  ErrorDepthRaise();
  CompressionInit();
  const Bytes data = SampleData(6000, 7);
  const Bytes seeds[] = {Deflate(data, 15), Deflate(data, 31, "name.txt", "comment"), LzmaAlone(data)};
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 6000; ++round) {
    const Bytes input = Mutate(seeds[round % 3], rng);
    if (input.empty()) continue;
    // Drawn apart from the seed stream, so a valid algorithm number often disagrees with the data.
    const s32 algorithm = static_cast<s32>(rng() % 5);

    void* output = nullptr;
    s32 length = 0;
    // A null output asks the module to allocate, so the test frees it. On failure both results
    // must be cleared.
    if (vktCompressionDecomp(input.data(), static_cast<s32>(input.size()), &output, &length, algorithm) == 0) {
      EXPECT_TRUE(output != nullptr);
      std::free(output);
    } else {
      EXPECT_EQ(output, nullptr);
      EXPECT_EQ(length, 0);
    }

    // Here the caller owns the buffer: room goes in as its capacity and comes back as the bytes
    // produced.
    Bytes own(data.size());
    void* given = own.data();
    s32 room = static_cast<s32>(own.size());
    if (vktCompressionDecomp(input.data(), static_cast<s32>(input.size()), &given, &room, algorithm) == 0) {
      EXPECT_LE(room, static_cast<s32>(own.size()));
    }

    Source src{&input};
    s32 handle = vktCompressionDecompInit(algorithm, ReadSource, &src);
    if (!handle) continue;
    Bytes chunk(1 + rng() % 3000);
    // The cap bounds the work: with a one-byte chunk at most 64 bytes are read before the stream
    // is closed.
    for (int reads = 0; reads < 64; ++reads) {
      s32 got = static_cast<s32>(chunk.size());
      if (vktCompressionDecompRead(handle, chunk.data(), &got) != 0) break;
      ASSERT_LE(got, static_cast<s32>(chunk.size()));
      if (got < static_cast<s32>(chunk.size())) break;
    }
    // Closing must succeed even after a failed read. It also gives the handle back; with few
    // slots, a leak would soon make Init fail and skip this part.
    EXPECT_EQ(vktCompressionDecompFinal(handle), 0);
  }
  CompressionTerminate();
  ThreadRecordRelease();
}

}  // namespace

// tarnubench: decode throughput of the archive's LZ codec against liblzma (xz
// format) and of zlib-coded blocks read through the archive reader against
// plain zlib inflate, on the same corpus. Prints ratios; higher is better for
// the archive.
//
//   tarnubench [corpus-file]   (default: 16 MB of generated text and tables)
#include <engine/tarnu/tarnu_archive.h>
#include <lzma.h>
#include <tarnu_pack.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include "tool_args.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the test data from four sources picked by r: about 60 in 100 draws add a word, 20 repeat
// an earlier stretch, 15 add a small table and 5 add one random byte. The seed is fixed, so runs
// with the same size decode the same bytes and their figures can be compared. While 1024 bytes or
// fewer exist, draws of 60 to 79 fall through to the table case.
std::vector<u8> GeneratedCorpus(size_t size) {
  static const char* kWords[] = {"the ", "hidden ", "object ", "lantern ", "map ", "key ", "garden ", "tower ",
                                 "found ", "shop ", "coin ", "level ", "\n", "mirror ", "clock ", "owl ",
                                 "<item name=\"", "\" x=\"", "\"/>\n", "scene ", "profile ", "achievement "};
  std::mt19937 rng(1234);
  std::vector<u8> out;
  out.reserve(size);
  while (out.size() < size) {
    u32 r = rng() % 100;
    if (r < 60) {
      const char* w = kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
      out.insert(out.end(), w, w + std::strlen(w));
    } else if (r < 80 && out.size() > 1024) {
      size_t length = 8 + rng() % 120;
      // Keeps back + length within what is already written, so the source starts inside the buffer
      // and ends before its old end. With 2000 bytes and length 100, back is 1 to 1900 and from is
      // 0 to 1899.
      size_t back = 1 + rng() % std::min<size_t>(out.size() - length, 200000);
      size_t from = out.size() - back - length > out.size() ? 0 : out.size() - back - length;
      for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    } else if (r < 95) {
      // A small table of 16-bit values, as in level and sprite data.
      u32 base = rng() % 4096;
      for (int i = 0; i < 16; ++i) {
        u32 v = base + rng() % 64;
        // Low byte first, so 0x0123 is stored as 23 01.
        out.push_back(u8(v));
        out.push_back(u8(v >> 8));
      }
    } else {
      out.push_back(u8(rng()));
    }
  }
  // The last piece can run past the requested size, so the excess is cut off.
  out.resize(size);
  return out;
}

// Serves reads from a vector it only points to: the vector must outlive the source and keep its
// contents while an archive reads from it.
class MemorySource : public tarnuByteSource {
 public:
  explicit MemorySource(const std::vector<u8>* bytes) : mBytes(bytes) {}
  s64 ReadAt(u64 offset, void* buffer, u32 size) override {
    // An offset at or past the end gives 0 bytes, which also keeps the subtraction below from
    // wrapping. A read across the end is shortened: offset 8, size 4 in a 10-byte file gives 2.
    if (offset >= mBytes->size()) return 0;
    u64 take = std::min<u64>(size, mBytes->size() - offset);
    std::memcpy(buffer, mBytes->data() + offset, take);
    return s64(take);
  }

 private:
  const std::vector<u8>* mBytes;
};

class MemoryOpener : public tarnuFileOpener {
 public:
  std::map<std::string, std::vector<u8>> files;
  // Each source is allocated here and freed by Close. It points into the map's own vector, so the
  // entry must stay in place while the source is open. An unknown path gives null.
  tarnuByteSource* Open(const char* path) override {
    auto it = files.find(path);
    return it == files.end() ? nullptr : new MemorySource(&it->second);
  }
  void Close(tarnuByteSource* source) override { delete source; }
};

// The runtime's decompression stands in here as streaming zlib inflate.
class ZlibDecompressor : public tarnuDecompressor {
 public:
  ~ZlibDecompressor() override { End(); }
  bool Begin(InputFn input, void* context) override {
    // One object serves many streams in turn, so the state of the last one is released before a
    // new one is set up.
    End();
    mInput = input;
    mContext = context;
    // Clearing the struct selects zlib's default allocators and sets avail_in to 0, so input left
    // over from the previous stream is forgotten.
    mZ = z_stream{};
    mActive = inflateInit(&mZ) == Z_OK;
    return mActive;
  }
  // Fills the buffer from the stream, pulling input in pieces of up to 64 KB as inflate uses it
  // up. Returns the bytes produced, which is fewer than size when the stream or its input ends
  // first, or -1 when inflate reports an error. Unused input stays in mIn for the next call.
  s32 Read(void* buffer, s32 size) override {
    mZ.next_out = static_cast<Bytef*>(buffer);
    mZ.avail_out = uInt(size);
    while (mZ.avail_out > 0) {
      if (mZ.avail_in == 0) {
        s32 got = mInput(mContext, mIn, sizeof(mIn));
        if (got <= 0) break;
        mZ.next_in = mIn;
        mZ.avail_in = uInt(got);
      }
      int rc = inflate(&mZ, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK) return -1;
    }
    return s32(size - mZ.avail_out);
  }
  void End() override {
    // mActive makes a second End harmless; Begin and the destructor both call it whether or not a
    // stream is open.
    if (mActive) inflateEnd(&mZ);
    mActive = false;
  }

 private:
  InputFn mInput = nullptr;
  void* mContext = nullptr;
  z_stream mZ{};
  bool mActive = false;
  u8 mIn[65536];
};

template <typename Fn>
double BestSeconds(int runs, Fn fn) {
  // Takes the shortest time of the runs, since other load can only add to a run. The start value
  // is larger than any real time, so the first run replaces it.
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Counts megabytes of 1024 * 1024 bytes: 16777216 bytes in 0.05 s is 320 MB/s.
double MBps(size_t bytes, double seconds) { return double(bytes) / (1024.0 * 1024.0) / seconds; }

// Reads the one file of an archive through the reader.
std::vector<u8> ReadThroughArchive(MemoryOpener& opener, tarnuDecompressor* decompressor) {
  tarnuOptions options;
  options.decompressor = decompressor;
  tarnuArchive* archive = nullptr;
  std::vector<u8> out;
  // A failed open returns the empty vector, which the callers' comparison with the non-empty
  // corpus turns into an error.
  if (tarnuArchive::Open("bench.tarnu", &opener, options, &archive) != kTarnuOk) return out;
  tarnuStream* stream = archive->OpenFile("corpus.bin", "rb");
  out.resize(stream->Length());
  // Shrinks the result to what was really read, so a short read also shows up as a difference from
  // the corpus.
  out.resize(stream->Read(out.data(), 1, out.size()));
  delete archive;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: tarnubench [corpus-file]   (default: 16 MB of generated text and tables)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  std::vector<u8> corpus;
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    corpus.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // An unreadable file and an empty one both end up here; an empty corpus would make the ratios
    // below meaningless.
    if (corpus.empty()) {
      tool_args::Wrong(usage, "tarnubench: cannot read", argv[1]);
    }
  } else {
    corpus = GeneratedCorpus(16u << 20);
  }
  const int runs = 5;
  std::printf("corpus: %zu bytes\n", corpus.size());

  // --- LZ codec against xz ---
  tarnupack::PackOptions lzOptions;
  lzOptions.kind = tarnupack::BlockKind::Lz;
  lzOptions.blockSize = 1u << 20;
  // A window of 2^20 bytes equals the block size, so a match can reach back over the whole block.
  lzOptions.windowBits = 20;
  std::vector<tarnupack::PackedFile> packed;
  std::string error;
  if (!tarnupack::BuildArchive({{"corpus.bin", corpus}}, lzOptions, "bench.tarnu", &packed, &error)) {
    std::fprintf(stderr, "tarnubench: %s\n", error.c_str());
    return 1;
  }
  MemoryOpener lzOpener;
  lzOpener.files["bench.tarnu"] = packed[0].bytes;
  // The read-back is compared once before timing, because the timed runs throw their output away.
  if (ReadThroughArchive(lzOpener, nullptr) != corpus) {
    std::fprintf(stderr, "tarnubench: LZ archive does not read back\n");
    return 1;
  }
  double lzSeconds = BestSeconds(runs, [&] { ReadThroughArchive(lzOpener, nullptr); });

  // The bound is the worst-case encoded size for this input; the vector is cut to the real size
  // after encoding.
  std::vector<u8> xz(lzma_stream_buffer_bound(corpus.size()));
  size_t xzSize = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, corpus.data(), corpus.size(), xz.data(), &xzSize,
                              xz.size()) != LZMA_OK) {
    std::fprintf(stderr, "tarnubench: xz encoding failed\n");
    return 1;
  }
  xz.resize(xzSize);
  std::vector<u8> xzOut(corpus.size());
  {
    // UINT64_MAX switches off liblzma's memory limit. The decoder advances both positions, so
    // every call needs fresh ones starting at 0.
    u64 limit = UINT64_MAX;
    size_t inPos = 0, outPos = 0;
    if (lzma_stream_buffer_decode(&limit, 0, nullptr, xz.data(), &inPos, xz.size(), xzOut.data(), &outPos,
                                  xzOut.size()) != LZMA_OK ||
        xzOut != corpus) {
      std::fprintf(stderr, "tarnubench: xz does not read back\n");
      return 1;
    }
  }
  double xzSeconds = BestSeconds(runs, [&] {
    u64 limit = UINT64_MAX;
    size_t inPos = 0, outPos = 0;
    if (lzma_stream_buffer_decode(&limit, 0, nullptr, xz.data(), &inPos, xz.size(), xzOut.data(), &outPos,
                                  xzOut.size()) != LZMA_OK)
      std::fprintf(stderr, "tarnubench: xz decoding failed\n");
  });
  // The LZ sizes are printed here because packed is handed to BuildArchive again for the zlib
  // archive below.
  std::printf("LZ codec via reader: %8.1f MB/s, %5.1f%% of input\n", MBps(corpus.size(), lzSeconds),
              100.0 * packed[0].bytes.size() / corpus.size());
  std::printf("liblzma xz -6:       %8.1f MB/s, %5.1f%% of input\n", MBps(corpus.size(), xzSeconds),
              100.0 * xz.size() / corpus.size());
  // Speed is the inverse of time, so the seconds are divided the other way round: 0.2 s for xz
  // against 0.1 s for LZ prints 2.00. In the size ratio, a value below 1 means the LZ archive is
  // smaller.
  std::printf("ratio LZ/xz decode speed: %.2f   size: %.2f\n", xzSeconds / lzSeconds,
              double(packed[0].bytes.size()) / xz.size());

  // --- zlib blocks through the reader against plain inflate ---
  tarnupack::PackOptions zlibOptions;
  zlibOptions.kind = tarnupack::BlockKind::Zlib;
  zlibOptions.blockSize = 1u << 20;
  if (!tarnupack::BuildArchive({{"corpus.bin", corpus}}, zlibOptions, "bench.tarnu", &packed, &error)) {
    std::fprintf(stderr, "tarnubench: %s\n", error.c_str());
    return 1;
  }
  MemoryOpener zlibOpener;
  zlibOpener.files["bench.tarnu"] = packed[0].bytes;
  ZlibDecompressor decompressor;
  if (ReadThroughArchive(zlibOpener, &decompressor) != corpus) {
    std::fprintf(stderr, "tarnubench: zlib archive does not read back\n");
    return 1;
  }
  // The same block streams, inflated in one call each.
  std::vector<std::vector<u8>> blocks;
  // Cuts the corpus at the archive's block size, the last block taking what is left: 2.5 MB gives
  // blocks of 1, 1 and 0.5 MB.
  for (size_t at = 0; at < corpus.size(); at += zlibOptions.blockSize) {
    uLong size = uLong(std::min<size_t>(zlibOptions.blockSize, corpus.size() - at));
    // compress2 takes the buffer's capacity in length and puts the compressed size there, hence
    // the resize afterwards.
    uLongf length = compressBound(size);
    std::vector<u8> block(length);
    compress2(block.data(), &length, corpus.data() + at, size, 9);
    block.resize(length);
    blocks.push_back(std::move(block));
  }
  // Holds one block and is overwritten by each, so the plain side does no output allocation while
  // timed. The reader's time does include opening the archive and allocating its output.
  std::vector<u8> plainOut(zlibOptions.blockSize);
  // The two take turns and each keeps its best run: on a busy machine the
  // best of several is the run least disturbed, for both alike.
  double readerSeconds = 1e30, plainSeconds = 1e30;
  for (int i = 0; i < 2 * runs; ++i) {
    readerSeconds = std::min(readerSeconds, BestSeconds(1, [&] { ReadThroughArchive(zlibOpener, &decompressor); }));
    plainSeconds = std::min(plainSeconds, BestSeconds(1, [&] {
                              for (const auto& block : blocks) {
                                // uncompress replaces length with the size it produced, so the
                                // capacity has to be set again for each block.
                                uLongf length = uLongf(plainOut.size());
                                uncompress(plainOut.data(), &length, block.data(), uLong(block.size()));
                              }
                            }));
  }
  std::printf("zlib via reader:     %8.1f MB/s\n", MBps(corpus.size(), readerSeconds));
  std::printf("plain zlib inflate:  %8.1f MB/s\n", MBps(corpus.size(), plainSeconds));
  // Times are inverted as above: 1.00 means the reader is as fast as plain inflate, and lower
  // means it costs time on top.
  std::printf("ratio reader/plain zlib decode speed: %.2f\n", plainSeconds / readerSeconds);
  return 0;
}

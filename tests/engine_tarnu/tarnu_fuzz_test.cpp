// Random byte mutations of archives and their part files: mounting and reading
// must fail cleanly, never crash, hang or read out of bounds (run under ASan).
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "tarnu_test_support.h"

using namespace tarnutest;

namespace {

// Three archives that together cover LZ blocks with a dictionary, LZ blocks split over part files,
// and mixed kinds with shared blocks.
std::vector<PackedArchive> Seeds() {
  std::vector<PackedArchive> seeds;
  std::vector<u8> text = TextLikeBytes(30000, 40);
  std::vector<u8> dictionary = TextLikeBytes(20000, 41);
  // 7904 bytes taken from inside the dictionary, so the packer has something to express as
  // dictionary copies.
  std::vector<u8> fromDictionary(dictionary.begin() + 4096, dictionary.begin() + 12000);
  tarnupack::PackOptions lz;
  lz.kind = tarnupack::BlockKind::Lz;
  lz.windowBits = 10;
  lz.blockSize = 9000;
  lz.dictionary = dictionary;
  seeds.push_back(Pack({{"a/b.txt", text}, {"c.bin", fromDictionary}}, lz));
  // The options object is used again; without clearing, the second archive would carry the
  // dictionary as well.
  lz.dictionary.clear();
  lz.splitAfter = 5000;
  seeds.push_back(Pack({{"a/b.txt", text}, {"z.bin", std::vector<u8>(5000, 0)}}, lz));
  tarnupack::PackOptions mixed;
  mixed.blockSize = 4000;
  mixed.shareBlocks = true;
  mixed.kindBySuffix = {{".z", tarnupack::BlockKind::Zlib}, {".s", tarnupack::BlockKind::Stored}};
  seeds.push_back(Pack({{"x.z", text}, {"d/y.s", RandomBytes(9000, 42)}, {"d/e/zero", std::vector<u8>(9000, 0)},
                        {"dup.z", text}},
                       mixed));
  return seeds;
}

// Opens files by the names the archive itself gives. After a mutation a name may no longer lead
// back to a file, and a null stream is simply skipped.
void Exercise(tarnuArchive* archive, std::mt19937& rng) {
  for (u32 f = 0; f < archive->FileCount(); ++f) {
    std::string path = archive->FolderName(archive->FileFolder(f));
    // The root has an empty name and takes no separator.
    if (!path.empty()) path += "\\";
    path += archive->FileName(f);
    tarnuStream* s = archive->OpenFile(path.c_str(), "rb");
    if (s == nullptr) continue;
    std::vector<u8> buffer(20000);
    u64 total = 0;
    // A mutated size can claim gigabytes: read a bounded amount.
    for (int step = 0; step < 12 && total < 200000; ++step) {
      // Positions go up to 39999, beyond the longest seed file of 30000, so some seeks land past
      // the end.
      if (rng() % 3 == 0) s->Seek(s64(rng() % 40000), 0);
      // Between 1 and 20000 bytes, never more than the buffer holds.
      u64 got = s->Read(buffer.data(), 1, 1 + rng() % buffer.size());
      total += got;
      // Half the time the loop goes on after the end or an error, so streams in those states are
      // read and sought too.
      if (got == 0 && s->EndOrError() && rng() % 2) break;
    }
    s->Close();
  }
}

TEST(TarnuFuzz, MutatedArchivesFailCleanly) {
  std::vector<PackedArchive> seeds = Seeds();
  // A fixed seed gives the same sequence of mutations on each run; only the time limit varies how
  // far it gets.
  std::mt19937 rng(20261214);
  const auto start = std::chrono::steady_clock::now();
  int mounted = 0, iterations = 0;
  for (; iterations < 4000; ++iterations) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(4)) break;
    const PackedArchive& seed = seeds[rng() % seeds.size()];
    MemoryOpener opener;
    opener.Add("", seed.files);
    // Mutate a few bytes, mostly in the tables at the front of the archive.
    int mutations = 1 + rng() % 6;
    for (int m = 0; m < mutations; ++m) {
      auto& bytes = opener.files[seed.files[rng() % seed.files.size()].name];
      // An earlier mutation may have cut this file to nothing, and the modulo below would then
      // divide by zero.
      if (bytes.empty()) continue;
      size_t span = rng() % 2 ? std::min<size_t>(bytes.size(), 400) : bytes.size();
      size_t at = rng() % span;
      // A random byte, a single flipped bit, an extreme value, or the file cut off at this point.
      switch (rng() % 4) {
        case 0: bytes[at] = u8(rng()); break;
        case 1: bytes[at] ^= u8(1u << (rng() % 8)); break;
        case 2: bytes[at] = rng() % 2 ? 0xFF : 0x00; break;
        default: bytes.resize(at); break;
      }
    }
    ZlibDecompressor zlib;
    tarnuOptions options;
    options.decompressor = &zlib;
    // 16 MiB, so mutated codec parameters cannot demand huge tables.
    options.codecMemoryLimit = u64(16) << 20;
    tarnuArchive* archive = nullptr;
    if (tarnuArchive::Open("test.tarnu", &opener, options, &archive) == kTarnuOk) {
      ++mounted;
      Exercise(archive, rng);
      delete archive;
    }
    // Holds after a failed mount as well: whatever it had opened must be closed again.
    EXPECT_EQ(opener.openCount, 0);
  }
  // If nearly all mutants failed to mount, the block readers would hardly be tested.
  EXPECT_GT(mounted, iterations / 10);
  std::printf("fuzz: %d iterations, %d mounted\n", iterations, mounted);
}

}  // namespace

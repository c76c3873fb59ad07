// The archive reader end to end: archives made by the packing tool from a
// folder on disk, read back through streams; the mount table; malformed
// archives.
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "../support/run_program.h"
#include "tarnu_test_support.h"

using namespace tarnutest;
namespace fs = std::filesystem;

namespace {

// Owns a fresh folder under the system's temporary directory and removes the whole tree when it
// goes out of scope. Held as a local, it is cleaned up even when an ASSERT leaves the test early.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string of its
    // own and not a literal.
    std::string pattern = (fs::temp_directory_path() / "tarnu-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
  // Parent folders are made first because ofstream creates none. The stream is a temporary, closed
  // at the end of the statement, so the file is complete on disk before the packer runs.
  void Write(const std::string& relative, const std::vector<u8>& bytes) const {
    fs::path p = fs::path(path) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string path;
};

std::vector<u8> Concat(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A source folder with root and nested folders and content for every block kind.
struct SourceTree {
  // Path to content, with '/' as separator. The same map is written to disk and later compared
  // with what the archive gives back.
  std::map<std::string, std::vector<u8>> files;
  SourceTree() {
    // Kept in a variable because copy.dat below has to start with the very same bytes.
    std::vector<u8> level = TextLikeBytes(200000, 1);
    files["readme.txt"] = TextLikeBytes(5000, 2);
    files["zeros.bin"] = std::vector<u8>(300000, 0);
    files["empty.txt"] = {};
    files["Levels/Level1.dat"] = level;
    // The first 65536 bytes equal the first block of Level1.dat at the block size the test packs
    // with, so sharing can point both files at one block. The 1000 bytes after them differ and
    // fall into a second block.
    files["Levels/copy.dat"] = Concat({std::vector<u8>(level.begin(), level.begin() + 65536), TextLikeBytes(1000, 3)});
    files["Levels/Deep/Nested/art.raw"] = RandomBytes(100000, 4);
    files["sounds/theme.z"] = TextLikeBytes(150000, 5);
    // Text, zeros and random bytes of 65536 each, so every stretch fills exactly one block and one
    // file mixes content of three characters.
    files["mixed.bin"] = Concat({TextLikeBytes(65536, 6), std::vector<u8>(65536, 0), RandomBytes(65536, 7)});
  }
};

// toupper is undefined for negative values other than EOF, hence the cast to unsigned char first.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Runs the packing tool as a separate program, checks the directory it wrote, then opens each file
// under several spellings of its path.
TEST(TarnuArchive, PackedFolderReadsBackByteForByte) {
  TempFolder source, output;
  SourceTree tree;
  for (const auto& [path, bytes] : tree.files) source.Write(path, bytes);
  // The two suffix rules force a kind for art.raw and theme.z; the other files take what the tool
  // picks. The split size is far below the total content, which makes the tool start a second
  // part.
  vkt_test::ProgramResult packer = vkt_test::RunProgram(
      {std::string(VKT_BIN_DIR) + "/tarnupack", "--kind-for", ".raw=stored", "--kind-for", ".z=zlib", "--share",
       "--split", "150000", "--block-size", "65536", source.path, output.path + "/game.tarnu"},
      output.path);
  // Without a finished archive nothing below can run, so this is an ASSERT, and it prints the
  // tool's error output.
  ASSERT_EQ(packer.status, 0) << packer.err;
  ASSERT_TRUE(fs::exists(output.path + "/game.tarnu.part1"));

  // The opener and the decompressor are declared before the owner of the archive. Locals are
  // destroyed in reverse order, so both outlive the archive that was given pointers to them.
  DiskOpener opener;
  ZlibDecompressor zlib;
  tarnuOptions options;
  options.decompressor = &zlib;
  tarnuArchive* archive = nullptr;
  ASSERT_EQ(tarnuArchive::Open((output.path + "/game.tarnu").c_str(), &opener, options, &archive), kTarnuOk);
  std::unique_ptr<tarnuArchive> owner(archive);

  // Every block kind, a second part, and a block two files share.
  const tarnuBlockDirectory& dir = archive->Directory();
  EXPECT_EQ(dir.partCount, 2);
  // Sets collect the distinct values over all blocks. They are compared for equality below, so an
  // unexpected flag value or part number fails the test just as a missing one does.
  std::set<u16> kinds, parts;
  for (u32 b = 0; b < dir.blockCount; ++b) {
    kinds.insert(dir.entries[b].flags);
    parts.insert(dir.entries[b].part);
  }
  EXPECT_EQ(kinds, (std::set<u16>{0x0004, 0x0008, 0x0080, 0x0100}));
  EXPECT_EQ(parts, (std::set<u16>{0, 1}));
  // Block index to the files that use it. Each file's block list ends with 0xFFFF. The inner set
  // counts a file once even if it lists the same block several times, so only sharing between two
  // files makes its size exceed 1.
  std::map<u16, std::set<u32>> users;
  for (u32 f = 0; f < archive->FileCount(); ++f)
    for (const u16* b = archive->FileBlocks(f); *b != 0xFFFF; ++b) users[*b].insert(f);
  bool shared = false;
  for (const auto& [block, files] : users) shared |= files.size() > 1;
  EXPECT_TRUE(shared);

  for (const auto& [path, bytes] : tree.files) {
    // Paths match without regard to case, with either separator and with a leading slash.
    // "Levels/Level1.dat" is also tried as "LEVELS/LEVEL1.DAT", "Levels\Level1.dat" and
    // "/LEVELS\LEVEL1.DAT".
    for (const std::string& variant : {path, Upper(path), Backslashed(path), "/" + Backslashed(Upper(path))}) {
      tarnuStream* stream = archive->OpenFile(variant.c_str(), "rb");
      ASSERT_NE(stream, nullptr) << variant;
      EXPECT_EQ(stream->Length(), bytes.size()) << variant;
      // 10007 does not divide 65536, so reads straddle block edges: six steps reach 60042 and the
      // seventh crosses into the next block.
      EXPECT_EQ(ReadAll(stream, 10007), bytes) << variant;
      // The end must be reported as an end and not as a failure, also for empty.txt, whose length
      // is 0.
      EXPECT_EQ(stream->State(), tarnuStream::kEnded) << variant;
      stream->Close();
    }
  }
  // A bare name finds only files of the root; other modes are not served.
  EXPECT_EQ(archive->OpenFile("level1.dat", "rb"), nullptr);
  // art.raw lies in Levels/Deep/Nested. The folder has to match in full; a parent folder is not
  // searched downwards.
  EXPECT_EQ(archive->OpenFile("levels/deep/art.raw", "rb"), nullptr);
  EXPECT_NE(archive->OpenFile("README.TXT", "r"), nullptr);
  // The name is a valid one here and in the next check, so the null can only come from the mode.
  EXPECT_EQ(archive->OpenFile("readme.txt", "r+b"), nullptr);
  EXPECT_EQ(archive->OpenFile("readme.txt", "wb"), nullptr);
}

// Packs inputs in memory and mounts the result. The opener and the decompressor stand before the
// archive among the members, so the archive is destroyed first and never outlives what it points
// to.
struct MemoryArchive {
  MemoryOpener opener;
  ZlibDecompressor zlib;
  std::unique_ptr<tarnuArchive> archive;
  std::map<std::string, std::vector<u8>> files;

  MemoryArchive(std::vector<tarnupack::PackInput> inputs, tarnupack::PackOptions options) {
    for (const auto& input : inputs) files[input.path] = input.data;
    PackedArchive packed = Pack(inputs, options);
    // The folder given here and the packer's default name together form the path opened below,
    // "data/test.tarnu".
    opener.Add("data", packed.files);
    tarnuOptions readerOptions;
    readerOptions.decompressor = &zlib;
    tarnuArchive* a = nullptr;
    // EXPECT and not ASSERT: a fatal assertion contains a return statement that a constructor does
    // not allow.
    EXPECT_EQ(tarnuArchive::Open("data/test.tarnu", &opener, readerOptions, &a), kTarnuOk);
    archive.reset(a);
  }
};

// Items of one byte make the result of Read a byte count. The buffer is cut to that count, so a
// short read yields a shorter vector and fails the caller's comparison.
std::vector<u8> ReadAt(tarnuStream* stream, s64 position, size_t length) {
  std::vector<u8> out(length);
  EXPECT_EQ(stream->Seek(position, 0), 0);
  out.resize(stream->Read(out.data(), 1, length));
  return out;
}

// The parameter is the codec alone, so each codec must pass the same sequence of seeks and reads.
class TarnuStreams : public ::testing::TestWithParam<tarnupack::BlockKind> {};

TEST_P(TarnuStreams, SeekAndReadAcrossBlocks) {
  std::vector<u8> data = TextLikeBytes(50000, 11);
  tarnupack::PackOptions options;
  options.kind = GetParam();
  // 50000 bytes give six full blocks and a last one of 2000. With 12 window bits an LZ chunk is
  // 4096 bytes, so a block of 8000 also spans two chunks.
  options.blockSize = 8000;
  options.windowBits = 12;
  MemoryArchive m({{"f.bin", data}}, options);
  tarnuStream* s = m.archive->OpenFile("f.bin", "rb");
  ASSERT_NE(s, nullptr);
  // The end is clamped to the data as a read at the end of the file would be. The start is not
  // clamped, so it must lie within the data.
  auto expect = [&](s64 at, size_t length) {
    size_t end = std::min<size_t>(data.size(), size_t(at) + length);
    return std::vector<u8>(data.begin() + at, data.begin() + end);
  };
  // Forward, across a boundary, backward within a block and across blocks.
  for (auto [at, length] : std::vector<std::pair<s64, size_t>>{
           {0, 100}, {7990, 20}, {30000, 17000}, {29000, 10}, {3, 9000}, {49990, 10}, {16000, 1}}) {
    // With blocks of 8000, reading 20 bytes at 7990 crosses the first edge. Reading 17000 at 30000
    // runs from block 3 into block 5, after which 29000 goes back to block 3. 16000 is the first
    // byte of block 2.
    EXPECT_EQ(ReadAt(s, at, length), expect(at, length)) << at;
    EXPECT_EQ(s->Tell(), at + s64(expect(at, length).size()));
  }
  // Past the end: the remaining whole items, then the end mark.
  u8 items[3 * 10];
  // Origin 2 counts from the end, as SEEK_END does, which puts the stream at 49990.
  EXPECT_EQ(s->Seek(-10, 2), 0);
  // Ten bytes are left and an item has three, so three whole items are returned. The odd byte is
  // not counted as an item, and reaching the end sets the mark.
  EXPECT_EQ(s->Read(items, 3, 10), 3u);
  EXPECT_EQ(s->State(), tarnuStream::kEnded);
  EXPECT_TRUE(s->EndOrError());
  // Seeking clears the mark, like fseek; an unknown origin is refused.
  EXPECT_EQ(s->Seek(0, 0), 0);
  EXPECT_FALSE(s->EndOrError());
  // Seek answers 0 for success and 1 for a refused origin.
  EXPECT_EQ(s->Seek(0, 7), 1);
  // Seeking to the end is allowed and moves the position to 50000 without any read.
  EXPECT_EQ(s->Seek(0, 2), 0);
  EXPECT_EQ(s->Tell(), s64(data.size()));
  // A negative position fails the read.
  EXPECT_EQ(s->Seek(-5, 0), 0);
  // The seek itself reported success. The bad position only shows here, as no items and a failed
  // state instead of an ended one.
  EXPECT_EQ(s->Read(items, 1, 1), 0u);
  EXPECT_EQ(s->State(), tarnuStream::kFailed);
  // Two streams alternating on the same blocks each restart and stay right.
  tarnuStream* a = m.archive->OpenFile("f.bin", "rb");
  // Both streams belong to one archive. With b 4000 bytes ahead they share a block at some times
  // and sit in neighbouring ones at others, so each has to find its own place again.
  tarnuStream* b = m.archive->OpenFile("f.bin", "rb");
  std::vector<u8> fromA, fromB;
  ASSERT_EQ(b->Seek(4000, 0), 0);
  for (int i = 0; i < 20; ++i) {
    // 997 does not divide the block size, so the edges fall at changing places within a read: a
    // crosses 8000 in its ninth one.
    u8 chunk[997];
    // Read runs while the arguments are evaluated, before insert copies anything, so the chunk
    // already holds the new bytes and the returned count bounds the range.
    fromA.insert(fromA.end(), chunk, chunk + a->Read(chunk, 1, sizeof(chunk)));
    fromB.insert(fromB.end(), chunk, chunk + b->Read(chunk, 1, sizeof(chunk)));
  }
  // The expected slice is as long as what arrived, so a short read would still match here. The
  // count at the end, 20 reads of 997 bytes, catches that for stream a.
  EXPECT_EQ(fromA, expect(0, fromA.size()));
  EXPECT_EQ(fromB, expect(4000, fromB.size()));
  EXPECT_EQ(fromA.size(), 19940u);
}

// A codec is covered by the seek test only if its kind is listed here.
INSTANTIATE_TEST_SUITE_P(EveryCodec, TarnuStreams,
                         ::testing::Values(tarnupack::BlockKind::Lz, tarnupack::BlockKind::Zlib,
                                           tarnupack::BlockKind::Stored));

TEST(TarnuArchive, OnePieceBlockIsDecompressedInOneChunk) {
  std::vector<u8> data = TextLikeBytes(200 * 1024, 12);
  tarnupack::PackOptions options;
  options.kind = tarnupack::BlockKind::Zlib;
  // The block size equals the file size, so the whole file is one block.
  options.blockSize = 200 * 1024;
  options.onePiece = true;
  MemoryArchive m({{"big.bin", data}}, options);
  tarnuStream* s = m.archive->OpenFile("big.bin", "rb");
  EXPECT_EQ(ReadAll(s, 5000), data);
  // ASSERT, because front() on an empty vector is undefined.
  ASSERT_FALSE(m.zlib.requests.empty());
  // The caller asks for 5000 bytes at a time, yet the first request to the decompressor must have
  // room for all 204800 bytes of the block.
  EXPECT_GE(m.zlib.requests.front(), 200 * 1024);
}

TEST(TarnuArchive, LargeReadsOfZlibBlocksStayRightAcrossStreamsAndSeeks) {
  // Reads of a few KB and more take zlib chunks straight into the caller's
  // buffer; the stream then holds no copy of that chunk, so a seek back into it
  // must decode it again, and a second stream in between must not disturb it.
  std::vector<u8> data = TextLikeBytes(300 * 1024, 21);
  tarnupack::PackOptions options;
  options.kind = tarnupack::BlockKind::Zlib;
  // 307200 bytes in blocks of 70000 make four full blocks and one of 27200.
  options.blockSize = 70000;
  MemoryArchive m({{"f.bin", data}}, options);
  // Takes a count already limited to the file, unlike the helper of the seek test; a range past
  // the end would read outside the data.
  auto expect = [&](size_t from, size_t count) {
    return std::vector<u8>(data.begin() + long(from), data.begin() + long(from + count));
  };
  tarnuStream* a = m.archive->OpenFile("f.bin", "rb");
  tarnuStream* b = m.archive->OpenFile("f.bin", "rb");
  // As large as the biggest count in the steps. A larger step needs a larger buffer.
  std::vector<u8> buffer(60000);
  struct Step {
    tarnuStream* stream;
    s64 seek;  // -1: read on from where it stands
    size_t count;
    // Where the read has to start. For a step that reads on, it is the sum of that stream's
    // earlier steps: a seeks to 25000 and reads 4096, so the next one starts at 29096 and the one
    // after 50000 more at 79096. Stream b continues at 45000, after 5000 + 40000, whatever a did
    // in between.
    size_t from;
  } steps[] = {
      {a, -1, 20000, 0},      {a, -1, 30000, 20000},   // straight into the caller, into the next block
      {b, 5000, 40000, 5000}, {a, 25000, 4096, 25000},  // back into a chunk read directly
      {a, -1, 50000, 29096},  {a, -1, 30000, 79096},
      {a, 90000, 5000, 90000},                          // back into the chunk it has just read directly
      {b, -1, 1000, 45000},                             // small read after a large one
      {a, 250000, 60000, 250000},                       // forward seek, to the end of the file
  };
  for (const Step& step : steps) {
    // Adds the step to every failure message in this round, since all steps share the same
    // assertions.
    SCOPED_TRACE(testing::Message() << "read " << step.count << " at " << step.from);
    if (step.seek >= 0) {
      ASSERT_EQ(step.stream->Seek(step.seek, 0), 0);
    }
    // Only the last step is cut: it asks for 60000 at 250000, and 57200 are left.
    const size_t want = std::min(step.count, data.size() - step.from);
    // ASSERT, because the later steps of this stream count on its position being right.
    ASSERT_EQ(step.stream->Read(buffer.data(), 1, step.count), want);
    EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + long(want)), expect(step.from, want));
  }
  EXPECT_EQ(a->Read(buffer.data(), 1, 10), 0u);
  EXPECT_EQ(a->State(), tarnuStream::kEnded);
}

// The two streams take turns, so each read finds the decompression in the other archive's hands.
TEST(TarnuArchive, AStreamWhoseDecompressionWasTakenRestartsItsBlock) {
  // One runtime decompression serves every archive: reading from a second
  // archive ends the first one's; its stream starts its block over.
  tarnupack::PackOptions options;
  options.kind = tarnupack::BlockKind::Zlib;
  std::vector<u8> one = TextLikeBytes(60000, 13), two = TextLikeBytes(60000, 14);
  PackedArchive packedOne = Pack({{"one.bin", one}}, options, "one.tarnu");
  PackedArchive packedTwo = Pack({{"two.bin", two}}, options, "two.tarnu");
  MemoryOpener opener;
  opener.Add("", packedOne.files);
  opener.Add("", packedTwo.files);
  ZlibDecompressor zlib;
  tarnuMountTable table;
  tarnuOptions readerOptions;
  readerOptions.decompressor = &zlib;
  // Comes before the mounts, which open their archives with this opener and these options.
  table.Configure(&opener, readerOptions);
  ASSERT_EQ(table.Mount("one.tarnu"), kTarnuOk);
  ASSERT_EQ(table.Mount("two.tarnu"), kTarnuOk);
  tarnuStream* a = table.Open("one.bin", "rb");
  tarnuStream* b = table.Open("two.bin", "rb");
  std::vector<u8> fromA, fromB;
  for (int i = 0; i < 10; ++i) {
    u8 chunk[3001];
    fromA.insert(fromA.end(), chunk, chunk + a->Read(chunk, 1, sizeof(chunk)));
    fromB.insert(fromB.end(), chunk, chunk + b->Read(chunk, 1, sizeof(chunk)));
  }
  // Ten reads of 3001 bytes. The expected length is fixed, so a short read fails here as well as a
  // wrong byte.
  EXPECT_EQ(fromA, std::vector<u8>(one.begin(), one.begin() + 30010));
  EXPECT_EQ(fromB, std::vector<u8>(two.begin(), two.begin() + 30010));
  // Two streams with ten reads each: every one of the 20 reads had to begin a decompression anew.
  // Fewer begins would mean the two archives were not competing for it.
  EXPECT_GE(zlib.begins, 20);
}

TEST(TarnuArchive, PartFilesAreOpenedBesideTheirOwnArchive) {
  // Two archives of the same name in different folders, each with its own
  // part file of the same name.
  tarnupack::PackOptions options;
  options.kind = tarnupack::BlockKind::Stored;
  // The smallest split size, so that even a file of 5000 bytes brings a part file into play.
  options.splitAfter = 1;
  std::vector<u8> one = TextLikeBytes(5000, 15), two = TextLikeBytes(5000, 16);
  MemoryOpener opener;
  opener.Add("first", Pack({{"f.bin", one}}, options, "game.tarnu").files);
  // The opener's files are keyed with backslashes. The mount below uses '/', so the path must have
  // been converted by the time it reaches the opener.
  opener.Add("second\\inner", Pack({{"f.bin", two}}, options, "game.tarnu").files);
  tarnuMountTable table;
  table.Configure(&opener, tarnuOptions());
  ASSERT_EQ(table.Mount("first/game.tarnu"), kTarnuOk);
  ASSERT_EQ(table.Mount("second/inner/game.tarnu"), kTarnuOk);
  // Asked of each archive directly, because the table would answer from the later mount for both.
  // The contents differ, so a part file taken from the wrong folder shows up as wrong bytes.
  EXPECT_EQ(ReadAll(table.Archive(0)->OpenFile("f.bin", "rb")), one);
  EXPECT_EQ(ReadAll(table.Archive(1)->OpenFile("f.bin", "rb")), two);
  EXPECT_NE(std::find(opener.opened.begin(), opener.opened.end(), "first\\game.tarnu.part1"), opener.opened.end());
  EXPECT_NE(std::find(opener.opened.begin(), opener.opened.end(), "second\\inner\\game.tarnu.part1"),
            opener.opened.end());
  table.UnmountAll();
  EXPECT_EQ(opener.openCount, 0);  // every archive and part file closed
}

// ---- malformed archives ---------------------------------------------------

RawArchive SmallRaw() {
  // Laid out by hand instead of by the packer, so that a test can put any value into any field
  // before it is serialised.
  RawArchive raw;
  // Index 0 is the root and "dir" is index 1, which makes 2 the first folder index out of range.
  raw.folders = {"dir"};
  // Part 0 is the archive file itself; the names count from part 1.
  raw.partNames = {"data.part1"};
  RawBlock stored;
  stored.data = {'h', 'e', 'l', 'l', 'o'};
  stored.unpacked = 5;
  RawBlock second = stored;
  second.part = 1;
  raw.blocks = {stored, second};
  // a.txt lies in "dir" and takes both blocks, one from each part, so it reads "hellohello". b.txt
  // lies in the root and shares block 1.
  raw.files = {{"a.txt", 1, {0, 1}}, {"b.txt", 0, {1}}};
  return raw;
}

// Mounts a hand-made archive and returns the result code. A caller that takes the archive through
// out must also pass an opener that outlives it, because the local one ends with this function.
s32 MountRaw(const RawArchive& raw, MemoryOpener* opener = nullptr, std::unique_ptr<tarnuArchive>* out = nullptr) {
  MemoryOpener local;
  if (opener == nullptr) opener = &local;
  auto files = raw.Serialise();
  opener->files["x\\data.tarnu"] = files[0];
  // Serialise gives the archive first and then the parts in order, so file p belongs to name p -
  // 1.
  for (size_t p = 1; p < files.size(); ++p) opener->files["x\\" + raw.partNames[p - 1]] = files[p];
  tarnuArchive* archive = nullptr;
  s32 result = tarnuArchive::Open("x/data.tarnu", opener, tarnuOptions(), &archive);
  // A failed mount leaves a null pointer, which both reset and delete accept.
  if (out != nullptr)
    out->reset(archive);
  else
    delete archive;
  return result;
}

TEST(TarnuArchive, MalformedArchivesFailTheMountWithTheirCode) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(RawArchive&);
    s32 expected;
  };
  // The unchanged archive comes first: it shows that the base mounts, so the other results are due
  // to the one change each. Values outside their range give a format error; data that should be
  // there and is not gives a read error.
  const Case cases[] = {
      {"well formed", [](RawArchive&) {}, kTarnuOk},
      {"version 1", [](RawArchive& r) { r.version = 1; }, kTarnuBadFormat},
      {"folder index out of range", [](RawArchive& r) { r.files[0].folder = 2; }, kTarnuBadFormat},
      {"block index out of range", [](RawArchive& r) { r.files[1].blocks = {2}; }, kTarnuBadFormat},
      {"part index out of range", [](RawArchive& r) { r.blocks[1].part = 2; }, kTarnuBadFormat},
      {"no blocks", [](RawArchive& r) { r.blocks.clear(); r.files.clear(); }, kTarnuBadFormat},
      {"part name with '..'", [](RawArchive& r) { r.partNames = {".."}; }, kTarnuBadFormat},
      {"part name with '/'", [](RawArchive& r) { r.partNames = {"../../etc/passwd"}; }, kTarnuBadFormat},
      {"part name with '\\'", [](RawArchive& r) { r.partNames = {"sub\\part"}; }, kTarnuBadFormat},
      {"empty part name", [](RawArchive& r) { r.partNames = {""}; }, kTarnuBadFormat},
      {"a codec nobody has", [](RawArchive& r) { r.blocks[0].flags = 0x0010; }, kTarnuBadFormat},
      {"LZ blocks without a parameter record", [](RawArchive& r) { r.blocks[0].flags = 0x0004; }, kTarnuReadFailed},
  };
  for (const Case& c : cases) {
    // A new archive per case, so changes do not add up.
    RawArchive raw = SmallRaw();
    c.change(raw);
    EXPECT_EQ(MountRaw(raw), c.expected) << c.what;
  }
  // Header faults, and every truncation of the tables.
  std::vector<u8> good = SmallRaw().Serialise()[0];
  MemoryOpener opener;
  // Puts the bytes under one fixed name, replacing those of the call before, and frees whatever
  // was mounted.
  auto mountBytes = [&](const std::vector<u8>& bytes) {
    opener.files["a.tarnu"] = bytes;
    tarnuArchive* archive = nullptr;
    s32 result = tarnuArchive::Open("a.tarnu", &opener, tarnuOptions(), &archive);
    delete archive;
    return result;
  };
  std::vector<u8> magic = good;
  // The same four bytes in another order, so the check has to compare them by position.
  std::swap(magic[0], magic[3]);
  EXPECT_EQ(mountBytes(magic), kTarnuBadFormat);
  std::vector<u8> noFolders = good;
  noFolders[6] = noFolders[7] = 0;
  EXPECT_EQ(mountBytes(noFolders), kTarnuBadFormat);
  size_t tablesEnd = good.size() - 10;  // the two 5-byte blocks of part 0 and part 1 follow the tables
  // Every length must give the read error and not the format error, so missing bytes have to be
  // noticed before the values in them are judged. Length 0, an empty file, is included.
  for (size_t length = 0; length < tablesEnd; ++length)
    EXPECT_EQ(mountBytes(std::vector<u8>(good.begin(), good.begin() + length)), kTarnuReadFailed) << length;
  EXPECT_EQ(mountBytes({}), kTarnuReadFailed);
  tarnuArchive* none = nullptr;
  EXPECT_EQ(tarnuArchive::Open("missing.tarnu", &opener, tarnuOptions(), &none), kTarnuReadFailed);
  EXPECT_EQ(none, nullptr);
}

TEST(TarnuArchive, BlockFaultsFailTheReadNotTheMount) {
  struct Case {
    const char* what;
    void (*change)(RawArchive&, MemoryOpener&);
    s32 expected;
  };
  // Each change concerns block 1 or its part, so block 0 stays readable. Flags of 0x0400 get past
  // the mount and are refused on reading, while 0x0010 in the test above already fails the mount.
  const Case cases[] = {
      {"block without codec", [](RawArchive& r, MemoryOpener&) { r.blocks[1].flags = 0x0400; }, kTarnuBadFormat},
      {"missing part file", [](RawArchive& r, MemoryOpener&) { r.partNames = {"gone.part"}; }, kTarnuReadFailed},
      {"stored block beyond its file", [](RawArchive& r, MemoryOpener&) { r.blocks[1].unpacked = 500; }, kTarnuReadFailed},
  };
  for (const Case& c : cases) {
    RawArchive raw = SmallRaw();
    MemoryOpener opener;
    c.change(raw, opener);
    std::unique_ptr<tarnuArchive> archive;
    ASSERT_EQ(MountRaw(raw, &opener, &archive), kTarnuOk) << c.what;
    // MountRaw itself adds the part under its changed name, so it can only be taken away
    // afterwards. The case depends on the part being opened at the first read of its block and not
    // at the mount.
    if (std::string(c.what) == "missing part file") opener.files.erase("x\\gone.part");
    tarnuStream* s = archive->OpenFile("dir/a.txt", "rb");
    ASSERT_NE(s, nullptr);
    // One read of 100 bytes covers both blocks. The five bytes that came before the fault must
    // still be handed over.
    std::vector<u8> got = ReadAll(s, 100);
    EXPECT_EQ(got, (std::vector<u8>{'h', 'e', 'l', 'l', 'o'})) << c.what;  // the first block still reads
    EXPECT_EQ(s->State(), tarnuStream::kFailed) << c.what;
    // The stream only knows that it failed; the reason is kept by the archive.
    EXPECT_EQ(archive->LastError(), c.expected) << c.what;
  }
}

TEST(TarnuArchive, LzBlockWhoseSizeDisagreesWithItsDirectoryFails) {
  std::vector<u8> data = TextLikeBytes(3000, 17);
  // One claim below the true 3000 bytes and one above it, so the data is too long for the first
  // and runs out early for the second.
  for (u32 claimed : {2000u, 4000u}) {
    tarnupack::PackOptions options;
    options.kind = tarnupack::BlockKind::Lz;
    options.windowBits = 10;
    PackedArchive packed = Pack({{"f.bin", data}}, options);
    // Rewrite the unpacked size of block 0 in the directory entry.
    std::vector<u8>& bytes = packed.files[0].bytes;
    // The 16 bytes before the parameter record are the last directory entry. With a single block,
    // that is the entry of block 0.
    size_t entry = packed.stats.parameterRecordOffset - 16;
    // Low byte first: 2000 is 0x07D0 and is written as D0 07. The higher bytes of the field are
    // already zero, since 3000 fits in two bytes.
    bytes[entry + 8] = u8(claimed);
    bytes[entry + 9] = u8(claimed >> 8);
    MemoryOpener opener;
    opener.Add("", packed.files);
    tarnuArchive* archive = nullptr;
    ASSERT_EQ(tarnuArchive::Open("test.tarnu", &opener, tarnuOptions(), &archive), kTarnuOk);
    std::unique_ptr<tarnuArchive> owner(archive);
    tarnuStream* s = archive->OpenFile("f.bin", "rb");
    std::vector<u8> got = ReadAll(s, 10000);
    EXPECT_EQ(s->State(), tarnuStream::kFailed) << claimed;
    EXPECT_EQ(archive->LastError(), kTarnuReadFailed) << claimed;
    // Whatever arrives before the failure may not exceed the size the directory gives.
    EXPECT_LE(got.size(), claimed);
  }
}

// ---- the mount table --------------------------------------------------------

TEST(TarnuMountTable, LaterMountsWinAndListingsSpanArchives) {
  MemoryOpener opener;
  tarnupack::PackOptions options;
  // One archive more than the table takes. All hold shared/same.txt with their own number as text,
  // one name of their own, and a file in the root.
  for (int i = 0; i < 33; ++i) {
    std::string text = "archive " + std::to_string(i);
    std::vector<tarnupack::PackInput> inputs = {{"shared/same.txt", std::vector<u8>(text.begin(), text.end())},
                                                {"shared/only" + std::to_string(i) + ".txt", {u8('a' + i % 26)}},
                                                {"root.txt", {1}}};
    opener.Add("", Pack(inputs, options, "a" + std::to_string(i) + ".tarnu").files);
  }
  tarnuMountTable table;
  table.Configure(&opener, tarnuOptions());
  for (int i = 0; i < 32; ++i) ASSERT_EQ(table.Mount(("a" + std::to_string(i) + ".tarnu").c_str()), kTarnuOk);
  // This archive exists and is well formed, so the refusal is about the table being full.
  EXPECT_EQ(table.Mount("a32.tarnu"), kTarnuTooManyArchives);
  EXPECT_EQ(table.Count(), 32u);
  // The same code for a file that does not exist: the limit is checked before anything is opened.
  EXPECT_EQ(table.Mount("nothing.tarnu"), kTarnuTooManyArchives);

  // All 32 archives have this path, and the last one mounted answers.
  tarnuStream* s = table.Open("Shared/Same.TXT", "rb");
  std::vector<u8> got = ReadAll(s);
  EXPECT_EQ(std::string(got.begin(), got.end()), "archive 31");
  EXPECT_EQ(table.Open("shared/same.txt", "r+b"), nullptr);
  EXPECT_EQ(table.Open("shared/none.txt", "rb"), nullptr);

  // The folder name, too, is matched without regard to case, and the trailing slash is dropped.
  tarnuFolderList* list = table.ListOpen("SHARED/");
  ASSERT_NE(list, nullptr);
  std::vector<std::string> names;
  // Room for seven characters and the terminator, so "same.txt" with its eight must be cut.
  char name[8];
  while (table.ListNext(list, name, sizeof(name)) == 0) names.push_back(name);
  table.ListClose(list);
  // Two names from each of 32 archives. The listing does not merge names, so same.txt appears 32
  // times although only one of them can be opened through the table.
  ASSERT_EQ(names.size(), 64u);
  EXPECT_EQ(names[0], "same.tx");  // cut to the buffer, zero-terminated
  // The listing goes in mount order, first archive first, the reverse of the order in which opens
  // are decided.
  EXPECT_EQ(names[1], "only0.t");
  EXPECT_EQ(names[63], "only31.");
  EXPECT_EQ(table.ListOpen("elsewhere"), nullptr);
  EXPECT_EQ(table.ListOpen(""), nullptr);  // the root cannot be listed
}

// The user file system declines opens while an archive file is being opened,
// so the runtime reads the archive from its real drives.
class ReentrantOpener : public MemoryOpener {
 public:
  // Set by the test after construction, because opener and table refer to each other. It must be
  // set before the first Open, which follows it unchecked.
  tarnuMountTable* table = nullptr;
  bool sawDecline = false;
  tarnuByteSource* Open(const char* path) override {
    // Calls back into the table from within a mount. During the first mount nothing could be found
    // anyway; during the second, a.tarnu is mounted and has root.txt, so a null can only be the
    // decline. The flag is assigned anew on each open, so the later one decides.
    if (table->OpeningArchive()) sawDecline = table->Open("root.txt", "rb") == nullptr;
    return MemoryOpener::Open(path);
  }
};

TEST(TarnuMountTable, OpensAreDeclinedWhileAnArchiveOpens) {
  ReentrantOpener opener;
  tarnuMountTable table;
  opener.table = &table;
  table.Configure(&opener, tarnuOptions());
  tarnupack::PackOptions options;
  opener.Add("", Pack({{"root.txt", {1, 2, 3}}}, options, "a.tarnu").files);
  opener.Add("", Pack({{"root.txt", {4, 5, 6}}}, options, "b.tarnu").files);
  ASSERT_EQ(table.Mount("a.tarnu"), kTarnuOk);
  ASSERT_EQ(table.Mount("b.tarnu"), kTarnuOk);
  EXPECT_TRUE(opener.sawDecline);
  // Opens work again once the mounts are done, and the bytes are those of the later archive.
  EXPECT_EQ(ReadAll(table.Open("root.txt", "rb")), (std::vector<u8>{4, 5, 6}));
}

}  // namespace

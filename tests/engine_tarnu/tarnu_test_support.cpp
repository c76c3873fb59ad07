/*
 * Gives archive tests their surroundings: byte sources over memory or disk, a zlib decompressor,
 * seeded data and hand-laid archives. The openers hand out sources that the caller returns through
 * Close, while the decompressor pulls its compressed input through a callback. Archives come
 * either from the packer or from a raw writer that stores the fields it is given without checking
 * them. The codec runner skips the archive layer: it joins a record and blocks into one file, then
 * calls Initialise, BeginBlock and ReadChunk until the data ends or an error comes back.
 */
#include "tarnu_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace tarnutest {

// Reading at or past the end gives 0, and that check also keeps the subtraction below from
// wrapping. A read across the end is cut short: with 10 bytes, offset 8 and size 4 return 2.
s64 MemorySource::ReadAt(u64 offset, void* buffer, u32 size) {
  if (offset >= mBytes->size()) return 0;
  u64 take = std::min<u64>(size, mBytes->size() - offset);
  std::memcpy(buffer, mBytes->data() + offset, take);
  return s64(take);
}

void MemoryOpener::Add(const std::string& folder, const std::vector<tarnupack::PackedFile>& packed) {
  for (const auto& file : packed) files[folder.empty() ? file.name : folder + "\\" + file.name] = file.bytes;
}

// The path is recorded before the lookup, so failed opens show up in `opened` too, while openCount
// counts successes only. The source points into the map entry, which must stay in `files` until
// Close.
tarnuByteSource* MemoryOpener::Open(const char* path) {
  opened.push_back(path);
  auto it = files.find(path);
  if (it == files.end()) return nullptr;
  ++openCount;
  return new MemorySource(&it->second);
}

void MemoryOpener::Close(tarnuByteSource* source) {
  --openCount;
  delete source;
}

DiskSource::~DiskSource() { close(mFd); }

// pread takes its own offset and leaves the descriptor's position alone, so reads may come in any
// order. A failure comes back as -1.
s64 DiskSource::ReadAt(u64 offset, void* buffer, u32 size) { return pread(mFd, buffer, size, off_t(offset)); }

tarnuByteSource* DiskOpener::Open(const char* path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  // The DiskSource takes over the descriptor and closes it in its destructor.
  int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : new DiskSource(fd);
}

// Lives on the heap at a fixed address because zlib's inflate state keeps a pointer back to its
// z_stream. The zeroed z_stream selects zlib's default allocator and starts with no input.
struct ZlibDecompressor::State {
  z_stream z{};
  InputFn input = nullptr;
  void* context = nullptr;
  u8 in[4096];
  bool ended = false;
};

ZlibDecompressor::~ZlibDecompressor() { End(); }

bool ZlibDecompressor::Begin(InputFn input, void* context) {
  // A second Begin without End must release the earlier stream first, or its state would leak.
  End();
  mState = new State();
  mState->input = input;
  mState->context = context;
  ++begins;
  // Adding 32 to the window bits lets zlib detect a zlib or gzip header by itself.
  if (inflateInit2(&mState->z, 15 + 32) != Z_OK) {
    delete mState;
    mState = nullptr;
    return false;
  }
  return true;
}

// Fills the buffer as far as it can and returns the bytes written, which is less than size only at
// the end of the stream or of the input. Returns -1 without a Begin, or when the input or zlib
// fails.
s32 ZlibDecompressor::Read(void* buffer, s32 size) {
  requests.push_back(size);
  if (mState == nullptr) return -1;
  z_stream& z = mState->z;
  z.next_out = static_cast<Bytef*>(buffer);
  z.avail_out = uInt(size);
  bool inputDone = false;
  while (z.avail_out > 0 && !mState->ended) {
    // Input is fetched only once zlib has used up the last piece; what is left over stays in `in`
    // for the next Read.
    if (z.avail_in == 0 && !inputDone) {
      s32 got = mState->input(mState->context, mState->in, sizeof(mState->in));
      if (got < 0) return -1;
      inputDone = got == 0;
      z.next_in = mState->in;
      z.avail_in = uInt(got);
    }
    int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      mState->ended = true;
    } else if (rc == Z_BUF_ERROR) {
      // Z_BUF_ERROR only means that no progress was possible. It is final once the input has run
      // dry; otherwise the loop goes round and fetches more.
      if (inputDone) break;  // truncated stream: hand out what there is
    } else if (rc != Z_OK) {
      return -1;
    }
  }
  return s32(size - z.avail_out);
}

void ZlibDecompressor::End() {
  if (mState == nullptr) return;
  inflateEnd(&mState->z);
  delete mState;
  mState = nullptr;
}

std::vector<u8> RandomBytes(size_t size, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> out(size);
  for (auto& b : out) b = u8(rng());
  return out;
}

std::vector<u8> TextLikeBytes(size_t size, u32 seed) {
  static const char* kWords[] = {"the ", "hidden ", "object ", "lantern ", "map ", "key ", "garden ", "tower ",
                                 "found ", "shop ", "coin ", "level ", "\n", "mirror ", "clock ", "owl "};
  std::mt19937 rng(seed);
  std::vector<u8> out;
  out.reserve(size);
  while (out.size() < size) {
    u32 r = rng() % 100;
    if (r < 70) {
      const char* w = kWords[rng() % 16];
      out.insert(out.end(), w, w + std::strlen(w));
    } else if (r < 90 && out.size() > 64) {
      // Repeat an earlier stretch, near or far.
      size_t length = 4 + rng() % 60;
      // Length is at most 63 and out holds at least 65 bytes here, so the modulus is never 0 and
      // the stretch ends inside the existing data.
      size_t from = rng() % (out.size() - std::min(out.size(), length));
      for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    } else {
      out.push_back(u8(rng()));
    }
  }
  // The last word or repeat may run past size, so the surplus is cut off.
  out.resize(size);
  return out;
}

// A short read marks the end, so a file of exactly 8192 bytes read in steps of 4096 takes a third
// read that returns 0. The step must not be 0, or the loop would not end.
std::vector<u8> ReadAll(tarnuStream* stream, size_t step) {
  std::vector<u8> out;
  std::vector<u8> buffer(step);
  for (;;) {
    u64 got = stream->Read(buffer.data(), 1, step);
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    if (got < step) break;
  }
  return out;
}

PackedArchive Pack(const std::vector<tarnupack::PackInput>& inputs, const tarnupack::PackOptions& options,
                   const std::string& name) {
  PackedArchive result;
  std::string error;
  EXPECT_TRUE(tarnupack::BuildArchive(inputs, options, name, &result.files, &error, &result.stats)) << error;
  return result;
}

}  // namespace tarnutest

namespace tarnutest {

namespace {
void PutU16(std::vector<u8>& out, u32 v) {
  out.push_back(u8(v));
  out.push_back(u8(v >> 8));
}
void PutU32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
}  // namespace

// Entries hold offsets that are known only once the data is placed, so their table is reserved as
// zeros and patched block by block. Names and record go in before the first block, so offsets in
// part 0 count from behind them.
std::vector<std::vector<u8>> RawArchive::Serialise() const {
  std::vector<u8> head = {'D', 'T', 'R', 'Z'};
  PutU16(head, u32(files.size()));
  PutU16(head, u32(folders.size() + 1));
  head.push_back(version);
  // The extra 1 takes in the terminating zero of the name.
  for (const auto& f : files) head.insert(head.end(), f.name.c_str(), f.name.c_str() + f.name.size() + 1);
  for (const auto& f : folders) head.insert(head.end(), f.c_str(), f.c_str() + f.size() + 1);
  for (const auto& f : files) {
    PutU16(head, f.folder);
    for (u16 b : f.blocks) PutU16(head, b);
    PutU16(head, 0xFFFF);
  }
  PutU16(head, u32(partNames.size() + 1));
  PutU16(head, u32(blocks.size()));
  size_t entries = head.size();
  head.resize(head.size() + 16 * blocks.size());
  for (const auto& p : partNames) head.insert(head.end(), p.c_str(), p.c_str() + p.size() + 1);
  head.insert(head.end(), record.begin(), record.end());
  std::vector<std::vector<u8>> out(partNames.size() + 1);
  out[0] = head;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const RawBlock& block = blocks[b];
    // A part number out of range puts the data into part 0, but the entry still stores the odd
    // number for the reader to meet.
    std::vector<u8>& part = out[block.part < out.size() ? block.part : 0];
    std::vector<u8> entry;
    PutU32(entry, u32(part.size()));
    PutU32(entry, u32(block.data.size()));
    PutU32(entry, block.unpacked);
    PutU16(entry, block.flags);
    PutU16(entry, block.part);
    std::copy(entry.begin(), entry.end(), out[0].begin() + entries + 16 * b);
    part.insert(part.end(), block.data.begin(), block.data.end());
  }
  return out;
}

CodecRun RunLzCodec(const std::vector<u8>& record, const std::vector<RawBlock>& blocks, u32 index,
                    u32 minimumBuffer) {
  CodecRun run;
  // One file: the record, then the blocks.
  std::vector<u8> file = record;
  tarnuBlockDirectory directory;
  directory.partCount = 1;
  directory.blockCount = u16(blocks.size());
  directory.entries = static_cast<tarnuBlockEntry*>(std::malloc(sizeof(tarnuBlockEntry) * blocks.size()));
  for (size_t b = 0; b < blocks.size(); ++b) {
    // Offsets follow from the file's size so far: a 7-byte record with blocks of 10 and 20 bytes
    // gives offsets 7 and 17.
    directory.entries[b] = {u32(file.size()), u32(blocks[b].data.size()), blocks[b].unpacked, blocks[b].flags, 0};
    file.insert(file.end(), blocks[b].data.begin(), blocks[b].data.end());
  }
  MemorySource source(&file);
  directory.partSources = static_cast<tarnuByteSource**>(std::calloc(1, sizeof(tarnuByteSource*)));
  directory.partSources[0] = &source;
  directory.codecMemoryLimit = u64(64) << 20;
  std::unique_ptr<tarnuCodec> codec(tarnuCreateLzCodec());
  tarnuReadCursor cursor;
  cursor.Attach(&source, 0);
  run.initialiseResult = codec->Initialise(&directory, &cursor, minimumBuffer);
  if (run.initialiseResult == kTarnuOk) {
    run.result = codec->BeginBlock(index);
    while (run.result == kTarnuOk) {
      const u8* data;
      u32 length;
      run.result = codec->ReadChunk(&data, &length);
      // An empty chunk with kTarnuOk is the normal end; another code stays in run.result. If
      // Initialise fails, run.result keeps its initial 0, so look at initialiseResult first.
      if (run.result != kTarnuOk || length == 0) break;
      run.chunkLengths.push_back(length);
      run.bytes.insert(run.bytes.end(), data, data + length);
    }
  }
  // Locals are destroyed in reverse order, so without this the cursor would go before the codec
  // that was given it.
  codec.reset();
  return run;
}

}  // namespace tarnutest

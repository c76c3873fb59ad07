#include "tarnu_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace tarnutest {

s64 MemorySource::ReadAt(u64 offset, void* buffer, u32 size) {
  if (offset >= mBytes->size()) return 0;
  u64 take = std::min<u64>(size, mBytes->size() - offset);
  std::memcpy(buffer, mBytes->data() + offset, take);
  return s64(take);
}

void MemoryOpener::Add(const std::string& folder, const std::vector<tarnupack::PackedFile>& packed) {
  for (const auto& file : packed) files[folder.empty() ? file.name : folder + "\\" + file.name] = file.bytes;
}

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

s64 DiskSource::ReadAt(u64 offset, void* buffer, u32 size) { return pread(mFd, buffer, size, off_t(offset)); }

tarnuByteSource* DiskOpener::Open(const char* path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : new DiskSource(fd);
}

struct ZlibDecompressor::State {
  z_stream z{};
  InputFn input = nullptr;
  void* context = nullptr;
  u8 in[4096];
  bool ended = false;
};

ZlibDecompressor::~ZlibDecompressor() { End(); }

bool ZlibDecompressor::Begin(InputFn input, void* context) {
  End();
  mState = new State();
  mState->input = input;
  mState->context = context;
  ++begins;
  if (inflateInit2(&mState->z, 15 + 32) != Z_OK) {
    delete mState;
    mState = nullptr;
    return false;
  }
  return true;
}

s32 ZlibDecompressor::Read(void* buffer, s32 size) {
  requests.push_back(size);
  if (mState == nullptr) return -1;
  z_stream& z = mState->z;
  z.next_out = static_cast<Bytef*>(buffer);
  z.avail_out = uInt(size);
  bool inputDone = false;
  while (z.avail_out > 0 && !mState->ended) {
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
      size_t from = rng() % (out.size() - std::min(out.size(), length));
      for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    } else {
      out.push_back(u8(rng()));
    }
  }
  out.resize(size);
  return out;
}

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

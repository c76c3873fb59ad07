// The three simple codecs: stored bytes, zero fill and blocks handed to the
// runtime's decompression.
#include <cstdlib>
#include <cstring>
#include <new>

#include "tarnu_codec.h"

tarnuBlockDirectory::~tarnuBlockDirectory() {
  if (partSources != nullptr) {
    // Part 0 is the archive file, closed by its archive.
    for (u32 p = 1; p < partCount; ++p)
      if (partSources[p] != nullptr && opener != nullptr) opener->Close(partSources[p]);
  }
  tarnuFree(partSources);
  tarnuFree(partNames);
  tarnuFree(partNameData);
  tarnuFree(entries);
}

tarnuByteSource* tarnuBlockDirectory::PartSource(u32 part, s32* error) {
  if (part >= partCount) {
    *error = kTarnuBadFormat;
    return nullptr;
  }
  if (partSources[part] != nullptr) return partSources[part];
  // Parts live beside the archive that names them.
  const char* name = partNames[part];
  size_t folderLength = archiveFolder != nullptr ? std::strlen(archiveFolder) : 0;
  size_t length = folderLength + 1 + std::strlen(name) + 1;
  char* path = static_cast<char*>(tarnuMalloc(length));
  if (path == nullptr) {
    *error = kTarnuOutOfMemory;
    return nullptr;
  }
  if (archiveFolder != nullptr) {
    std::memcpy(path, archiveFolder, folderLength);
    path[folderLength] = '\\';
    std::strcpy(path + folderLength + 1, name);
  } else {
    std::strcpy(path, name);
  }
  partSources[part] = opener != nullptr ? opener->Open(path) : nullptr;
  tarnuFree(path);
  if (partSources[part] == nullptr) *error = kTarnuReadFailed;
  return partSources[part];
}

namespace {

class StoredCodec final : public tarnuCodec {
 public:
  ~StoredCodec() override { tarnuFree(mBuffer); }
  u16 Id() const override { return kTarnuFlagStored; }
  s32 Initialise(tarnuBlockDirectory* directory, tarnuReadCursor*, u32) override {
    mDirectory = directory;
    mBuffer = static_cast<u8*>(tarnuMalloc(kBufferSize));
    return mBuffer != nullptr ? kTarnuOk : kTarnuOutOfMemory;
  }
  s32 BeginBlock(u32 index) override {
    const tarnuBlockEntry& block = mDirectory->entries[index];
    s32 error = kTarnuOk;
    mSource = mDirectory->PartSource(block.part, &error);
    if (mSource == nullptr) return error;
    mOffset = block.offset;
    mRemaining = block.unpackedSize;
    return kTarnuOk;
  }
  s32 ReadChunk(const u8** data, u32* length) override {
    *data = mBuffer;
    *length = 0;
    if (mRemaining == 0) return kTarnuOk;
    u32 want = mRemaining < kBufferSize ? mRemaining : kBufferSize;
    s64 got = mSource->ReadAt(mOffset, mBuffer, want);
    if (got != s64(want)) return kTarnuReadFailed;
    mOffset += want;
    mRemaining -= want;
    *length = want;
    return kTarnuOk;
  }

 private:
  static constexpr u32 kBufferSize = 4096;
  tarnuBlockDirectory* mDirectory = nullptr;
  tarnuByteSource* mSource = nullptr;
  u8* mBuffer = nullptr;
  u64 mOffset = 0;
  u32 mRemaining = 0;
};

class ZeroFillCodec final : public tarnuCodec {
 public:
  u16 Id() const override { return kTarnuFlagZeroFill; }
  s32 Initialise(tarnuBlockDirectory* directory, tarnuReadCursor*, u32) override {
    mDirectory = directory;
    return kTarnuOk;
  }
  s32 BeginBlock(u32 index) override {
    mRemaining = mDirectory->entries[index].unpackedSize;
    return kTarnuOk;
  }
  s32 ReadChunk(const u8** data, u32* length) override {
    *data = kZeros;
    *length = mRemaining < sizeof(kZeros) ? mRemaining : u32(sizeof(kZeros));
    mRemaining -= *length;
    return kTarnuOk;
  }

 private:
  static constexpr u8 kZeros[128] = {};
  tarnuBlockDirectory* mDirectory = nullptr;
  u32 mRemaining = 0;
};

// Blocks whose coded form the runtime understands (zlib streams). One
// decompression runs at a time in the whole module; a codec whose block was
// taken over by another archive notices it through the decompressor's owner.
class RuntimeDecompressionCodec final : public tarnuCodec {
 public:
  ~RuntimeDecompressionCodec() override {
    if (mDirectory != nullptr && mDirectory->decompressor != nullptr &&
        mDirectory->decompressor->owner == this) {
      mDirectory->decompressor->End();
      mDirectory->decompressor->owner = nullptr;
    }
    tarnuFree(mBuffer);
  }
  u16 Id() const override { return kTarnuFlagRuntimeDecompression; }
  s32 Initialise(tarnuBlockDirectory* directory, tarnuReadCursor*, u32 minimumBuffer) override {
    mDirectory = directory;
    // Inflate runs its fast loop only while 258 bytes of room are left: small
    // chunks would spend much of every call in its slow tail, so the chunk is
    // never smaller than kChunkFloor.
    mBufferSize = minimumBuffer > kChunkFloor ? minimumBuffer : kChunkFloor;
    // A one-piece block names the buffer size; a hostile one could ask for 4 GB.
    if ((directory->codecMemoryLimit != 0 && mBufferSize > directory->codecMemoryLimit) || mBufferSize > kMaxBuffer)
      return kTarnuOutOfMemory;
    mBuffer = static_cast<u8*>(tarnuMalloc(mBufferSize));
    return mBuffer != nullptr ? kTarnuOk : kTarnuOutOfMemory;
  }
  s32 BeginBlock(u32 index) override {
    const tarnuBlockEntry& block = mDirectory->entries[index];
    tarnuDecompressor* engine = mDirectory->decompressor;
    s32 error = kTarnuOk;
    mSource = mDirectory->PartSource(block.part, &error);
    if (mSource == nullptr) return error;
    if (engine == nullptr) return kTarnuReadFailed;
    mInputOffset = block.offset;
    mInputLeft = block.storedSize;
    mRemaining = block.unpackedSize;
    if (engine->owner != nullptr) engine->End();
    engine->owner = nullptr;
    if (!engine->Begin(&Input, this)) return kTarnuReadFailed;
    engine->owner = this;
    return kTarnuOk;
  }
  s32 ReadChunk(const u8** data, u32* length) override {
    *data = mBuffer;
    return Decode(mBuffer, mBufferSize, length);
  }
  bool ReadChunkInto(u8* out, u32 capacity, u32* length, s32* result) override {
    *result = Decode(out, capacity, length);
    return true;
  }
  bool StillHoldsBlock() const override {
    return mDirectory != nullptr && mDirectory->decompressor != nullptr && mDirectory->decompressor->owner == this;
  }

 private:
  // Up to `capacity` bytes of the block into `out`.
  s32 Decode(u8* out, u32 capacity, u32* length) {
    *length = 0;
    if (mRemaining == 0) return kTarnuOk;
    if (!StillHoldsBlock()) return kTarnuReadFailed;
    u32 want = mRemaining < capacity ? mRemaining : capacity;
    // Ask until the chunk is full: a decompressor may hand out less per call.
    u32 produced = 0;
    while (produced < want) {
      s32 got = mDirectory->decompressor->Read(out + produced, s32(want - produced));
      if (got < 0) return kTarnuReadFailed;
      if (got == 0) break;
      produced += u32(got);
    }
    mRemaining -= produced;
    *length = produced;
    return kTarnuOk;
  }

  // Hands the block's coded bytes, never reading beyond its stored size.
  static s32 Input(void* context, void* buffer, s32 size) {
    auto* self = static_cast<RuntimeDecompressionCodec*>(context);
    if (size <= 0) return 0;
    u32 want = u32(size) < self->mInputLeft ? u32(size) : self->mInputLeft;
    if (want == 0) return 0;
    s64 got = self->mSource->ReadAt(self->mInputOffset, buffer, want);
    if (got < 0) return -1;
    self->mInputOffset += u64(got);
    self->mInputLeft -= u32(got);
    return s32(got);
  }

  static constexpr u32 kChunkFloor = 16 * 1024;
  static constexpr u32 kMaxBuffer = u32(1) << 30;
  tarnuBlockDirectory* mDirectory = nullptr;
  tarnuByteSource* mSource = nullptr;
  u8* mBuffer = nullptr;
  u32 mBufferSize = 0;
  u64 mInputOffset = 0;
  u32 mInputLeft = 0;
  u32 mRemaining = 0;
};

}  // namespace

tarnuCodec* tarnuCreateStoredCodec() { return new (std::nothrow) StoredCodec(); }
tarnuCodec* tarnuCreateZeroFillCodec() { return new (std::nothrow) ZeroFillCodec(); }
tarnuCodec* tarnuCreateRuntimeDecompressionCodec() { return new (std::nothrow) RuntimeDecompressionCodec(); }

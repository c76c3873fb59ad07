#include "engine/sound/kv_sound_wav.h"

#include <cstring>
#include <new>

#include "engine/util/kv_serialise.h"

namespace {

constexpr u16 kWavTagPcm = 1;
constexpr u16 kWavTagImaAdpcm = 17;

u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

bool ReadExact(vktFile* file, void* to, u32 bytes) {
  return bytes == 0 || vktFileRead(to, 1, bytes, file) == bytes;
}

// What a load built so far; a failing load frees it.
struct WavLoad {
  vktFile* file = nullptr;
  CKvSoundData* data = nullptr;
  ~WavLoad() {
    if (file) vktFileClose(file);
    delete data;
  }
  CKvSoundData* Take() {
    CKvSoundData* d = data;
    data = nullptr;
    return d;
  }
};

// The "fmt " chunk: a new, empty sound data of the format, or false.
bool ReadFormat(WavLoad& load, u32 chunkSize) {
  if (chunkSize < 16) return false;
  u8 fmt[20] = {};
  // The 16-byte form has no extra fields; the 4 bytes past it then belong to
  // the next chunk and are not used.
  if (vktFileRead(fmt, 1, 20, load.file) < 16) return false;
  u16 tag = ReadU16(fmt + 0);
  u32 rate = ReadU32(fmt + 4);
  u16 blockAlign = ReadU16(fmt + 12);
  u16 bits = ReadU16(fmt + 14);
  u16 samplesPerBlock = ReadU16(fmt + 18);
  delete load.data;
  load.data = nullptr;
  if (tag == kWavTagPcm && bits == 8) {
    load.data = new (std::nothrow) CKvSoundData(kKvSoundFormatPcm8, rate);
  } else if (tag == kWavTagPcm && bits == 16) {
    load.data = new (std::nothrow) CKvSoundData(kKvSoundFormatPcm16, rate);
  } else if (tag == kWavTagImaAdpcm) {
    if (chunkSize < 20 || !CKvSoundDataADPCM::LayoutValid(samplesPerBlock, blockAlign)) return false;
    load.data = new (std::nothrow) CKvSoundDataADPCM(rate, samplesPerBlock, blockAlign);
  } else {
    return false;
  }
  return true;
}

bool ReadSamples(WavLoad& load, u32 chunkSize, s64 fileSize, s64 at) {
  CKvSoundData* data = load.data;
  if (!data) return false;
  // The size comes from the file: never allocate past what it holds.
  if (static_cast<s64>(chunkSize) > fileSize - at) return false;
  if (!data->SetBufferSize(chunkSize)) return false;
  if (!ReadExact(load.file, data->samples, chunkSize)) return false;
  if (data->format == kKvSoundFormatPcm8)
    for (u32 i = 0; i < chunkSize; ++i) data->samples[i] = static_cast<u8>(data->samples[i] + 128);
  return true;
}

}  // namespace

CKvResource* CKvResHandlerWAV::Build(const char* fileName) {
  if (!fileName) return nullptr;
  // Names longer than the buffer cannot be host paths; refuse them whole.
  if (std::strlen(fileName) >= sizeof(mFileName)) return nullptr;
  std::memcpy(mFileName, fileName, std::strlen(fileName) + 1);

  WavLoad load;
  load.file = KvFileOpen(mFileName, "rb");
  if (!load.file) return nullptr;
  u8 riff[12];
  if (!ReadExact(load.file, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return nullptr;
  s64 fileSize = vktFileGetSize(load.file);

  u8 header[8];
  if (!ReadExact(load.file, header, 8)) return nullptr;
  while (true) {
    u32 chunkSize = ReadU32(header + 4);
    s64 p = vktFileTell(load.file);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (!ReadFormat(load, chunkSize)) return nullptr;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!ReadSamples(load, chunkSize, fileSize, p)) return nullptr;
    } else if (std::memcmp(header, "fact", 4) == 0) {
      if (!load.data) return nullptr;
      u8 count[4];
      if (!ReadExact(load.file, count, 4)) return nullptr;
      load.data->sampleCount = ReadU32(count);
    }
    // RIFF keeps chunks on even offsets: an odd-sized one is followed by a pad byte.
    s64 next = p + static_cast<s64>(chunkSize) + static_cast<s64>(chunkSize & 1);
    if (next >= fileSize) break;
    if (vktFileSeek(load.file, next, 0) != 0 || !ReadExact(load.file, header, 8)) break;
  }
  return load.Take();
}

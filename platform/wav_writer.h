// Our own writer of RIFF WAVE files: PCM 8/16-bit and mono IMA ADPCM, plus a
// plain reference decoder of the engine's ADPCM arithmetic. Used by the sound
// tests and by the demo data generator; header-only, no dependencies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavw {

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using s16 = int16_t;
using s32 = int32_t;

struct Chunk {
  std::string id;
  std::string body;
};

inline void PutU16(std::string& s, u32 v) {
  s.push_back(static_cast<char>(v & 255));
  s.push_back(static_cast<char>((v >> 8) & 255));
}
inline void PutU32(std::string& s, u32 v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

// fmt body of 16 bytes (PCM) or 20 (with extra size and samples per block).
inline std::string Fmt(u16 tag, u16 channels, u32 rate, u16 blockAlign, u16 bits, bool withExtra = false,
                       u16 samplesPerBlock = 0) {
  std::string b;
  PutU16(b, tag);
  PutU16(b, channels);
  PutU32(b, rate);
  PutU32(b, rate * blockAlign);
  PutU16(b, blockAlign);
  PutU16(b, bits);
  if (withExtra) {
    PutU16(b, 2);
    PutU16(b, samplesPerBlock);
  }
  return b;
}

// Chunks as RIFF lays them out: an odd-sized body is followed by a pad byte
// that its size does not count.
inline std::string Riff(const std::vector<Chunk>& chunks) {
  std::string body = "WAVE";
  for (const Chunk& c : chunks) {
    body += c.id;
    PutU32(body, static_cast<u32>(c.body.size()));
    body += c.body;
    if (c.body.size() % 2 != 0) body.push_back('\0');
  }
  std::string out = "RIFF";
  PutU32(out, static_cast<u32>(body.size()));
  return out + body;
}

inline std::string Pcm8(const std::vector<u8>& unsignedSamples, u32 rate) {
  return Riff({{"fmt ", Fmt(1, 1, rate, 1, 8)}, {"data", std::string(unsignedSamples.begin(), unsignedSamples.end())}});
}

inline std::string Pcm16(const std::vector<s16>& samples, u32 rate, u16 channels = 1) {
  std::string d;
  for (s16 v : samples) PutU16(d, static_cast<u16>(v));
  return Riff({{"fmt ", Fmt(1, channels, rate, static_cast<u16>(2 * channels), 16)}, {"data", d}});
}

// The engine's ADPCM tables, written out again independently of the module.
inline const s32* StepTable() {
  static const s32 t[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  return t;
}
inline s32 IndexStep(u32 m) {
  static const s32 t[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  return t[m];
}
inline s32 Diff(s32 index, u32 m) { return (StepTable()[index] >> 3) + ((StepTable()[index] * static_cast<s32>(m)) >> 2); }
inline s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Encodes mono samples into IMA ADPCM blocks (header: first sample, index 0).
inline std::string AdpcmBlocks(const std::vector<s16>& samples, u32 blockAlign, u8 headerIndex = 0) {
  const u32 perBlock = (blockAlign - 4) * 2 + 1;
  std::string out;
  for (size_t at = 0; at < samples.size(); at += perBlock) {
    s32 cur = samples[at];
    s32 index = headerIndex;
    std::string block;
    PutU16(block, static_cast<u16>(cur));
    block.push_back(static_cast<char>(headerIndex));
    block.push_back(0);
    u8 pending = 0;
    size_t codes = 0;
    for (size_t i = at + 1; i < at + perBlock && i < samples.size(); ++i, ++codes) {
      s32 want = samples[i] - cur;
      u32 sign = want < 0 ? 8 : 0;
      s32 mag = want < 0 ? -want : want;
      u32 best = 0;
      s32 bestErr = 1 << 30;
      for (u32 m = 0; m < 8; ++m) {
        s32 e = mag - Diff(index, m);
        if (e < 0) e = -e;
        if (e < bestErr) bestErr = e, best = m;
      }
      u32 code = sign | best;
      s32 d = Diff(index, best);
      cur = Clamp(sign ? cur - d : cur + d, -32768, 32767);
      index = Clamp(index + IndexStep(best), 0, 88);
      if (codes % 2 == 0) {
        pending = static_cast<u8>(code);
      } else {
        block.push_back(static_cast<char>(pending | (code << 4)));
      }
    }
    if (codes % 2) block.push_back(static_cast<char>(pending));
    out += block;
  }
  return out;
}

inline std::string Adpcm(const std::string& blocks, u32 rate, u32 blockAlign, u32 samplesPerBlock) {
  return Riff({{"fmt ", Fmt(17, 1, rate, static_cast<u16>(blockAlign), 4, true, static_cast<u16>(samplesPerBlock))},
               {"data", blocks}});
}

// What the engine's decoder gives at unit step and full volume: every
// decoded code, block by block (a header sample alone adds no time).
inline std::vector<s16> AdpcmReference(const std::string& data, u32 blockAlign, u32 samplesPerBlock) {
  std::vector<s16> out;
  const u8* p = reinterpret_cast<const u8*>(data.data());
  size_t size = data.size();
  for (size_t b = 0; b + 4 <= size; b += blockAlign) {
    s32 cur = static_cast<s16>(p[b] | (p[b + 1] << 8));
    s32 index = Clamp(p[b + 2], 0, 88);
    size_t codes = b + blockAlign <= size ? samplesPerBlock - 1 : (size - b) * 2 - 8;
    for (size_t c = 0; c < codes; ++c) {
      u8 byte = p[b + 4 + c / 2];
      u32 code = (c % 2) ? byte >> 4 : byte & 15;
      u32 m = code & 7;
      s32 d = Diff(index, m);
      cur = Clamp((code & 8) ? cur - d : cur + d, -32768, 32767);
      index = Clamp(index + IndexStep(m), 0, 88);
      out.push_back(static_cast<s16>(cur));
    }
  }
  return out;
}

}  // namespace wavw

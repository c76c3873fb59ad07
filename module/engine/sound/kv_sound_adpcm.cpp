#include "engine/sound/kv_sound_adpcm.h"

const s16 g_kvAdpcmStepTable[kKvAdpcmStepCount] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const s8 g_kvAdpcmIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

s32 g_kvAdpcmDiffTable[kKvAdpcmStepCount][8];

namespace {

bool g_tablesBuilt = false;

s32 ClampSample(s32 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// A header's step index comes from the file: keep it inside the tables.
s8 ClampIndex(s32 i) { return static_cast<s8>(i < 0 ? 0 : (i > kKvAdpcmMaxIndex ? kKvAdpcmMaxIndex : i)); }

// Starts the next block; false when the data is used up.
bool NextBlock(KvSoundAdpcmState* s) {
  if (s->source >= s->end) return false;
  const u8* block = s->block ? s->block + s->blockAlign : s->source;
  // Fewer than a header's bytes left: nothing more to decode.
  if (block + 4 > s->end) return false;
  s32 codes = static_cast<s32>(s->samplesPerBlock) - 1;
  if (block + s->blockAlign > s->end) codes = static_cast<s32>(s->end - block) * 2 - 8;
  s->block = block;
  s->codesLeft = codes;
  s->current = static_cast<s16>(static_cast<u16>(block[0] | (block[1] << 8)));
  s->index = ClampIndex(block[2]);
  s->pending = 0;
  s->source = block + 4;
  s->samplesLeft -= static_cast<s32>(s->samplesPerBlock);
  return true;
}

// Decodes one code into current/previous; advances the source after a high half.
inline void DecodeCode(KvSoundAdpcmState* s) {
  u8 byte = *s->source;
  u32 code;
  // A block's count of codes is even: an even count left means a low half,
  // an odd one the high half of the same byte, after which the byte is done.
  if (s->codesLeft & 1) {
    code = byte >> 4;
    ++s->source;
  } else {
    code = byte & 15;
  }
  u32 m = code & 7;
  s32 d = g_kvAdpcmDiffTable[s->index][m];
  s32 sample = (code & 8) ? s->current - d : s->current + d;
  s->index = ClampIndex(s->index + g_kvAdpcmIndexTable[m]);
  s->previous = s->current;
  s->current = static_cast<s16>(ClampSample(sample));
  s->fraction += 4096;
  --s->codesLeft;
}

// Moves the position by one code without decoding.
inline void SkipCode(KvSoundAdpcmState* s) {
  if (s->codesLeft & 1) ++s->source;
  s->fraction += 4096;
  --s->codesLeft;
}

}  // namespace

void KvSoundAdpcmTablesBuild() {
  if (g_tablesBuilt) return;
  for (s32 i = 0; i < kKvAdpcmStepCount; ++i) {
    s32 step = g_kvAdpcmStepTable[i];
    for (s32 m = 0; m < 8; ++m) g_kvAdpcmDiffTable[i][m] = (step >> 3) + ((step * m) >> 2);
  }
  g_tablesBuilt = true;
}

bool KvSoundAdpcmTablesBuilt() { return g_tablesBuilt; }

s32 KvSoundAdpcmDecode(KvSoundAdpcmState* s, s16* target, s32 n, s32 step, s32 volume, s32 mix, s32* ended) {
  if (n <= 0 || step <= 0) return 0;
  KvSoundAdpcmTablesBuild();
  s32 produced = 0;
  if (volume < 8) {
    if (!mix)
      for (s32 i = 0; i < n; ++i) target[i] = 0;
    while (produced < n) {
      while (s->codesLeft <= 0) {
        if (!NextBlock(s)) {
          *ended = 1;
          s->source = nullptr;
          return produced;
        }
      }
      SkipCode(s);
      while (s->fraction >= step && produced < n) {
        s->fraction -= step;
        ++produced;
      }
    }
    return n;
  }
  while (true) {
    while (s->codesLeft <= 0) {
      if (!NextBlock(s)) {
        *ended = 1;
        s->source = nullptr;
        return produced;
      }
    }
    DecodeCode(s);
    while (s->fraction >= step) {
      s->fraction -= step;
      s32 v = s->current + (((s->previous - s->current) * s->fraction) >> 12);
      s32 out = (v * volume) >> 8;
      if (mix) out = ClampSample(target[produced] + out);
      target[produced] = static_cast<s16>(out);
      if (++produced == n) return produced;
    }
  }
}

// IMA-ADPCM decoding for the engine's sound generators: decode, resample,
// scale and mix in one pass straight into the mixer's target.
#pragma once

#include "vkt/vkt_types.h"

constexpr s32 kKvAdpcmStepCount = 89;
constexpr s32 kKvAdpcmMaxIndex = 88;

extern const s16 g_kvAdpcmStepTable[kKvAdpcmStepCount];
extern const s8 g_kvAdpcmIndexTable[8];
// diff[i][m] = (step[i] >> 3) + ((step[i] * m) >> 2); valid after the build.
extern s32 g_kvAdpcmDiffTable[kKvAdpcmStepCount][8];

// Builds the difference table; later calls do nothing.
void KvSoundAdpcmTablesBuild();
bool KvSoundAdpcmTablesBuilt();

// One channel's decoder position.
struct KvSoundAdpcmState {
  const u8* source;      // next code byte; null = start again
  const u8* end;         // end of the data
  s32 fraction;          // 4096 per input sample
  s32 codesLeft;         // in the current block
  s16 previous;
  s16 current;
  s8 index;
  u8 pending;
  u32 samplesPerBlock;
  u32 blockAlign;
  s32 samplesLeft;
  const u8* block;       // current block start; null before the first
};

// Produces up to n values into target. step: input samples per output sample
// times 4096 (must be > 0); volume 0..256; mix nonzero adds with saturation.
// *ended is set when the data ran out. Returns the values produced.
s32 KvSoundAdpcmDecode(KvSoundAdpcmState* state, s16* target, s32 n, s32 step, s32 volume, s32 mix, s32* ended);

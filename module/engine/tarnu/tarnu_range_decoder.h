// Carry-less range decoder over a read cursor. The encoder (tools/tarnupack)
// mirrors every step, so the two must change together.
#pragma once

#include "tarnu_io.h"
#include "tarnu_model.h"

class tarnuRangeDecoder {
 public:
  void Start(tarnuReadCursor* cursor) {
    mCursor = cursor;
    mLow = 0;
    mRange = 0xFFFFFFFFu;
    mCode = 0;
    for (int i = 0; i < 4; ++i) mCode = (mCode << 8) | cursor->NextByte();
  }

  // Decodes one symbol; false on data the model cannot hold.
  bool Decode(tarnuModel& model, u32* symbol) {
    u32 total = model.Total();
    u32 r = mRange / total;
    if (r == 0) return false;
    u32 target = (mCode - mLow) / r;
    if (target >= total) return false;
    u32 cumulative, frequency;
    if (!model.DecodeAndUpdate(target, symbol, &cumulative, &frequency)) return false;
    mLow += cumulative * r;
    mRange = frequency * r;
    Normalise();
    return true;
  }

  // Ends a segment: the encoder flushed only the bytes needed to name a value
  // inside the final range; the cursor steps back over the look-ahead that
  // belongs to what follows.
  void EndSegment() {
    u32 mid = mLow + mRange / 2;
    u32 high = mLow + mRange - 1;
    int a = FirstDifferingByte(mid, mLow);
    int b = FirstDifferingByte(mid, high);
    int flushed = 1 + (a > b ? a : b);
    mCursor->MoveTo(mCursor->Position() - u64(4 - flushed));
  }

  static int FirstDifferingByte(u32 x, u32 y) {
    for (int i = 0; i < 4; ++i)
      if (((x >> (24 - 8 * i)) & 0xFF) != ((y >> (24 - 8 * i)) & 0xFF)) return i;
    return 3;
  }

 private:
  void Normalise() {
    for (;;) {
      if (((mLow ^ (mLow + mRange)) >> 24) != 0) {
        if (mRange >= 0x10000u) break;
        mRange = (0u - mLow) & 0xFFFFu;
      }
      mCode = (mCode << 8) | mCursor->NextByte();
      mLow <<= 8;
      mRange <<= 8;
    }
  }

  tarnuReadCursor* mCursor = nullptr;
  u32 mLow = 0;
  u32 mCode = 0;
  u32 mRange = 0;
};

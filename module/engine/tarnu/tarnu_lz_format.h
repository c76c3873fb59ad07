// The 10-byte parameter record of the archive's LZ codec, shared by the
// decoder and our encoder.
#pragma once

#include <vkt/vkt_types.h>

#include "tarnu_io.h"

struct tarnuLzParameters {
  static constexpr u32 kRecordSize = 10;
  static constexpr u8 kStoredModels = 0x01;       // dictionary blocks begin with their stored models
  static constexpr u8 kUnsupportedFeature = 0x02;  // makes every block fail

  u8 windowBits = 20;     // W: the output chunk holds at least 2^W bytes
  u8 flags = 0;           // F
  u8 distanceBits = 8;    // B
  u8 distanceModels = 3;  // N, per distance context
  u8 contexts = 4;        // C
  u8 lengthBits = 0;      // LB, dictionary copy lengths
  u8 lengthModels = 0;    // LN
  u8 positionBits = 0;    // PB, dictionary positions
  u8 positionModels = 0;  // PN

  static tarnuLzParameters FromRecord(const u8* record) {
    tarnuLzParameters p;
    p.windowBits = record[0];
    p.flags = record[1];
    p.distanceBits = record[2];
    p.distanceModels = record[3];
    p.contexts = record[4];
    p.lengthBits = record[5];
    p.lengthModels = record[6];
    p.positionBits = record[7];
    p.positionModels = record[8];
    return p;
  }
  void ToRecord(u8* record) const {
    record[0] = windowBits;
    record[1] = flags;
    record[2] = distanceBits;
    record[3] = distanceModels;
    record[4] = contexts;
    record[5] = lengthBits;
    record[6] = lengthModels;
    record[7] = positionBits;
    record[8] = positionModels;
    record[9] = 0;
  }

  // Refuses what the decoder cannot run safely: zero model counts (a digit
  // would pick model -1) and digit widths of 0 or above 16 bits (shifts out of
  // range, alphabets the trees cannot hold). The dictionary fields only matter
  // when the archive has dictionary blocks.
  s32 Check(bool hasDictionary) const {
    if (windowBits > 30 || flags > 3 || contexts > 8 || contexts == 0) return kTarnuBadFormat;
    if (distanceBits == 0 || distanceBits > 16 || distanceModels == 0) return kTarnuBadFormat;
    if (hasDictionary) {
      if (lengthBits == 0 || lengthBits > 16 || lengthModels == 0) return kTarnuBadFormat;
      if (positionBits == 0 || positionBits > 16 || positionModels == 0) return kTarnuBadFormat;
    }
    return kTarnuOk;
  }

  u32 StoredModelTableSize() const { return 514 + u32(contexts) * distanceModels * (u32(1) << distanceBits); }

  // Bytes the decoder allocates: models (2n - 1 nodes of 4 bytes) and the
  // output buffer. A limit on it keeps a hostile record from asking for
  // gigabytes.
  u64 DecoderMemory(bool hasDictionary, u32 minimumBuffer) const {
    auto model = [](u64 symbols) { return (2 * symbols - 1) * 4; };
    const u64 digitSet = u64(contexts) * distanceModels * model(u64(1) << distanceBits);
    u64 total = model(514 + (hasDictionary ? (u64(1) << lengthBits) : 0)) + digitSet + model(2) + model(8);
    if (hasDictionary) {
      total += lengthModels * model(u64(1) << lengthBits) + positionModels * model(u64(1) << positionBits);
      total += 4 * (model(514) + digitSet);  // the active dictionary set and three slots
    }
    u64 window = u64(1) << windowBits;
    total += (minimumBuffer > window ? minimumBuffer : window) + 258;
    return total;
  }
};

// The archive's own codec: LZ77 with four recent distances, coded by a
// carry-less range coder over adaptive frequency trees. A block can also
// replay a stretch of the shared dictionary stream, made of the dictionary
// blocks' coded data, so that content repeated across files is stored once.
#include <cstdlib>
#include <cstring>
#include <new>

#include "tarnu_codec.h"
#include "tarnu_lz_format.h"
#include "tarnu_range_decoder.h"

namespace {

// A negative history marks a block's first chunk, where CopyMatch must refuse distances that reach
// before the chunk.
constexpr s64 kNoHistory = -(s64(1) << 62);
// tarnuLzParameters::DecoderMemory counts four model sets, these three and the active one, so a
// change here must change that factor too.
constexpr u32 kSlotCount = 3;

enum DecodeState : u32 { kDecoding = 0, kInDictionaryCopy = 1, kBlockEnded = 2 };

// Stored initial models of one dictionary block.
struct ModelSet {
  s32 tag = -1;  // dictionary block index, -1 when empty
  bool created = false;
  tarnuModel main;
  tarnuModel* digits = nullptr;
  ~ModelSet() { delete[] digits; }
};

// Initialise must succeed before BeginBlock; ReadChunk then yields chunk after chunk until the
// length is 0. Main symbols come from mMainDecoder, while a dictionary copy decodes through
// mDictionaryDecoder into the same output buffer. Each decoder has its own cursor, models and
// recent distances, so a copy leaves the main stream's position and models untouched.
class LzCodec final : public tarnuCodec {
 public:
  ~LzCodec() override {
    // mOutput and mScratch come from the tarnu allocator, the arrays from new[]. The pointers
    // start null, so this also works after an Initialise that stopped early.
    tarnuFree(mOutput);
    tarnuFree(mScratch);
    delete[] mDistanceDigits;
    delete[] mLengthDigits;
    delete[] mPositionDigits;
    delete[] mDictionaryDigits;
    delete[] mDictionaryBlocks;
    delete[] mDictionaryStarts;
  }
  u16 Id() const override { return kTarnuFlagLz; }

  s32 Initialise(tarnuBlockDirectory* directory, tarnuReadCursor* archiveCursor, u32 minimumBuffer) override {
    mDirectory = directory;
    u8 record[tarnuLzParameters::kRecordSize];
    if (!archiveCursor->ReadExact(record, sizeof(record))) return kTarnuReadFailed;
    mParams = tarnuLzParameters::FromRecord(record);

    u32 dictionaryCount = 0;
    for (u32 b = 0; b < directory->blockCount; ++b)
      if (directory->entries[b].flags & kTarnuFlagDictionary) ++dictionaryCount;
    s32 check = mParams.Check(dictionaryCount > 0);
    if (check != kTarnuOk) return check;

    // The estimate is checked before the codec allocates its buffers and models; a limit of 0
    // means no limit.
    u64 memory = mParams.DecoderMemory(dictionaryCount > 0, minimumBuffer);
    if (directory->codecMemoryLimit != 0 && memory > directory->codecMemoryLimit) return kTarnuOutOfMemory;

    const u32 window = u32(1) << mParams.windowBits;
    if (minimumBuffer > (u32(1) << 30)) return kTarnuOutOfMemory;  // keeps chunk counts far from overflow
    mChunkSize = minimumBuffer > window ? minimumBuffer : window;
    // The decode loops test for room only before a symbol. A match of 258 bytes begun at
    // mChunkSize - 1 ends at mChunkSize + 257, which the extra bytes hold.
    mOutput = static_cast<u8*>(tarnuCalloc(size_t(mChunkSize) + 258, 1));
    if (mOutput == nullptr) return kTarnuOutOfMemory;

    const u32 contexts = mParams.contexts, perContext = mParams.distanceModels;
    const u32 digitSymbols = u32(1) << mParams.distanceBits;
    // Symbols from 514 up carry the first digit of a dictionary copy's length, so with lengthBits
    // 6 the alphabet has 514 + 64 = 578 symbols.
    mMainSymbols = 514 + (dictionaryCount > 0 ? (u32(1) << mParams.lengthBits) : 0);
    // An alphabet the tree cannot hold makes every block fail (checked at begin).
    if (mMainSymbols <= tarnuModel::kMaxSymbols && !mMain.Create(mMainSymbols, 16)) return kTarnuOutOfMemory;
    mDistanceDigits = new (std::nothrow) tarnuModel[contexts * perContext];
    if (mDistanceDigits == nullptr) return kTarnuOutOfMemory;
    for (u32 c = 0; c < contexts; ++c)
      for (u32 d = 0; d < perContext; ++d)
        if (!mDistanceDigits[c * perContext + d].Create(digitSymbols, 32 + 4 * d)) return kTarnuOutOfMemory;
    if (!mSign.Create(2, 16) || !mSlot.Create(8, 16)) return kTarnuOutOfMemory;

    if (dictionaryCount > 0) {
      mLengthDigits = new (std::nothrow) tarnuModel[mParams.lengthModels];
      mPositionDigits = new (std::nothrow) tarnuModel[mParams.positionModels];
      mDictionaryDigits = new (std::nothrow) tarnuModel[contexts * perContext];
      if (mLengthDigits == nullptr || mPositionDigits == nullptr || mDictionaryDigits == nullptr)
        return kTarnuOutOfMemory;
      for (u32 m = 0; m < mParams.lengthModels; ++m)
        if (!mLengthDigits[m].Create(u32(1) << mParams.lengthBits, 32)) return kTarnuOutOfMemory;
      for (u32 m = 0; m < mParams.positionModels; ++m)
        if (!mPositionDigits[m].Create(u32(1) << mParams.positionBits, 32)) return kTarnuOutOfMemory;
      if (!mDictionaryMain.Create(514, 16)) return kTarnuOutOfMemory;
      for (u32 c = 0; c < contexts; ++c)
        for (u32 d = 0; d < perContext; ++d)
          if (!mDictionaryDigits[c * perContext + d].Create(digitSymbols, 32 + 4 * d)) return kTarnuOutOfMemory;
      mScratch = static_cast<u8*>(tarnuMalloc(digitSymbols > 514 ? digitSymbols : 514));
      if (mScratch == nullptr) return kTarnuOutOfMemory;

      // The dictionary stream numbers the coded data of the dictionary blocks
      // consecutively, in block order.
      mDictionaryBlocks = new (std::nothrow) u32[dictionaryCount];
      mDictionaryStarts = new (std::nothrow) u64[dictionaryCount + 1];
      if (mDictionaryBlocks == nullptr || mDictionaryStarts == nullptr) return kTarnuOutOfMemory;
      mTableSize = mParams.StoredModelTableSize();
      u64 start = 0;
      u32 j = 0;
      for (u32 b = 0; b < directory->blockCount; ++b) {
        const tarnuBlockEntry& block = directory->entries[b];
        if (!(block.flags & kTarnuFlagDictionary)) continue;
        // The subtraction below is unsigned and would wrap for a block shorter than its model
        // table.
        if (block.storedSize < mTableSize) return kTarnuBadFormat;
        mDictionaryBlocks[j] = b;
        mDictionaryStarts[j] = start;
        // Model tables take no part in the numbering: blocks with 1000 and 500 bytes of coded data
        // get starts 0 and 1000, and the closing entry is 1500.
        start += block.storedSize - mTableSize;
        ++j;
      }
      mDictionaryStarts[dictionaryCount] = start;
      mDictionaryCount = dictionaryCount;
    }
    return kTarnuOk;
  }

  s32 BeginBlock(u32 index) override {
    // An early return leaves the block ended, so ReadChunk then gives no data instead of decoding
    // with stale state.
    mState = kBlockEnded;
    const tarnuBlockEntry& block = mDirectory->entries[index];
    s32 error = kTarnuOk;
    tarnuByteSource* source = mDirectory->PartSource(block.part, &error);
    if (source == nullptr) return error;
    if (mParams.flags & tarnuLzParameters::kUnsupportedFeature) return kTarnuBadFormat;
    if (mMainSymbols > tarnuModel::kMaxSymbols) return kTarnuModelInconsistent;
    // What the main models learned from an earlier block must not carry over. The loaded
    // dictionary sets are kept, so later blocks can reuse them.
    mMain.ResetUniform();
    const u32 digitModels = mParams.contexts * mParams.distanceModels;
    for (u32 m = 0; m < digitModels; ++m) mDistanceDigits[m].ResetUniform();
    if (mDictionaryCount > 0) {
      for (u32 m = 0; m < mParams.lengthModels; ++m) mLengthDigits[m].ResetUniform();
      for (u32 m = 0; m < mParams.positionModels; ++m) mPositionDigits[m].ResetUniform();
    }
    mSign.ResetUniform();
    mSlot.ResetUniform();
    mOutputCount = 0;
    // The buffer may still hold another block's bytes; this keeps matches from reaching back to
    // them.
    mHistory = kNoHistory;
    mMainCursor.Attach(source, block.offset);
    mMainDecoder.Start(&mMainCursor);
    for (s64& base : mSlotBases) base = 0;
    mState = kDecoding;
    return kTarnuOk;
  }

  // The returned pointer refers to mOutput, so the data lasts only until the next call overwrites
  // it. An ended block gives kTarnuOk with length 0, and an error ends the block.
  s32 ReadChunk(const u8** data, u32* length) override {
    *data = mOutput;
    *length = 0;
    if (mState == kBlockEnded) return kTarnuOk;
    mOutputCount = 0;
    s32 error = DecodeChunk();
    // NextByte turns a read error into 0xFF bytes, which may still decode as valid symbols, so the
    // failure flags are checked after the chunk.
    if (error == kTarnuOk && (mMainCursor.Failed() || mDictionaryCursor.Failed())) error = kTarnuReadFailed;
    if (error != kTarnuOk) {
      mState = kBlockEnded;
      return error;
    }
    *length = mOutputCount;
    // The next chunk writes from the start of the same buffer; CopyMatch needs this length to find
    // the older bytes at its end.
    mHistory = mOutputCount;
    mOutputCount = 0;
    return kTarnuOk;
  }

 private:
  // Finishes a copy left over from the previous chunk, then decodes main symbols until the chunk
  // is full, the block ends or a copy is suspended. Symbols 0 to 255 are literals, 256 to 512
  // matches, 513 ends the block and higher ones start a dictionary copy.
  s32 DecodeChunk() {
    if (mState == kInDictionaryCopy) {
      s32 error = ContinueCopy();
      if (error != kTarnuOk) return error;
    }
    while (mState == kDecoding && mOutputCount < mChunkSize) {
      u32 symbol;
      if (!mMainDecoder.Decode(mMain, &symbol)) return kTarnuReadFailed;
      if (symbol < 256) {
        mOutput[mOutputCount++] = u8(symbol);
      } else if (symbol <= 512) {
        // Symbol 256 gives length 2 and symbol 512 gives 258.
        u32 length = symbol - 254;
        u64 distance;
        if (!DecodeDistance(mMainDecoder, mDistanceDigits, mMainCache, length, &distance)) return kTarnuReadFailed;
        s32 error = CopyMatch(distance, length);
        if (error != kTarnuOk) return error;
      } else if (symbol == 513) {
        mState = kBlockEnded;
      } else {
        u64 number;
        if (!DecodeNumber(mMainDecoder, mLengthDigits, mParams.lengthModels, mParams.lengthBits, true,
                          symbol - 514, &number))
          return kTarnuReadFailed;
        s64 position;
        u32 slot;
        if (!DecodePosition(&position, &slot)) return kTarnuReadFailed;
        s32 error = StartCopy(position, number + 15, slot);
        if (error == kTarnuOk) error = ContinueCopy();
        if (error != kTarnuOk) return error;
      }
    }
    return kTarnuOk;
  }

  // Variable-length number of digits with (bits - 1) value bits and a
  // continuation bit; the j-th digit decoded here uses model min(j, count - 1).
  bool DecodeNumber(tarnuRangeDecoder& decoder, tarnuModel* models, u32 modelCount, u32 bits, bool haveFirst,
                    u32 firstDigit, u64* value) {
    // The lowest digit comes first: with bits 8, digits 0x85 and 0x02 give 5 + (2 << 7) = 261.
    const u32 continuation = u32(1) << (bits - 1);
    // A first digit taken from the main symbol does not count as decoded, so the digit after it
    // uses model 0.
    u32 decoded = 0;
    u32 digit = firstDigit;
    if (!haveFirst) {
      if (!decoder.Decode(models[0], &digit)) return false;
      decoded = 1;
    }
    u64 result = 0;
    u32 shift = 0;
    while (digit & continuation) {
      result |= u64(digit & ~continuation) << shift;
      shift += bits - 1;
      // A number wider than 64 bits (or endless digits of one bit) is corrupt.
      if (shift >= 64 || decoded >= 64) return false;
      u32 model = decoded < modelCount - 1 ? decoded : modelCount - 1;
      if (!decoder.Decode(models[model], &digit)) return false;
      ++decoded;
    }
    *value = result | (u64(digit) << shift);
    return true;
  }

  bool DecodeDistance(tarnuRangeDecoder& decoder, tarnuModel* digits, u64* cache, u32 length, u64* distance) {
    // Short matches get their own models: with 4 contexts, lengths 2, 3 and 4 use contexts 0, 1
    // and 2, and longer ones share context 3.
    const u32 lastContext = u32(mParams.contexts) - 1;
    u32 context = length - 2 < lastContext ? length - 2 : lastContext;
    u64 code;
    if (!DecodeNumber(decoder, digits + context * mParams.distanceModels, mParams.distanceModels,
                      mParams.distanceBits, false, 0, &code))
      return false;
    // Codes 0 to 3 pick a recent distance, which changes places with the front entry. Larger codes
    // bring a new distance, code 4 meaning 1, and push the last entry out.
    if (code < 4) {
      u64 chosen = cache[code];
      cache[code] = cache[0];
      cache[0] = chosen;
    } else {
      cache[3] = cache[2];
      cache[2] = cache[1];
      cache[1] = cache[0];
      cache[0] = code - 3;
    }
    *distance = cache[0];
    return true;
  }

  bool DecodePosition(s64* position, u32* slot) {
    u32 sign;
    u64 value;
    if (!mMainDecoder.Decode(mSlot, slot)) return false;
    if (!mMainDecoder.Decode(mSign, &sign)) return false;
    if (!DecodeNumber(mMainDecoder, mPositionDigits, mParams.positionModels, mParams.positionBits, false, 0, &value))
      return false;
    // The bound keeps the conversion to s64 from going negative and leaves room for adding the
    // base.
    if (value > (u64(1) << 62)) return false;
    // Base 1000 with value 0 gives 997 for sign 0 and 996 for sign 1, so the two directions do not
    // overlap. StartCopy refuses a negative result.
    s64 base = mSlotBases[*slot];
    *position = sign == 0 ? base + s64(value) - 3 : base - s64(value) - 4;
    return true;
  }

  // Copies from distance bytes back, one byte at a time so a copy may overlap
  // its own output. Bytes before the chunk come from the previous chunk, which
  // still lies in the buffer beyond the current output count.
  s32 CopyMatch(u64 distance, u32 length) {
    if (distance == 0) return kTarnuReadFailed;  // would read the byte being written
    u8* out = mOutput;
    u32 count = mOutputCount;
    if (distance <= count) {
      const u8* from = out + count - distance;
      for (u32 i = 0; i < length; ++i) out[count + i] = from[i];
    } else {
      for (u32 i = 0; i < length; ++i) {
        u64 at = count + i;
        if (distance <= at) {
          out[at] = out[at - distance];
        } else {
          u64 before = distance - at;
          // With mHistory 1000, 10 bytes written and distance 30, the source lies 20 bytes before
          // the chunk, at index 980. The sign test is needed because a negative mHistory cast to
          // u64 would look like a huge history.
          if (mHistory < 0 || before > u64(mHistory)) return kTarnuReadFailed;
          out[at] = out[u64(mHistory) - before];
        }
      }
    }
    mOutputCount = count + length;
    return kTarnuOk;
  }

  ModelSet* SlotFor(s32 dictionaryIndex) {
    for (ModelSet& set : mSlots)
      if (set.tag == dictionaryIndex) return &set;
    return nullptr;
  }

  // Copies only flagged models, to spare a full copy at each start. This relies on the others
  // still matching the set, which is why StartCopy flags all of them when the dictionary block
  // changes.
  void RestoreChangedModels(const ModelSet& set) {
    if (mDictionaryMain.changed) mDictionaryMain.CopyFrom(set.main);
    const u32 digitModels = mParams.contexts * mParams.distanceModels;
    for (u32 m = 0; m < digitModels; ++m)
      if (mDictionaryDigits[m].changed) mDictionaryDigits[m].CopyFrom(set.digits[m]);
  }

  static s32 OutOfMemory() {
    if (g_tarnuShowOutOfMemory != nullptr) g_tarnuShowOutOfMemory();
    return kTarnuOutOfMemory;
  }

  s32 LoadSlot(ModelSet& set, u32 dictionaryIndex) {
    // Cleared first, so that a load which fails half way leaves no slot that SlotFor would return
    // with mixed models.
    set.tag = -1;
    const u32 contexts = mParams.contexts, perContext = mParams.distanceModels;
    const u32 digitSymbols = u32(1) << mParams.distanceBits;
    if (!set.created) {
      set.digits = new (std::nothrow) tarnuModel[contexts * perContext];
      if (set.digits == nullptr || !set.main.Create(514, 16)) return OutOfMemory();
      for (u32 c = 0; c < contexts; ++c)
        for (u32 d = 0; d < perContext; ++d)
          if (!set.digits[c * perContext + d].Create(digitSymbols, 32 + 4 * d)) return OutOfMemory();
      set.created = true;
    }
    const tarnuBlockEntry& block = mDirectory->entries[mDictionaryBlocks[dictionaryIndex]];
    s32 error = kTarnuOk;
    tarnuByteSource* source = mDirectory->PartSource(block.part, &error);
    if (source == nullptr) return error;
    tarnuReadCursor& cursor = mDictionaryCursor;
    cursor.Attach(source, block.offset);
    // The tables precede the coded data: 514 bytes for the main model, then one byte per symbol
    // for each digit model, in the order of set.digits.
    if (!cursor.ReadExact(mScratch, 514)) return kTarnuReadFailed;
    if (!set.main.LoadFrequencies(mScratch)) return kTarnuModelInconsistent;
    for (u32 m = 0; m < contexts * perContext; ++m) {
      if (!cursor.ReadExact(mScratch, digitSymbols)) return kTarnuReadFailed;
      if (!set.digits[m].LoadFrequencies(mScratch)) return kTarnuModelInconsistent;
    }
    set.tag = s32(dictionaryIndex);
    return kTarnuOk;
  }

  // Points the dictionary decoder at offset p of the dictionary stream with the
  // stored models of the dictionary block that holds it.
  s32 StartCopy(s64 position, u64 count, u32 positionSlot) {
    if (mDictionaryCount == 0 || position < 0 || u64(position) >= mDictionaryStarts[mDictionaryCount])
      return kTarnuReadFailed;
    // The search starts at the last used block. Both directions stop, because the starts begin at
    // 0 and end above position. A block without coded data has the same start as the next one and
    // is stepped over.
    u32 j = mCurrentDictionary;
    while (u64(position) < mDictionaryStarts[j]) --j;
    while (u64(position) >= mDictionaryStarts[j + 1]) ++j;
    if (j != mCurrentDictionary) {
      // The working models still belong to the old block; with all flags set, RestoreChangedModels
      // replaces every one. If loading fails below, the flags stay set for a later copy.
      mDictionaryMain.changed = true;
      const u32 digitModels = mParams.contexts * mParams.distanceModels;
      for (u32 m = 0; m < digitModels; ++m) mDictionaryDigits[m].changed = true;
      mCurrentDictionary = j;
    }
    if (!(mParams.flags & tarnuLzParameters::kStoredModels)) return kTarnuBadFormat;

    ModelSet* set = SlotFor(s32(j));
    if (set == nullptr) {
      // An empty slot is taken first; otherwise the slots are replaced in turn.
      u32 slot = mRotating;
      for (u32 s = 0; s < kSlotCount; ++s)
        if (mSlots[s].tag < 0) {
          slot = s;
          break;
        }
      set = &mSlots[slot];
      s32 error = LoadSlot(*set, j);
      if (error != kTarnuOk) return error;
      mRotating = (slot + 1) % kSlotCount;
    }
    const tarnuBlockEntry& block = mDirectory->entries[mDictionaryBlocks[j]];
    s32 error = kTarnuOk;
    tarnuByteSource* source = mDirectory->PartSource(block.part, &error);
    if (source == nullptr) return error;
    // LoadSlot reads the tables through the same cursor, so it is attached again, now past them.
    // Position 5120 in a block whose start is 5000 lies 120 bytes into its coded data.
    mDictionaryCursor.Attach(source, u64(block.offset) + mTableSize + (u64(position) - mDictionaryStarts[j]));
    RestoreChangedModels(*set);
    mDictionaryDecoder.Start(&mDictionaryCursor);
    mCopyRemaining = count;
    mCopySlot = positionSlot;
    mState = kInDictionaryCopy;
    return kTarnuOk;
  }

  // Runs until the copy is complete or the chunk is full. In the second case mState stays
  // kInDictionaryCopy, and the decoder, cursor and mCopyRemaining keep the place for the next
  // chunk.
  s32 ContinueCopy() {
    const tarnuBlockEntry& block = mDirectory->entries[mDictionaryBlocks[mCurrentDictionary]];
    const u64 dataStart = u64(block.offset) + mTableSize;
    const u64 dataEnd = u64(block.offset) + block.storedSize;
    while (mCopyRemaining > 0 && mOutputCount < mChunkSize) {
      u32 symbol;
      if (!mDictionaryDecoder.Decode(mDictionaryMain, &symbol)) return kTarnuReadFailed;
      if (symbol < 256) {
        mOutput[mOutputCount++] = u8(symbol);
        --mCopyRemaining;
      } else if (symbol <= 512) {
        u32 length = symbol - 254;
        u64 distance;
        if (!DecodeDistance(mDictionaryDecoder, mDictionaryDigits, mDictionaryCache, length, &distance))
          return kTarnuReadFailed;
        // The copy may end inside a match, whose remaining bytes are then dropped.
        u32 take = mCopyRemaining < length ? u32(mCopyRemaining) : length;
        s32 error = CopyMatch(distance, take);
        if (error != kTarnuOk) return error;
        mCopyRemaining -= take;
      } else {
        // End of segment: the next one starts fresh where this one's flush ended.
        mDictionaryDecoder.EndSegment();
        // Without this test a copy could run past the block's last segment into bytes that belong
        // to something else.
        if (mDictionaryCursor.Position() >= dataEnd) return kTarnuReadFailed;
        mDictionaryDecoder.Start(&mDictionaryCursor);
        ModelSet* set = SlotFor(s32(mCurrentDictionary));
        if (set == nullptr) return kTarnuModelInconsistent;
        // Each segment begins with the stored models, as in StartCopy, so what the previous
        // segment taught them is undone.
        RestoreChangedModels(*set);
      }
    }
    if (mCopyRemaining == 0) {
      mState = kDecoding;
      // Becomes the base for this slot's next position: with the block starting at 5000 and the
      // cursor 120 bytes into its data, that is 5120. A copy that goes on nearby then needs only a
      // small number.
      mSlotBases[mCopySlot] = s64(mDictionaryStarts[mCurrentDictionary] + (mDictionaryCursor.Position() - dataStart));
    }
    return kTarnuOk;
  }

  tarnuBlockDirectory* mDirectory = nullptr;
  tarnuLzParameters mParams;
  u32 mChunkSize = 0;
  u8* mOutput = nullptr;
  u32 mOutputCount = 0;
  s64 mHistory = kNoHistory;
  u32 mState = kBlockEnded;

  tarnuReadCursor mMainCursor;
  tarnuReadCursor mDictionaryCursor;
  tarnuRangeDecoder mMainDecoder;
  tarnuRangeDecoder mDictionaryDecoder;

  u32 mMainSymbols = 0;
  tarnuModel mMain;
  tarnuModel* mDistanceDigits = nullptr;
  tarnuModel* mLengthDigits = nullptr;
  tarnuModel* mPositionDigits = nullptr;
  tarnuModel mSign;
  tarnuModel mSlot;
  // These adapt while a copy decodes; the sets in mSlots stay as loaded, so that they can be
  // restored from.
  tarnuModel mDictionaryMain;
  tarnuModel* mDictionaryDigits = nullptr;

  // Recent distances live as long as the codec: an encoded block sets an entry
  // before it uses it.
  u64 mMainCache[4] = {};
  u64 mDictionaryCache[4] = {};
  // Indexed by the symbol decoded with mSlot, so the size must match that model's 8 symbols.
  s64 mSlotBases[8] = {};

  u32 mDictionaryCount = 0;
  u32* mDictionaryBlocks = nullptr;
  u64* mDictionaryStarts = nullptr;
  u32 mTableSize = 0;
  // Counts dictionary blocks only; mDictionaryBlocks turns it into a directory index.
  u32 mCurrentDictionary = 0;
  ModelSet mSlots[kSlotCount];
  u32 mRotating = 0;
  u8* mScratch = nullptr;
  u64 mCopyRemaining = 0;
  u32 mCopySlot = 0;
};

}  // namespace

// Returns null when memory runs out; the codec needs a successful Initialise before its first
// block.
tarnuCodec* tarnuCreateLzCodec() { return new (std::nothrow) LzCodec(); }

// Adaptive frequency tree of the archive's range coder. A model of n symbols is
// a complete binary tree of 2n - 1 nodes in an array (children of i are 2i + 1
// and 2i + 2): internal nodes 0..n-2 hold the sum of their left subtree, leaves
// n-1..2n-2 one symbol's frequency. Finding a symbol and updating the sums is a
// single root-to-leaf walk.
//
// Nodes are 32 bits wide: a dominant symbol of a small alphabet can reach a
// frequency of 65535 plus the increment in the step that triggers the rescale,
// which a 16-bit node would wrap.
#pragma once

#include <vkt/vkt_types.h>

class tarnuModel {
 public:
  static constexpr u32 kLimit = 0x10000;
  static constexpr u32 kMaxSymbols = 0x10000;

  tarnuModel() = default;
  ~tarnuModel() { Release(); }
  tarnuModel(const tarnuModel&) = delete;
  tarnuModel& operator=(const tarnuModel&) = delete;

  // Allocates the tree for n symbols (1..65536); false when out of memory.
  bool Create(u32 symbols, u32 increment);
  void Release();

  // Every frequency 1, total = alphabet size.
  void ResetUniform();
  // Frequencies from one byte per symbol; false when they sum to 0 or above
  // the rescale limit (such a model could not be decoded).
  bool LoadFrequencies(const u8* frequencies);
  // Copies tree and counters from a model of the same alphabet.
  void CopyFrom(const tarnuModel& other);

  u32 Symbols() const { return mSymbols; }
  u32 Total() const { return mTotal; }
  u32 Increment() const { return mIncrement; }
  u32 LeafOf(u32 symbol) const {
    u32 leaf = mFirstDeep + symbol;
    return leaf <= 2 * mSymbols - 2 ? leaf : (mSymbols - 1) + (symbol - (2 * mSymbols - 1 - mFirstDeep));
  }
  u32 SymbolOf(u32 leaf) const { return leaf >= mFirstDeep ? leaf - mFirstDeep : leaf + mSymbols - mFirstDeep; }
  u32 Frequency(u32 symbol) const { return mNodes[LeafOf(symbol)]; }
  const u32* Nodes() const { return mNodes; }

  // Decoder side: finds the symbol whose cumulative range holds target
  // (target < Total()), updates the model, and returns the symbol with its
  // cumulative frequency and frequency before the update. False when the tree
  // does not hold the target (inconsistent data).
  bool DecodeAndUpdate(u32 target, u32* symbol, u32* cumulative, u32* frequency) {
    u32 remaining = target;
    u32 node = 0;
    const u32 lastInternal = mSymbols - 1;  // nodes below this index are internal
    while (node < lastInternal) {
      u32 left = mNodes[node];
      if (remaining >= left) {
        remaining -= left;
        node = 2 * node + 2;
      } else {
        mNodes[node] += mIncrement;
        node = 2 * node + 1;
      }
    }
    u32 freq = mNodes[node];
    if (remaining >= freq) return false;
    *cumulative = target - remaining;
    *frequency = freq;
    *symbol = SymbolOf(node);
    mNodes[node] = freq + mIncrement;
    FinishUpdate();
    return true;
  }

  // Encoder side: cumulative frequency and frequency of a symbol (before the
  // update), then the same update the decoder makes.
  void EncodeAndUpdate(u32 symbol, u32* cumulative, u32* frequency);

  bool changed = true;  // set whenever a symbol is decoded with the model

 private:
  void FinishUpdate() {
    changed = true;
    if (mTotal + mIncrement > kLimit)
      Rescale();
    else
      mTotal += mIncrement;
  }
  void Rescale();
  // Recomputes every internal node from the leaves; returns the total.
  u32 RebuildInternal();

  u32* mNodes = nullptr;
  u32 mSymbols = 0;
  u32 mFirstDeep = 0;
  u32 mTotal = 0;
  u32 mIncrement = 0;
};

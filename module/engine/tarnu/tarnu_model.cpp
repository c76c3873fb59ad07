/*
 * Keeps symbol frequencies in the leaves of a tree and derives the sums above them, so a symbol's
 * cumulative range comes from one walk. Create or LoadFrequencies fills the leaves and
 * RebuildInternal the sums; EncodeAndUpdate then adapts both, and Rescale halves the leaves once
 * the total would pass kLimit.
 */
#include "tarnu_model.h"

#include "tarnu_io.h"

#include <cstdlib>
#include <cstring>

bool tarnuModel::Create(u32 symbols, u32 increment) {
  Release();
  if (symbols == 0 || symbols > kMaxSymbols) return false;
  mNodes = static_cast<u32*>(tarnuMalloc(sizeof(u32) * (2 * size_t(symbols) - 1)));
  if (mNodes == nullptr) return false;
  mSymbols = symbols;
  mIncrement = increment;
  // f = 2^k - 1 for the smallest k with 2^(k+1) - 1 >= 2n - 1: the first node
  // of the deepest level.
  u32 nodes = 2 * symbols - 1;
  u32 k = 0;
  while ((u64(2) << k) - 1 < nodes) ++k;
  mFirstDeep = (u32(1) << k) - 1;
  ResetUniform();
  return true;
}

void tarnuModel::Release() {
  tarnuFree(mNodes);
  mNodes = nullptr;
  mSymbols = 0;
}

u32 tarnuModel::RebuildInternal() {
  const u32 lastInternal = mSymbols - 1;
  auto subtreeSum = [&](u32 node) {
    u32 sum = 0;
    while (node < lastInternal) {
      sum += mNodes[node];  // left subtree, already rebuilt
      node = 2 * node + 2;
    }
    return sum + mNodes[node];
  };
  // Runs from the last internal node down, because each sum reads nodes with higher indexes. With
  // three symbols and nodes 2 to 4 holding 5, 2 and 3, node 1 becomes 2, node 0 becomes 2 + 3 = 5
  // and the total is 10.
  for (u32 i = lastInternal; i-- > 0;) mNodes[i] = subtreeSum(2 * i + 1);
  return subtreeSum(0);
}

void tarnuModel::ResetUniform() {
  for (u32 i = mSymbols - 1; i < 2 * mSymbols - 1; ++i) mNodes[i] = 1;
  mTotal = RebuildInternal();
  changed = true;
}

bool tarnuModel::LoadFrequencies(const u8* frequencies) {
  u32 sum = 0;
  for (u32 s = 0; s < mSymbols; ++s) {
    mNodes[LeafOf(s)] = frequencies[s];
    sum += frequencies[s];
  }
  // On false the leaves are already overwritten but the sums and mTotal are still the old ones.
  if (sum == 0 || sum > kLimit) return false;
  mTotal = RebuildInternal();
  changed = true;
  return true;
}

void tarnuModel::CopyFrom(const tarnuModel& other) {
  std::memcpy(mNodes, other.mNodes, sizeof(u32) * (2 * size_t(mSymbols) - 1));
  mTotal = other.mTotal;
  mIncrement = other.mIncrement;
  changed = false;
}

void tarnuModel::Rescale() {
  // Halve rounding up, so no frequency of 1 drops to 0.
  for (u32 i = mSymbols - 1; i < 2 * mSymbols - 1; ++i) mNodes[i] -= mNodes[i] / 2;
  // The leaf that triggered this already holds its increment, so the recount includes it.
  mTotal = RebuildInternal();
}

void tarnuModel::EncodeAndUpdate(u32 symbol, u32* cumulative, u32* frequency) {
  u32 node = LeafOf(symbol);
  *frequency = mNodes[node];
  u32 cum = 0;
  u32 child = node;
  while (child > 0) {
    u32 parent = (child - 1) / 2;
    if (child == 2 * parent + 1)
      mNodes[parent] += mIncrement;  // the symbol lies in the left subtree
    else
      cum += mNodes[parent];
    child = parent;
  }
  *cumulative = cum;
  mNodes[node] += mIncrement;
  FinishUpdate();
}

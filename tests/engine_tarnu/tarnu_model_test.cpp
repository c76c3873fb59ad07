// The frequency trees and the range coder on their own.
#include <engine/tarnu/tarnu_model.h>
#include <engine/tarnu/tarnu_range_decoder.h>
#include <gtest/gtest.h>
#include <tarnu_lz_encoder.h>

#include <random>

#include "tarnu_test_support.h"

namespace {

TEST(TarnuModel, LeafLayoutOfSmallAlphabets) {
  tarnuModel four, three;
  ASSERT_TRUE(four.Create(4, 16));
  ASSERT_TRUE(three.Create(3, 16));
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(four.LeafOf(s), 3 + s);
  EXPECT_EQ(three.LeafOf(0), 3u);
  EXPECT_EQ(three.LeafOf(1), 4u);
  EXPECT_EQ(three.LeafOf(2), 2u);
  for (u32 s = 0; s < 3; ++s) EXPECT_EQ(three.SymbolOf(three.LeafOf(s)), s);
  // Internal nodes hold the sum of their left subtree.
  EXPECT_EQ(four.Nodes()[0], 2u);
  EXPECT_EQ(three.Nodes()[0], 2u);
  EXPECT_EQ(three.Nodes()[1], 1u);
  EXPECT_EQ(four.Total(), 4u);
}

TEST(TarnuModel, RescalesWhenTheTotalWouldPassTheLimit) {
  // Leaves 1, 2, 3 and one that grows until the total is 65521; the next
  // symbol with increment 16 rescales: 1 stays 1, 2 becomes 1, 3 becomes 2.
  tarnuModel model;
  ASSERT_TRUE(model.Create(4, 16));
  u8 freq[4] = {1, 2, 3, 11};
  ASSERT_TRUE(model.LoadFrequencies(freq));
  u32 cum, f;
  for (int i = 0; i < 4094; ++i) model.EncodeAndUpdate(3, &cum, &f);
  ASSERT_EQ(model.Total(), 65521u);
  EXPECT_EQ(model.Frequency(0), 1u);
  u32 big = model.Frequency(3);
  model.EncodeAndUpdate(3, &cum, &f);
  EXPECT_EQ(model.Frequency(0), 1u);
  EXPECT_EQ(model.Frequency(1), 1u);
  EXPECT_EQ(model.Frequency(2), 2u);
  EXPECT_EQ(model.Frequency(3), (big + 16 + 1) / 2);
  EXPECT_EQ(model.Total(), 4u + (big + 16 + 1) / 2);
}

TEST(TarnuModel, DominantSymbolOfATinyAlphabetDoesNotWrap) {
  // A two-symbol model whose first symbol keeps coming reaches 65535 and then
  // gains the increment in the step that rescales; the frequency must halve
  // from 65551, not from a 16-bit wrap of it.
  tarnuModel model;
  ASSERT_TRUE(model.Create(2, 16));
  u32 cum, f, lastBig = 0;
  for (int i = 0; i < 20000; ++i) {
    u32 before = model.Frequency(0);
    model.EncodeAndUpdate(0, &cum, &f);
    if (model.Frequency(0) < before) lastBig = before + 16;
    ASSERT_LE(model.Total(), tarnuModel::kLimit);
    ASSERT_EQ(model.Total(), model.Frequency(0) + model.Frequency(1));
  }
  ASSERT_GT(lastBig, 65535u);
  EXPECT_GT(model.Frequency(0), 30000u);  // halving keeps the symbol dominant
}

TEST(TarnuModel, StoredFrequenciesMustBeDecodable) {
  tarnuModel model;
  ASSERT_TRUE(model.Create(300, 16));
  std::vector<u8> zeros(300, 0), full(300, 255), fine(300, 1);
  EXPECT_FALSE(model.LoadFrequencies(zeros.data()));  // sums to 0
  EXPECT_FALSE(model.LoadFrequencies(full.data()));   // 76500: range / total could be 0
  EXPECT_TRUE(model.LoadFrequencies(fine.data()));
}

TEST(TarnuRangeCoder, RoundTripsSymbolsOfManyAlphabets) {
  for (u32 symbols : {1u, 2u, 3u, 8u, 255u, 514u, 4097u}) {
    std::mt19937 rng(symbols);
    std::vector<u32> message(20000);
    for (auto& s : message) s = (rng() % 4 == 0) ? rng() % symbols : (rng() % 3) % symbols;
    tarnuModel enc, dec;
    ASSERT_TRUE(enc.Create(symbols, 24));
    ASSERT_TRUE(dec.Create(symbols, 24));
    std::vector<u8> bytes;
    tarnupack::RangeEncoder rc(&bytes);
    for (u32 s : message) rc.Encode(enc, s);
    rc.Finish();
    bytes.push_back(0xAB);  // what follows the stream must not matter
    tarnutest::MemorySource source(&bytes);
    tarnuReadCursor cursor;
    cursor.Attach(&source, 0);
    tarnuRangeDecoder rd;
    rd.Start(&cursor);
    for (size_t i = 0; i < message.size(); ++i) {
      u32 s;
      ASSERT_TRUE(rd.Decode(dec, &s)) << symbols << " at " << i;
      ASSERT_EQ(s, message[i]) << symbols << " at " << i;
    }
    rd.EndSegment();
    EXPECT_EQ(cursor.Position(), bytes.size() - 1) << symbols;  // right behind the flush
  }
}

}  // namespace

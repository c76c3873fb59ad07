// Character maps: lookups, additions, copies and the stored forms, read back
// from bytes made here and from damaged records.
#include <memory>

#include "font_fixture.h"
#include "graphics/font/kv_zr_font_charmap.h"

namespace {

using CharMapTest = FontTest;

TEST_F(CharMapTest, CreateGivesTheKindAskedForAndAPagedMapForAnyOther) {
  const struct {
    u32 kind, expected;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {0xFFFFFFFF, 0}};
  // Kinds 0, 1 and 2 are kept. An unknown kind, even the largest u32, still gives a usable empty
  // map of kind 0 and not null.
  for (auto c : cases) {
    std::unique_ptr<CKvZrFontCharMapBase> map(KvZrFontCharMapCreate(c.kind));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetKind(), c.expected) << c.kind;
    EXPECT_EQ(map->Lookup('A'), kKvZrNoGlyph);
  }
}

TEST_F(CharMapTest, PagedMapStoresOnlyPresentPagesAndReadsBackTheSameAnswers) {
  CKvZrFontCharMap map;
  map.Add('A', 3);
  map.Add(0x4E00, 7);
  // A page covers 256 characters, so 0x4E00 lies in page 0x4E = 78 and the table needs 79 entries,
  // though only two pages exist.
  EXPECT_EQ(map.PageCount(), 79u);  // pages 0 to 0x4E
  EXPECT_EQ(map.Page(1), nullptr);
  EXPECT_EQ(map.Lookup('A'), 3);
  EXPECT_EQ(map.Lookup('B'), kKvZrNoGlyph);
  EXPECT_EQ(map.Lookup(0x4E00), 7);
  EXPECT_EQ(map.Lookup(0x4F00), kKvZrNoGlyph);  // beyond the pages
  EXPECT_TRUE(map.Has('A'));
  EXPECT_FALSE(map.Has(0x200));

  std::vector<u8> bytes = Write("paged.bin", [&] { map.Serialise(); });
  // count, mask of 0-31 (page 0), page 0 bits + 1 glyph, mask of 32-63 (none),
  // mask of 64-78 (page 78 = bit 14), page 78 bits + 1 glyph.
  Bytes expected;
  // 79 pages need three mask words, each written just before the data of the pages it announces. A
  // page's data is 256 presence bits, then one u16 glyph per set bit.
  expected.u32v(79).u32v(1);
  for (int w = 0; w < 8; ++w) expected.u32v(w == 2 ? 2u : 0u);  // 'A' = 65: word 2, bit 1
  expected.u16v(3).u32v(0).u32v(1u << 14);
  for (int w = 0; w < 8; ++w) expected.u32v(w == 0 ? 1u : 0u);
  expected.u16v(7);
  EXPECT_EQ(bytes, expected.b);

  CKvZrFontCharMap back;
  back.Add('z', 1);  // reading replaces all pages
  ASSERT_TRUE(Read("paged.bin", bytes, [&] { back.Serialise(); }));
  EXPECT_EQ(back.PageCount(), 79u);
  EXPECT_EQ(back.Lookup('A'), 3);
  EXPECT_EQ(back.Lookup('z'), kKvZrNoGlyph);
  EXPECT_EQ(back.Lookup(0x4E00), 7);
  EXPECT_EQ(back.Page(40), nullptr);

  // The clone has its own pages: the change to back below doesn't reach it.
  std::unique_ptr<CKvZrFontCharMapBase> copy(back.Clone());
  back.Add('A', 9);
  EXPECT_EQ(copy->Lookup('A'), 3);
  EXPECT_EQ(copy->Lookup(0x4E00), 7);
}

TEST_F(CharMapTest, DamagedPagedRecordsFailTheStreamWithoutReadingPastIt) {
  // A page count far beyond what the file can hold, and a page announced by
  // its mask whose data is cut short.
  std::vector<Bytes> damaged(2);
  damaged[0].u32v(0x10000000).u32v(1);
  // The mask promises page 0, whose presence bits alone take 32 bytes, but only 8 follow.
  damaged[1].u32v(1).u32v(1).u32v(0xFFFFFFFF).u32v(0xFFFFFFFF);
  for (const Bytes& d : damaged) {
    CKvZrFontCharMap map;
    EXPECT_FALSE(Read("bad.bin", d.b, [&] { map.Serialise(); }));
    EXPECT_EQ(map.Lookup('A'), kKvZrNoGlyph);
  }
  enginehost::ClearShown();
}

TEST_F(CharMapTest, RangeMapAnswersFromTheLastRangeThenRangeZeroThenByWalking) {
  Bytes stored;
  // Each range is first glyph, count, first character: '0' to '9' are glyphs 0 to 9, 'A' to 'Z'
  // are glyphs 10 to 35.
  stored.u32v(2).u16v(0).u16v(10).u32v('0').u16v(10).u16v(26).u32v('A');
  CKvZrFontRangeMap map;
  ASSERT_TRUE(Read("ranges.bin", stored.b, [&] { map.Serialise(); }));
  // 'C' is two past 'A', so its glyph is 10 + 2 = 12.
  EXPECT_EQ(map.Lookup('C'), 12);
  EXPECT_EQ(map.LastAnswer(), 1u);
  EXPECT_EQ(map.Lookup('5'), 5);  // range 0, tried second
  // An answer from range 0 doesn't move the remembered range.
  EXPECT_EQ(map.LastAnswer(), 1u);
  // '[' comes right after 'Z', so this checks that a range's end is exclusive.
  EXPECT_EQ(map.Lookup('['), kKvZrNoGlyph);
  EXPECT_EQ(map.Lookup('/'), kKvZrNoGlyph);  // walks down below range 0
  EXPECT_EQ(map.Lookup(':'), kKvZrNoGlyph);  // between the two ranges
  EXPECT_FALSE(map.Has('@'));
  EXPECT_EQ(Write("ranges2.bin", [&] { map.Serialise(); }), stored.b);

  std::unique_ptr<CKvZrFontCharMapBase> copy(map.Clone());
  EXPECT_EQ(copy->Lookup('Z'), 35);
}

TEST_F(CharMapTest, RangeMapWalksUpwardsAcrossManyRanges) {
  CKvZrFontRangeMap map;
  // The characters lie 0x100 apart, so none extends the range before it and each gets its own.
  for (u32 r = 0; r < 6; ++r) map.Add(0x100 * r + 'a', u16(r * 10));
  EXPECT_EQ(map.Ranges().Count(), 6u);
  EXPECT_EQ(map.Lookup(0x400 + 'a'), 40);
  EXPECT_EQ(map.LastAnswer(), 4u);
  EXPECT_EQ(map.Lookup(0x200 + 'a'), 20);  // walks down from 4
  // The search now starts at range 2, which answered last, and walks up to 5. The next lookup runs
  // off the top.
  EXPECT_EQ(map.Lookup(0x500 + 'a'), 50);
  EXPECT_EQ(map.Lookup(0x600 + 'a'), kKvZrNoGlyph);
}

TEST_F(CharMapTest, RangeMapAddExtendsOnlyWhenCharacterAndGlyphBothFollow) {
  CKvZrFontRangeMap map;
  map.Add('a', 5);
  map.Add('b', 6);
  // The glyph follows 6 but the character skips 'c', so a new range starts. For 'e' it is the
  // reverse: the character follows, the glyph skips 8.
  map.Add('d', 7);
  map.Add('e', 9);
  ASSERT_EQ(map.Ranges().Count(), 3u);
  const KvZrFontCharRange expected[3] = {{5, 2, 'a'}, {7, 1, 'd'}, {9, 1, 'e'}};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(map.Ranges()[i].firstGlyph, expected[i].firstGlyph);
    EXPECT_EQ(map.Ranges()[i].count, expected[i].count);
    EXPECT_EQ(map.Ranges()[i].firstCharacter, expected[i].firstCharacter);
  }
}

TEST_F(CharMapTest, RangeMapWithACountBeyondTheFileReadsNothing) {
  Bytes stored;
  // Claims 1000 ranges but holds one. Even that complete range isn't kept.
  stored.u32v(1000).u16v(0).u16v(10).u32v('0');
  CKvZrFontRangeMap map;
  EXPECT_FALSE(Read("ranges.bin", stored.b, [&] { map.Serialise(); }));
  EXPECT_EQ(map.Ranges().Count(), 0u);
  EXPECT_EQ(map.Lookup('1'), kKvZrNoGlyph);
  enginehost::ClearShown();
}

TEST_F(CharMapTest, LinearMapAnswersPositionsMissingAsSpaceAndUnseenAsNone) {
  CKvZrFontLinearMap map;
  map.Add(' ', 0);
  map.Add('\n', 1);
  map.Add('A', 2);
  // A character added without a glyph still takes a position, and its lookup gives 0, the glyph of
  // the space added first.
  map.Add(0x416, kKvZrNoGlyph);
  EXPECT_EQ(map.Lookup('A'), 2);
  EXPECT_EQ(map.Lookup('\n'), 1);
  EXPECT_EQ(map.Lookup(0x416), 0);
  EXPECT_EQ(map.Lookup('B'), kKvZrNoGlyph);
  // Has is true even for a character that was never added, so only Lookup tells whether there is a
  // glyph.
  EXPECT_TRUE(map.Has('B'));
  // Unlike the other two kinds, this map can't be copied, and serialising it writes nothing.
  EXPECT_EQ(map.Clone(), nullptr);
  EXPECT_TRUE(Write("linear.bin", [&] { map.Serialise(); }).empty());
}

}  // namespace

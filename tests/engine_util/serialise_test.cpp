// The serialisation stream: one Serialise for both directions, partial widths
// and strides, the header and its version rules, and what a damaged or
// missing file does.
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/kv_managed_array.h"
#include "engine/util/kv_serialise.h"
#include "engine_util_fixture.h"
#include "kv_group_writer.h"

namespace {

#pragma pack(push, 1)
// An element of 27 bytes: every array below walks it at an odd stride.
struct Element {
  char c;
  bool b;
  u8 u8v;
  s8 s8v;
  u16 u16v;
  s16 s16v;
  u32 u32v;
  s32 s32v;
  float f;
  // Brings the size to an odd 27. The round trip also watches these bytes for writes that stray
  // past a field.
  u8 spare[7];
};
#pragma pack(pop)
// The strides depend on packing: 4 single bytes, 2 times 2, 3 times 4 and the 7 spare ones.
// Padding would change the size and stop the build here.
static_assert(sizeof(Element) == 27);

struct Record {
  Element e[3];
  char name[6];
  u32 plain[2];
  CKvManaged* link;

  // One function serves both directions, and the mode given to KvSerialiseOpen decides which. The
  // calls are the file layout, so their order must not change between writing and reading.
  void Serialise() {
    KvSerialiseFileHeader();
    const u32 s = sizeof(Element);
    // The third argument is a width in bits, rounded up to whole bytes in the file: 7 bits take
    // one byte, 9 take two and 20 take three.
    KvSerialiseChar(&e[0].c, 3, 7, s);
    KvSerialiseBool(&e[0].b, 3, 1, s);
    KvSerialiseUInt8(&e[0].u8v, 3, 5, s);
    KvSerialiseInt8(&e[0].s8v, 3, 6, s);
    KvSerialiseUInt16(&e[0].u16v, 3, 8, s);
    KvSerialiseInt16(&e[0].s16v, 3, 9, s);
    KvSerialiseUInt32(&e[0].u32v, 3, 20, s);
    KvSerialiseInt32(&e[0].s32v, 3, 7, s);
    KvSerialiseFloat(&e[0].f, 3, 32, s);
    KvSerialiseChar(name, 6, 8, 1);
    KvSerialiseUInt32(plain, 2, 32, 4);
    // Writes the target's name hash. After reading, the slot holds that hash and not a usable
    // pointer.
    KvSerialiseManagedPtr(&link);
  }
};

std::string Bytes(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

struct SerialiseTest : EngineUtilTest {
  std::string RamFile(const char* name) { return enginehost::RamFolder() + "/" + name; }
  void Write(const char* name, const std::vector<u8>& bytes) { enginehost::WriteFile(RamFile(name), Bytes(bytes)); }
};

TEST_F(SerialiseTest, RecordWithEveryArrayTypeWritesItsBytesAndReadsBackIdentically) {
  Record out{};
  const char chars[3] = {'x', 'Y', 0x15};
  // The 16-bit values include both ends of the signed 9-bit range, -256 and 255.
  const s16 s16s[3] = {-256, 255, -1};
  const s32 s32s[3] = {-5, 127, -64};
  for (int i = 0; i < 3; ++i) {
    Element& e = out.e[i];
    e.c = chars[i];
    e.b = i != 1;
    e.u8v = u8(3 + 10 * i);
    e.s8v = s8(-20 + 25 * i);
    e.u16v = u16(200 + i);
    e.s16v = s16s[i];
    // Needs 20 bits, so three bytes are stored, the lowest first: DE BC 0A for the first element.
    e.u32v = 0xABCDE + u32(i);
    e.s32v = s32s[i];
    e.f = 1.5f * float(i) - 0.25f;
  }
  std::memcpy(out.name, "mesh01", 6);
  out.plain[0] = 0xDEADBEEF;
  out.plain[1] = 7;
  CKvManaged target;
  // The top bit is set, so a sign extension on the way into a 64-bit pointer slot would be seen.
  target.NameHashSet(0xFFFFFFF0u);
  out.link = &target;

  // Set before the header is written, because the header stores it behind the version, as bytes 34
  // 12.
  KvSerialiseGet().headerExtra = 0x1234;
  KvSerialiseOpen("ram://t.bin", 2);
  out.Serialise();
  EXPECT_EQ(KvSerialiseClose(), 0);
  EXPECT_FALSE(KvSerialiseFailed());

  // The bytes as this writer of our own lays them out.
  kvgroup::Bytes expected;
  expected.U8('=').U8(3).U8(7).U8(0).U16(0x1234);
  // Values are grouped by field and not by element: three c values, then three b values, and so
  // on.
  for (auto& e : out.e) expected.U8(u8(e.c));
  for (auto& e : out.e) expected.U8(e.b ? 1 : 0);
  for (auto& e : out.e) expected.U8(e.u8v);
  for (auto& e : out.e) expected.U8(u8(e.s8v));
  for (auto& e : out.e) expected.U8(u8(e.u16v));
  for (auto& e : out.e) expected.U16(u16(e.s16v));
  for (auto& e : out.e) expected.U8(u8(e.u32v)).U8(u8(e.u32v >> 8)).U8(u8(e.u32v >> 16));
  for (auto& e : out.e) expected.U8(u8(e.s32v));
  for (auto& e : out.e) {
    u32 bits;
    std::memcpy(&bits, &e.f, 4);
    expected.U32(bits);
  }
  for (char ch : out.name) expected.U8(u8(ch));
  expected.U32(0xDEADBEEF).U32(7).U32(0xFFFFFFF0u);
  std::string file = enginehost::ReadFile(RamFile("t.bin"));
  EXPECT_EQ(file.substr(0, 6), std::string("=\x03\x07\x00\x34\x12", 6));
  EXPECT_EQ(file, Bytes(expected.data));

  Record in;
  std::memset(&in, 0xEE, sizeof in);  // bytes no array touches stay as they were
  // Cleared so that the 0x1234 checked later can only have come from the file.
  KvSerialiseGet().headerExtra = 0;
  KvSerialiseOpen("ram://t.bin", 1);
  in.Serialise();
  EXPECT_EQ(KvSerialiseClose(), 0);
  EXPECT_FALSE(KvSerialiseFailed());
  EXPECT_EQ(KvSerialiseVersionGet(), 0x030700u);
  EXPECT_EQ(KvSerialiseGet().headerExtra, 0x1234);
  for (int i = 0; i < 3; ++i) {
    const Element& a = out.e[i];
    const Element& b = in.e[i];
    EXPECT_EQ(b.c, a.c) << i;
    EXPECT_EQ(b.b, a.b) << i;
    EXPECT_EQ(b.u8v, a.u8v) << i;
    EXPECT_EQ(b.s8v, a.s8v) << i;
    // The casts make copies, since the macro takes references and a packed field may lie at an
    // address its type does not allow.
    EXPECT_EQ(u16(b.u16v), u16(a.u16v)) << i;
    EXPECT_EQ(s16(b.s16v), s16(a.s16v)) << i;
    EXPECT_EQ(u32(b.u32v), u32(a.u32v)) << i;
    EXPECT_EQ(s32(b.s32v), s32(a.s32v)) << i;
    EXPECT_EQ(float(b.f), float(a.f)) << i;
    EXPECT_EQ(b.spare[0], 0xEE);
  }
  EXPECT_EQ(std::memcmp(in.name, out.name, 6), 0);
  EXPECT_EQ(in.plain[0], 0xDEADBEEFu);
  // A hash read into a pointer slot is zero-extended.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(in.link), uintptr_t(0xFFFFFFF0u));
  EXPECT_EQ(KvManagedPtrHash(&in.link), 0xFFFFFFF0u);
}

TEST_F(SerialiseTest, PartialWidthsSignAndStrides) {
  s32 values[3] = {-5, 127, 128};
  u16 small[2] = {0x00AB, 0x00CD};
  s16 records[4] = {-300, 0x5555, 300, 0x5555};  // stride 4: every other s16
  KvSerialiseOpen("ram://w.bin", 0);
  KvSerialiseInt32(values, 3, 7, 4);
  KvSerialiseUInt16(small, 2, 8, 2);
  KvSerialiseInt16(records, 2, 15, 4);
  KvSerialiseClose();
  // Seven bits give one byte each, FB 7F 80. At 15 bits -300 is stored as D4 FE and 300 as 2C 01,
  // while the values between them are skipped by the stride.
  EXPECT_EQ(enginehost::ReadFile(RamFile("w.bin")), std::string("\xFB\x7F\x80\xAB\xCD\xD4\xFE\x2C\x01", 9));

  s32 back[3] = {0, 0, 0};
  // Starts with all bits set to show that an unsigned read clears the upper byte.
  u16 smallBack[2] = {0xFFFF, 0xFFFF};
  s16 recordsBack[4] = {0, 9, 0, 9};
  KvSerialiseOpen("ram://w.bin", 1);
  KvSerialiseInt32(back, 3, 7, 4);
  KvSerialiseUInt16(smallBack, 2, 8, 2);
  KvSerialiseInt16(recordsBack, 2, 15, 4);
  KvSerialiseClose();
  EXPECT_EQ(back[0], -5);
  EXPECT_EQ(back[1], 127);
  EXPECT_EQ(back[2], -128);  // 128 needs an eighth bit, which is the sign
  EXPECT_EQ(smallBack[0], 0xAB);
  EXPECT_EQ(smallBack[1], 0xCD);
  EXPECT_EQ(recordsBack[0], -300);
  EXPECT_EQ(recordsBack[1], 9);
  EXPECT_EQ(recordsBack[2], 300);
}

TEST_F(SerialiseTest, OlderFilesReadWithTheirOwnRules) {
  // Each case gives the version, whether the header has the extra 16-bit field, and how many bytes
  // an 8-bit char takes. The field is present in 3.1.2 but not in 3.1.1, and the second byte is
  // gone in 3.7.0.
  struct Case {
    u8 minor, revision;
    bool extra;
    u32 charBytes;
  } cases[] = {{6, 9, true, 2}, {7, 0, true, 1}, {1, 1, false, 2}, {1, 2, true, 2}};
  for (const Case& c : cases) {
    kvgroup::Bytes file;
    file.U8('=').U8(3).U8(c.minor).U8(c.revision);
    if (c.extra) file.U16(0x0B0A);
    // Two characters at 8 bits, stride 4, then a 24-bit float at stride 8.
    file.U8('A');
    // The filler 0x77 must be skipped. Stored or taken for the next value, it would spoil the
    // checks below.
    if (c.charBytes == 2) file.U8(0x77);
    file.U8('B');
    if (c.charBytes == 2) file.U8(0x77);
    file.U8(0x11).U8(0x22).U8(0x33);
    if (c.charBytes == 2) file.U8(0x77);
    file.U32(0xC0FFEE);
    Write("old.bin", file.data);

    u32 chars[2] = {0xAAAAAAAA, 0xAAAAAAAA};
    // The top byte is preset because a 24-bit read replaces the lower three and keeps it: 11 22 33
    // gives 0x99332211.
    u32 floatBits[2] = {0x99000000, 0};
    KvSerialiseGet().headerExtra = 0;
    KvSerialiseOpen("ram://old.bin", 1);
    KvSerialiseFileHeader();
    KvSerialiseChar(reinterpret_cast<char*>(chars), 2, 8, 4);
    KvSerialiseFloat(reinterpret_cast<float*>(floatBits), 1, 24, 8);
    // A full 32-bit value at the end proves that the older rules consumed the right number of
    // bytes.
    u32 tail = 0;
    KvSerialiseUInt32(&tail, 1, 32, 4);
    KvSerialiseClose();
    SCOPED_TRACE(std::to_string(c.minor) + "." + std::to_string(c.revision));
    EXPECT_EQ(KvSerialiseVersionGet(), (3u << 16) | (u32(c.minor) << 8) | c.revision);
    EXPECT_EQ(KvSerialiseGet().headerExtra, c.extra ? 0x0B0A : 0);
    EXPECT_EQ(chars[0], 0xAAAAAA41u);
    EXPECT_EQ(chars[1], 0xAAAAAA42u);
    EXPECT_EQ(floatBits[0], 0x99332211u);
    EXPECT_EQ(tail, 0xC0FFEEu);
    EXPECT_FALSE(KvSerialiseFailed());
  }
  EXPECT_EQ(Shown(), "");
}

TEST_F(SerialiseTest, NullPointerSlotsAndUnopenableFiles) {
  CKvManaged* none = nullptr;
  KvSerialiseOpen("ram://p.bin", 0);
  KvSerialiseManagedPtr(&none);
  KvSerialiseClose();
  // A null slot is written as hash 0, four bytes.
  EXPECT_EQ(enginehost::ReadFile(RamFile("p.bin")), std::string(4, '\0'));
  // Starts as something other than null, so the zero hash has to be written over it.
  CKvManaged* slot = reinterpret_cast<CKvManaged*>(uintptr_t(0x1234));
  KvSerialiseOpen("ram://p.bin", 1);
  KvSerialiseManagedPtr(&slot);
  KvSerialiseClose();
  EXPECT_EQ(slot, nullptr);

  KvSerialiseOpen("ram://missing.bin", 1);
  EXPECT_EQ(Shown(), "[Cannot open file ram://missing.bin for serialising (read). ]");
  u32 cleared = 77;
  s32 kept = 77;
  // With no file open, an unsigned read leaves zero while a signed one leaves its target alone.
  // Callers cannot count on one rule for both.
  KvSerialiseUInt32(&cleared, 1, 12, 4);
  KvSerialiseInt32(&kept, 1, 12, 4);
  EXPECT_EQ(cleared, 0u);
  EXPECT_EQ(kept, 77);
  EXPECT_NE(KvSerialiseClose(), 0);
}

struct CaptionedSerialiseTest : SerialiseTest {
  std::string Config() override { return "[vkt]\nSysAppCaption = Game\n"; }
};

TEST_F(CaptionedSerialiseTest, OpenFailureGivesTheAssetsHint) {
  // The same failure as in the test above, but a caption in the settings adds the hint to the
  // message.
  KvSerialiseOpen("ram://gone.bin", 1);
  EXPECT_EQ(Shown(),
            "[Cannot open file ram://gone.bin for serialising (read). Did you include this file in your pkb's "
            "\"assets\" block?]");
}

TEST_F(SerialiseTest, ShortReadsAreDetectedAndReportedOnce) {
  Write("short.bin", {1, 2, 3});
  u32 a[2] = {9, 9};
  s32 b = 5;
  KvSerialiseOpen("ram://short.bin", 1);
  // Asks for eight bytes of a three-byte file. The next read fails too, yet one message is shown
  // for the whole file.
  KvSerialiseUInt32(a, 2, 32, 4);
  KvSerialiseInt32(&b, 1, 31, 4);
  EXPECT_TRUE(KvSerialiseFailed());
  KvSerialiseClose();
  EXPECT_EQ(Shown(), "[File ram://short.bin ends before the data serialised from it]");
  EXPECT_EQ(b, 5);
  KvSerialiseOpen("ram://short.bin", 1);
  EXPECT_FALSE(KvSerialiseFailed());  // every open starts afresh
  KvSerialiseClose();
}

TEST_F(SerialiseTest, CountsLargerThanTheFileAreRefusedBeforeAllocating) {
  kvgroup::Bytes file;
  // 0x40000000 elements of four bytes make 2 to the power of 32, which is zero in 32 bits, so a
  // check that multiplied at that width would let the count through.
  file.U32(0x40000000).U32(1).U32(2).U32(3);
  Write("count.bin", file.data);
  CKvArray4 array;
  KvSerialiseOpen("ram://count.bin", 1);
  EXPECT_FALSE(KvSerialiseCount(array, 4));
  KvSerialiseClose();
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Capacity(), 0u);
  // The file has 16 bytes and the count itself used four, which leaves 12.
  EXPECT_EQ(Shown(), "[File ram://count.bin holds a count of 1073741824 that its remaining 12 bytes cannot hold]");

  // A count that fits reads exactly that many elements.
  enginehost::ClearShown();
  file.data.clear();
  file.U32(3).U32(1).U32(2).U32(3);
  Write("count.bin", file.data);
  KvSerialiseOpen("ram://count.bin", 1);
  ASSERT_TRUE(KvSerialiseCount(array, 4));
  KvSerialiseUInt32(array.Data(), array.Count(), 32, 4);
  KvSerialiseClose();
  ASSERT_EQ(array.Count(), 3u);
  // The array is sized to the count exactly, with no room to spare.
  EXPECT_EQ(array.Capacity(), 3u);
  EXPECT_EQ(array[2], 3u);
  EXPECT_EQ(Shown(), "");
}

TEST_F(SerialiseTest, FileHelpersResolveOnlyExistingFilesForReading) {
  Write("here.bin", {1});
  char out[64];
  EXPECT_TRUE(KvFilePathResolve("ram://here.bin", "rb", out, sizeof out));
  EXPECT_STREQ(out, "ram://here.bin");
  // The capital letter still counts as reading, so the missing file is refused.
  EXPECT_FALSE(KvFilePathResolve("ram://gone.bin", "Rb", out, sizeof out));
  // For writing, the file does not have to exist yet.
  EXPECT_TRUE(KvFilePathResolve("ram://gone.bin", "wb", out, sizeof out));
  EXPECT_TRUE(KvFileCheckExists("ram://here.bin"));
  EXPECT_EQ(KvFileOpen("ram://gone.bin", "rb"), nullptr);
  vktFile* f = KvFileOpen("ram://here.bin", "rb");
  ASSERT_NE(f, nullptr);
  vktFileClose(f);
}

}  // namespace

// Mutated serialised files and group files, a fixed number of rounds from a
// fixed seed: the readers must neither crash nor trust sizes the file cannot
// back. (Run once under AddressSanitizer as well.)
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_managed_array.h"
#include "engine/util/kv_resource.h"
#include "engine_util_fixture.h"
#include "kv_group_writer.h"

namespace {

// Feeds damaged bytes to the group file reader, the list record reader and the typed array
// readers, and checks what must still hold afterwards. Valid input is built with kvgroup or
// written by the engine, Mutate damages a copy for each round, and the copy goes through a file in
// the RAM folder into the normal reading calls. Node is the resource these files create, and its
// Serialise starts further lookups, so loads nest inside loads. The random generators have fixed
// seeds, so a failing round can be repeated.
u32 H(const char* name) { return KvNameHash(name); }

// The field order in Serialise is the file layout that NodeRecord builds by hand, so the two must
// change together.
struct Node : CKvResource {
  u32 value = 0;
  CKvManaged* next = nullptr;
  CKvArray4 extra;
  const char* GetClassName() const override { return "CKvNode"; }
  void Serialise() override {
    CKvManaged::Serialise();
    KvSerialiseUInt32(&value, 1, 32, 4);
    KvSerialiseManagedPtr(&next);
    // Looked up at once, so that damaged files also drive nested loads.
    if (KvSerialiseIsReading()) KvResolveResource(&next, "CKvNode", 0);
    // Extras take two bytes each in the file but four in memory. Nine of them need 18 bytes of
    // file, which is why the count is checked against 2 while the stride is 4.
    if (KvSerialiseCount(extra, 2)) KvSerialiseUInt32(extra.Data(), extra.Count(), 16, 4);
  }
};

// Works on its own copy, so the caller's original stays intact for the next round. One to four
// edits are made, and the loop stops once a cut has left nothing, since a remainder by zero would
// be undefined.
std::vector<u8> Mutate(std::vector<u8> bytes, std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 4);
  int edits = 1 + int(random() % 4);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    size_t at = random() % bytes.size();
    switch (kind(random)) {
      case 0:
        bytes[at] ^= u8(1u << (random() % 8));
        break;
      case 1:
        bytes[at] = u8(random());
        break;
      case 2:
        // Cuts the file at a random place. Position 0 leaves it empty.
        bytes.resize(at);
        break;
      case 3:
        // Four bytes of 0xFF can turn a whole count or hash into its largest value.
        for (size_t k = at; k < bytes.size() && k < at + 4; ++k) bytes[k] = 0xFF;
        break;
      default:
        // One extra byte shifts the fields behind it, so they are read out of step.
        bytes.insert(bytes.begin() + long(at), u8(random()));
        break;
    }
  }
  return bytes;
}

// Sixteen bytes of fixed fields, then two per extra: nine extras make a record of 34 bytes.
std::vector<u8> NodeRecord(const char* name, u32 value, const char* next, u32 extras) {
  kvgroup::Bytes b;
  b.U32(H(name)).U32(value).U32(next ? H(next) : 0).U32(extras);
  for (u32 i = 0; i < extras; ++i) b.U16(u16(i * 7));
  return b.data;
}

struct ReaderFuzzTest : EngineUtilTest {
  void SetUp() override {
    EngineUtilTest::SetUp();
    KvClassFactoryRegister<Node>("CKvNode");
  }
  void Put(const char* name, const std::vector<u8>& bytes) {
    enginehost::WriteFile(enginehost::RamFolder() + "/" + name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(ReaderFuzzTest, MutatedGroupFilesAndListRecords) {
  kvgroup::Group group;
  group.nameHash = H("fuzz");
  group.flags = kKvGroupShared;
  const char* names[] = {"a", "b", "c", "d"};
  kvgroup::List list{H("CKvNode"), {}};
  for (int i = 0; i < 4; ++i) {
    kvgroup::Resource r;
    r.nameHash = H(names[i]);
    r.classHash = H("CKvNode");
    // The next names form a ring, a to b to c to d and back to a, so a single lookup can set off a
    // chain of nested loads.
    r.record = NodeRecord(names[i], u32(i), names[(i + 1) % 4], u32(i * 3));
    list.resources.push_back(r);
  }
  group.lists.push_back(list);
  const std::vector<u8> original = group.Build();

  // A list record written by the engine itself, to damage the same way.
  auto* source = new CKvResourceGroup(H("src"));
  for (int i = 0; i < 3; ++i) {
    auto* n = new Node();
    n->SetName(names[i]);
    n->value = u32(i);
    for (u32 k = 0; k < u32(i * 2); ++k) n->extra.Append(k);
    source->AddResource("CKvNode", n);
  }
  KvSerialiseOpen("ram://list.bin", 0);
  KvSerialiseFileHeader();
  source->lists[0]->Serialise();
  KvSerialiseClose();
  delete source;
  std::string listText = enginehost::ReadFile(enginehost::RamFolder() + "/list.bin");
  const std::vector<u8> listOriginal(listText.begin(), listText.end());

  std::mt19937 random(20261214);
  for (int round = 0; round < 400; ++round) {
    // A new manager for each round keeps groups from an earlier damaged file out of the lookups.
    CKvResourceManager* manager = CKvResourceManager::Create();
    Put("g.grp", Mutate(original, random));
    if (manager->LoadGroupFile("ram://g.grp"))
      for (const char* name : names) manager->FindResource(H(name), "CKvNode", 0);

    Put("l.bin", Mutate(listOriginal, random));
    auto* target = new CKvResourceGroup(H("target"));
    manager->AddGroup(target);
    // The list is added without a type, as the type hash comes from the record.
    CKvResList* read = target->AddList(0);
    KvSerialiseOpen("ram://l.bin", 1);
    KvSerialiseFileHeader();
    read->Serialise();
    KvSerialiseClose();
    // Whatever the damage, an entry that could not be read must not stay in the list as null.
    for (CKvResource* r : read->resources) ASSERT_NE(r, nullptr);
    CKvResourceManager::Destroy();
    enginehost::ClearShown();
  }
}

TEST_F(ReaderFuzzTest, AResourceThatNeedsItselfStopsAtTheDepthLimit) {
  kvgroup::Group group;
  group.nameHash = H("loop");
  group.flags = kKvGroupShared;
  kvgroup::Resource self;
  self.nameHash = H("self");
  self.classHash = H("CKvNode");
  // The record names itself as next. Its lookup runs while it is still being read, so each attempt
  // starts another load until the limit ends the chain.
  self.record = NodeRecord("self", 5, "self", 0);
  group.lists.push_back({H("CKvNode"), {self}});
  Put("loop.grp", group.Build());
  CKvResourceManager* manager = CKvResourceManager::Create();
  ASSERT_NE(manager->LoadGroupFile("ram://loop.grp"), nullptr);
  auto* node = static_cast<Node*>(manager->FindResource(H("self"), "CKvNode", 0));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->value, 5u);
  // The depth must be back at zero, or later loads would start with part of the limit used up.
  EXPECT_EQ(KvResourceLazyLoadDepth(), 0);
  char message[80];
  std::snprintf(message, sizeof message, "[Resource %08x needs resources nested too deeply]", H("self"));
  EXPECT_EQ(Shown(), message);
  CKvResourceManager::Destroy();
}

TEST_F(ReaderFuzzTest, MutatedRecordsOfEveryArrayType) {
  kvgroup::Bytes file;
  file.U8('=').U8(3).U8(7).U8(0).U16(9);
  for (int i = 0; i < 64; ++i) file.U8(u8(i * 5));
  file.U32(6);
  for (int i = 0; i < 6; ++i) file.U32(u32(i * 1000));
  const std::vector<u8> original = file.data;

  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    Put("r.bin", Mutate(original, random));
    KvSerialiseOpen("ram://r.bin", 1);
    KvSerialiseFileHeader();
    char chars[8] = {};
    KvSerialiseChar(chars, 4, 12, 2);
    bool flags[3] = {};
    KvSerialiseBool(flags, 3, 1, 1);
    s16 shorts[6];
    // Strides are wider than the elements: three shorts at stride 4 land at indexes 0, 2 and 4 of
    // the six.
    KvSerialiseInt16(shorts, 3, 9, 4);
    s32 ints[3];
    KvSerialiseInt32(ints, 3, 20, 4);
    float floats[4];
    KvSerialiseFloat(floats, 2, 20, 8);
    CKvManaged* slot = nullptr;
    KvSerialiseManagedPtr(&slot);
    EXPECT_LE(reinterpret_cast<uintptr_t>(slot), uintptr_t(0xFFFFFFFFu));
    CKvArray4 array;
    if (KvSerialiseCount(array, 4)) {
      KvSerialiseUInt32(array.Data(), array.Count(), 32, 4);
      // The undamaged file has 98 bytes and four edits can add four, so at most 25 elements of
      // four bytes could pass the check.
      EXPECT_LE(array.Count(), 64u);  // bounded by the file's own size
    }
    KvSerialiseClose();
    enginehost::ClearShown();
  }
}

}  // namespace

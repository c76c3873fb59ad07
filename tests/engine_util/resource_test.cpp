// Resource groups from files of our own writer: lookups by hash across
// groups, lazy creation through the class factory, nested loads, reference
// counts, and the list record.
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_resource.h"
#include "engine_util_fixture.h"
#include "kv_group_writer.h"

namespace {

// Builds small group files, loads them through CKvResourceManager and checks what lookups by name
// hash and type create, share or refuse. Texture and Material differ in when a stored hash becomes
// a pointer: Texture waits for Resolve, while Material looks it up in the middle of Serialise and
// so forces a nested load. ResourceTest registers both classes with the factory before a test
// loads a file, and destroys the manager before the base teardown. The later tests build groups in
// memory, let the engine write their lists, and compare the bytes and the objects read back.
u32 H(const char* name) { return KvNameHash(name); }

struct Texture : CKvResource {
  u32 width = 0;
  CKvManaged* partner = nullptr;  // a texture, by hash until resolved
  // Read after the partner hash, so a wrong value here shows that the stream lost its place.
  u32 tail = 0;
  const char* GetClassName() const override { return "CKvTexture"; }
  void Serialise() override {
    CKvManaged::Serialise();
    KvSerialiseUInt32(&width, 1, 32, 4);
    KvSerialiseManagedPtr(&partner);
    KvSerialiseUInt32(&tail, 1, 32, 4);
  }
  // Runs once the record has been read, so partner still holds a bare hash until then and must not
  // be followed.
  void Resolve() override { KvResolveResource(&partner, "CKvTexture", 0); }
};

// Looks its texture up in the middle of its own record, so the texture loads
// while this record is still being read.
struct Material : CKvResource {
  CKvManaged* texture = nullptr;
  u32 tail = 0;
  s64 positionAfterTexture = -1;
  const char* GetClassName() const override { return "CKvMaterial"; }
  void Serialise() override {
    CKvManaged::Serialise();
    KvSerialiseManagedPtr(&texture);
    // Done on reading alone, because when writing the slot already holds a pointer and not a hash.
    if (KvSerialiseIsReading()) KvResolveResource(&texture, "CKvTexture", 0);
    positionAfterTexture = vktFileTell(KvSerialiseGet().file);
    KvSerialiseUInt32(&tail, 1, 32, 4);
  }
};

// Four 32-bit fields, 16 bytes, in the order Texture::Serialise reads them. A missing partner is
// stored as hash 0.
std::vector<u8> TextureRecord(const char* name, u32 width, const char* partner, u32 tail) {
  return kvgroup::Bytes().U32(H(name)).U32(width).U32(partner ? H(partner) : 0).U32(tail).data;
}

kvgroup::Resource Res(const char* name, const char* className, std::vector<u8> record) {
  kvgroup::Resource r;
  r.nameHash = H(name);
  r.classHash = H(className);
  r.record = std::move(record);
  return r;
}

// Each texture stands for one case: wood has a partner in the file, stone has none, brick names a
// partner that does not exist, ghost is listed but left out, and odd has a class the factory does
// not know. Tests rely on these roles, so a change here can empty a check elsewhere.
kvgroup::Group LevelGroup() {
  kvgroup::Group g;
  g.nameHash = H("level1");
  // Without the shared flag a lookup with flags 0 would not search this group.
  g.flags = kKvGroupShared;
  kvgroup::Resource ghost = Res("ghost", "CKvTexture", {});
  ghost.leftOut = true;
  g.lists.push_back({H("CKvTexture"),
                     {Res("wood", "CKvTexture", TextureRecord("wood", 64, "stone", 0xAAAA)),
                      Res("stone", "CKvTexture", TextureRecord("stone", 32, nullptr, 0xBBBB)),
                      Res("brick", "CKvTexture", TextureRecord("brick", 16, "nowhere", 0xCCCC)), ghost,
                      Res("odd", "CKvUnknownThing", {1, 2, 3, 4})}});
  // The floor record holds its name, the hash of brick and the tail 0x7A11, matching
  // Material::Serialise.
  g.lists.push_back(
      {H("CKvMaterial"), {Res("floor", "CKvMaterial", kvgroup::Bytes().U32(H("floor")).U32(H("brick")).U32(0x7A11).data)}});
  return g;
}

struct ResourceTest : EngineUtilTest {
  CKvResourceManager* manager = nullptr;
  void SetUp() override {
    EngineUtilTest::SetUp();
    // Must come before the first load, since lazy creation asks the factory for the class by its
    // hash.
    KvClassFactoryRegister<Texture>("CKvTexture");
    KvClassFactoryRegister<Material>("CKvMaterial");
    manager = CKvResourceManager::Create();
  }
  void TearDown() override {
    // Runs before the base teardown. One test has destroyed the manager itself by then, so a
    // repeated call has to do nothing.
    CKvResourceManager::Destroy();
    EngineUtilTest::TearDown();
  }
  // Writes the group to the RAM folder and loads it from there. Different file names let one test
  // keep several groups.
  CKvResourceGroup* Load(const kvgroup::Group& g, const char* name = "level.grp") {
    std::vector<u8> bytes = g.Build();
    enginehost::WriteFile(enginehost::RamFolder() + "/" + name, std::string(bytes.begin(), bytes.end()));
    return manager->LoadGroupFile((std::string("ram://") + name).c_str());
  }
  // Counts the objects created so far, not the entries in the file, which is how the tests tell
  // lazy loading from eager loading. A missing list counts as zero.
  static u32 Loaded(CKvResourceGroup* g, const char* type) {
    CKvResList* list = g->ListOfType(H(type));
    return list ? list->resources.Count() : 0;
  }
};

TEST_F(ResourceTest, LookupsByHashCreateResourcesLazilyOnce) {
  CKvResourceGroup* group = Load(LevelGroup());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->nameHash, H("level1"));
  // Loading has read the entries but created no texture yet.
  EXPECT_EQ(Loaded(group, "CKvTexture"), 0u);

  auto* stone = static_cast<Texture*>(manager->FindResource(H("stone"), "CKvTexture", 0));
  ASSERT_NE(stone, nullptr);
  EXPECT_EQ(stone->width, 32u);
  EXPECT_EQ(stone->tail, 0xBBBBu);
  // The one reference is the list's own. The lookup hands out a pointer without adding another.
  EXPECT_EQ(stone->RefCount(), 1);
  EXPECT_EQ(Loaded(group, "CKvTexture"), 1u);
  EXPECT_EQ(KvResourceLastHitGroup(), group);
  // Name and type hashes ignore case, so this finds the existing object and creates nothing.
  EXPECT_EQ(manager->FindResource(H("STONE"), "ckvtexture", 0), stone);
  EXPECT_EQ(Loaded(group, "CKvTexture"), 1u);

  // wood's Resolve turns its partner's hash into the loaded stone.
  auto* wood = static_cast<Texture*>(manager->FindResource(H("wood"), nullptr, 0));
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->partner, stone);
  // The partner pointer is not counted, so wood does not keep stone alive.
  EXPECT_EQ(stone->RefCount(), 1);
  EXPECT_EQ(wood->RefCount(), 1);

  // A hash that names nothing is cleared, never left in the pointer slot.
  auto* brick = static_cast<Texture*>(manager->FindResource(H("brick"), "CKvTexture", 0));
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(brick->partner, nullptr);

  EXPECT_EQ(manager->FindResource(H("absent"), "CKvTexture", 0), nullptr);
  // The name exists, but as a texture. A type that is given must match as well.
  EXPECT_EQ(manager->FindResource(H("stone"), "CKvMaterial", 0), nullptr);
  // Plain misses are silent, including brick's partner that names nothing.
  EXPECT_EQ(Shown(), "");
}

TEST_F(ResourceTest, LeftOutAndUnknownEntriesShowTheirMessages) {
  ASSERT_NE(Load(LevelGroup()), nullptr);
  char optimised[80];
  std::snprintf(optimised, sizeof optimised, "[Resource %08x requested, but it was optimised out.]", H("ghost"));
  EXPECT_EQ(manager->FindResource(H("ghost"), "CKvTexture", 0), nullptr);
  EXPECT_EQ(Shown(), optimised);
  EXPECT_EQ(manager->FindResource(H("ghost"), "CKvTexture", 0), nullptr);
  EXPECT_EQ(Shown(), std::string(optimised) + optimised);  // once per lookup

  enginehost::ClearShown();
  // The entry sits in the texture list, yet its own class hash decides what is created, and the
  // message reports that class hash and not the name.
  EXPECT_EQ(manager->FindResource(H("odd"), "CKvTexture", 0), nullptr);
  char unknown[80];
  std::snprintf(unknown, sizeof unknown, "[Class factory does not recognise hash 0x%x]", H("CKvUnknownThing"));
  EXPECT_EQ(Shown(), unknown);
}

TEST_F(ResourceTest, NestedLoadReturnsTheStreamToTheRecordItInterrupted) {
  CKvResourceGroup* group = Load(LevelGroup());
  ASSERT_NE(group, nullptr);
  // Someone else's serialisation is going on around the lookups.
  KvSerialiseOpen("ram://outer.bin", 0);
  // A version unlike the 3.7.0 of the engine's own header, so a load that failed to put the stream
  // state back would show up below.
  KvSerialiseGet().version = 0x030500;
  KvSerialiseStream before = KvSerialiseGet();

  auto* floor = static_cast<Material*>(manager->FindResource(H("floor"), "CKvMaterial", 0));
  ASSERT_NE(floor, nullptr);
  // This lookup must return the object that reading floor has already created, as the count of one
  // below confirms.
  auto* brick = static_cast<Texture*>(manager->FindResource(H("brick"), "CKvTexture", 0));
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(floor->texture, brick);
  EXPECT_EQ(floor->tail, 0x7A11u);  // read after the nested load, from the right place
  EXPECT_EQ(Loaded(group, "CKvTexture"), 1u);
  EXPECT_EQ(KvResourceLazyLoadDepth(), 0);
  EXPECT_EQ(manager->current, nullptr);

  // The stream is shared state. A lookup has to save and restore the file, direction, version and
  // name, or the outer writer would go on in the wrong file.
  KvSerialiseStream after = KvSerialiseGet();
  EXPECT_EQ(after.file, before.file);
  EXPECT_EQ(after.read, before.read);
  EXPECT_EQ(after.version, before.version);
  EXPECT_STREQ(after.name, before.name);
  KvSerialiseClose();
  EXPECT_EQ(Shown(), "");
}

TEST_F(ResourceTest, GroupsAreSearchedByTheirFlags) {
  kvgroup::Group privateGroup = LevelGroup();
  privateGroup.nameHash = H("private");
  privateGroup.flags = 0;
  CKvResourceGroup* hidden = Load(privateGroup, "private.grp");
  ASSERT_NE(hidden, nullptr);
  // An unshared group is passed over unless the flags ask for all groups.
  EXPECT_EQ(manager->FindResource(H("stone"), "CKvTexture", 0), nullptr);
  EXPECT_NE(manager->FindResource(H("stone"), "CKvTexture", kKvFindAllGroups), nullptr);

  CKvResourceGroup* shared = Load(LevelGroup(), "shared.grp");
  ASSERT_NE(shared, nullptr);
  // Wood is in both files, but one group is private and the other is excluded by this flag.
  EXPECT_EQ(manager->FindResource(H("wood"), "CKvTexture", kKvFindNoShared), nullptr);
  EXPECT_NE(manager->FindResource(H("wood"), "CKvTexture", 0), nullptr);
  // The private group was loaded first and also holds wood, so the hit shows that it was skipped.
  EXPECT_EQ(KvResourceLastHitGroup(), shared);

  // A child group is searched unless the flags say otherwise.
  auto* parent = new CKvResourceGroup(H("parent"), kKvGroupShared);
  auto* child = new CKvResourceGroup(H("child"));
  manager->AddGroup(parent);
  // The child goes to the manager as well as to its parent, yet it is not shared, so the lookup
  // with flags 0 reaches it through the parent. With kKvFindNoChildren it is not found.
  manager->AddGroup(child);
  parent->AddChild(child);
  auto* lamp = new Texture();
  lamp->SetName("lamp");
  child->AddResource("CKvTexture", lamp);
  EXPECT_EQ(manager->FindResource(H("lamp"), "CKvTexture", 0), lamp);
  EXPECT_EQ(KvResourceLastHitGroup(), child);
  EXPECT_EQ(manager->FindResource(H("lamp"), "CKvTexture", kKvFindNoChildren), nullptr);
}

TEST_F(ResourceTest, CountsTheFileCannotHoldAreRefused) {
  // A list count, then an entry count, far beyond the bytes that follow.
  for (int field : {0, 1}) {
    enginehost::ClearShown();
    kvgroup::Bytes file;
    // A 3.7.0 header, then the group's name hash and its flags. The next number is the list count.
    file.U8('=').U8(3).U8(7).U8(0).U16(0).U32(H("g")).U32(0);
    if (field == 0) {
      file.U32(0x7FFFFFFF);
    } else {
      file.U32(1).U32(H("CKvTexture")).U32(0x10000000);
    }
    file.U32(0).U32(0);
    enginehost::WriteFile(enginehost::RamFolder() + "/huge.grp", std::string(file.data.begin(), file.data.end()));
    EXPECT_EQ(manager->LoadGroupFile("ram://huge.grp"), nullptr) << field;
    // A refused file must not leave a half-read group behind in the manager.
    EXPECT_EQ(manager->groups.Count(), 0u);
    EXPECT_NE(Shown().find("cannot hold"), std::string::npos) << Shown();
  }
  // A list record whose resource count is larger than its file.
  kvgroup::Bytes list;
  list.U8('=').U8(3).U8(7).U8(0).U16(0).U32(H("CKvTexture")).U32(0x40000000).U8(1).U8(1).U32(0);
  enginehost::WriteFile(enginehost::RamFolder() + "/list.bin", std::string(list.data.begin(), list.data.end()));
  auto* group = new CKvResourceGroup(H("g"));
  manager->AddGroup(group);
  CKvResList* read = group->AddList(0);
  KvSerialiseOpen("ram://list.bin", 1);
  KvSerialiseFileHeader();
  read->Serialise();
  KvSerialiseClose();
  EXPECT_EQ(read->resources.Count(), 0u);
  // Zero capacity shows that the count was refused before memory was set aside for it.
  EXPECT_EQ(read->resources.Capacity(), 0u);
}

TEST_F(ResourceTest, AddingToAGroupMakesOneListPerType) {
  CKvResourceGroup* group = new CKvResourceGroup(H("mine"));
  manager->AddGroup(group);
  auto* a = new Texture();
  auto* b = new Texture();
  a->SetName("a");
  b->SetName("b");
  group->AddResource("CKvTexture", a);
  group->AddResource("CKvTexture", b);
  ASSERT_EQ(group->lists.Count(), 1u);
  EXPECT_EQ(group->lists[0]->NameHash(), H("CKvTexture"));
  EXPECT_EQ(group->lists[0]->resources.Count(), 2u);
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 1);

  // Resources added through the manager go to the current group, and the current group is searched
  // although it is not shared.
  manager->current = group;
  auto* c = new Texture();
  c->SetName("c");
  manager->AddResource("CKvTexture", c);
  EXPECT_EQ(manager->FindResource(H("c"), "CKvTexture", 0), c);
  manager->current = nullptr;
}

TEST_F(ResourceTest, ResolvingWithoutAManagerClearsHashes) {
  CKvResourceManager::Destroy();
  manager = nullptr;
  // The slot holds a hash in place of an address. Left as it is, the next use would follow it into
  // arbitrary memory, so it has to be cleared even with no manager to ask.
  CKvManaged* slot = reinterpret_cast<CKvManaged*>(uintptr_t(H("wood")));
  KvResolveResource(&slot, "CKvTexture", 0);
  EXPECT_EQ(slot, nullptr);
  CKvManaged* zero = nullptr;
  KvResolveResource(&zero, "CKvTexture", 0);
  EXPECT_EQ(zero, nullptr);
}

TEST_F(ResourceTest, ListRecordRoundTripWithAndWithoutClassHashes) {
  CKvResourceGroup* group = new CKvResourceGroup(H("out"), kKvGroupShared);
  manager->AddGroup(group);
  for (const char* name : {"p", "q"}) {
    auto* t = new Texture();
    t->SetName(name);
    // Both names have one letter, so both widths are 41.
    t->width = u32(std::strlen(name) + 40);
    group->AddResource("CKvTexture", t);
  }
  CKvResList* list = group->lists[0];

  KvSerialiseOpen("ram://list.bin", 0);
  KvSerialiseFileHeader();
  list->Serialise();
  KvSerialiseClose();
  // Same class throughout: flag bytes 1 and 1, then per resource a record
  // length and the record, no class hashes.
  kvgroup::Bytes expected;
  // Six bytes of header, the type hash, the count of 2, then the two flags.
  expected.U8('=').U8(3).U8(7).U8(0).U16(0).U32(H("CKvTexture")).U32(2).U8(1).U8(1);
  // The length of 20 counts its own four bytes as well as the 16 of the record.
  for (const char* name : {"p", "q"})
    expected.U32(20).Raw(TextureRecord(name, u32(std::strlen(name) + 40), nullptr, 0));
  std::string file = enginehost::ReadFile(enginehost::RamFolder() + "/list.bin");
  EXPECT_EQ(file, std::string(expected.data.begin(), expected.data.end()));

  // Read into another group: objects made through the factory, counted once.
  CKvResourceGroup* other = new CKvResourceGroup(H("in"));
  manager->AddGroup(other);
  // Type 0 is a placeholder that reading the record replaces with the stored hash.
  CKvResList* copy = other->AddList(0);
  // With the flag still set, the reader would find p and q here and take them, as the third read
  // does, and the factory path would go untested.
  group->flags = 0;  // not searched on other groups' behalf for now
  KvSerialiseOpen("ram://list.bin", 1);
  KvSerialiseFileHeader();
  copy->Serialise();
  KvSerialiseClose();
  group->flags = kKvGroupShared;
  ASSERT_EQ(copy->resources.Count(), 2u);
  auto* q = static_cast<Texture*>(copy->resources[1]);
  EXPECT_EQ(q->NameHash(), H("q"));
  EXPECT_EQ(q->width, 41u);
  EXPECT_EQ(q->RefCount(), 1);
  EXPECT_NE(q, list->resources[1]);

  // Reading where the resources exist already (in a shared group) takes them
  // and skips the records.
  CKvResourceGroup* later = new CKvResourceGroup(H("later"));
  manager->AddGroup(later);
  manager->current = later;
  CKvResList* again = later->AddList(0);
  KvSerialiseOpen("ram://list.bin", 1);
  KvSerialiseFileHeader();
  again->Serialise();
  KvSerialiseClose();
  manager->current = nullptr;
  ASSERT_EQ(again->resources.Count(), 2u);
  EXPECT_EQ(again->resources[0], list->resources[0]);
  // One reference from each of the two lists that now hold the object.
  EXPECT_EQ(list->resources[0]->RefCount(), 2);

  // With mixed classes each record carries its class hash.
  group->AddResource("CKvTexture", new Material());
  KvSerialiseOpen("ram://mixed.bin", 0);
  KvSerialiseFileHeader();
  list->Serialise();
  KvSerialiseClose();
  file = enginehost::ReadFile(enginehost::RamFolder() + "/mixed.bin");
  ASSERT_GT(file.size(), 16u);
  // The flag follows 6 bytes of header, 4 of type hash and 4 of count, which puts it at offset 14.
  EXPECT_EQ(file[14], 0);  // same-type flag
  EXPECT_EQ(file[15], 1);  // offsets flag
  u32 firstClass;
  // The first record starts at 16 with its four-byte length, so its class hash is at 20.
  std::memcpy(&firstClass, file.data() + 20, 4);
  EXPECT_EQ(firstClass, H("CKvTexture"));
}

}  // namespace

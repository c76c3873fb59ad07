// Managed objects, the class factory, the random generator, the engine's
// arrays and the small graphics services the engine core shares.
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/kv_array.h"
#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_managed_array.h"
#include "engine/util/kv_menu_item.h"
#include "engine/util/kv_resource.h"
#include "engine_util_fixture.h"
#include "graphics/kv_colour_reduction.h"
#include "graphics/kv_fmat.h"

namespace {

// The name returned here has to match the one registered with the factory, since the tests look
// classes up by its hash.
struct Widget : CKvResource {
  u32 colour = 0;
  u32 size = 0;
  const char* GetClassName() const override { return "CKvWidget"; }
};

struct Gadget : CKvResource {
  u32 tag = 7;
  const char* GetClassName() const override { return "CKvGadget"; }
};

// Shows which of two entries with the same hash was used. It outlives a test, so the factory test
// sets it to 0 first.
int g_secondCreations = 0;
CKvManaged* MakeSecondWidget() {
  ++g_secondCreations;
  return new Widget();
}

TEST(KvNameHashTest, FoldsOnlyAsciiCapitals) {
  // The hash starts at 5381 and takes h * 33 + c for each character: 177670 after 'a', 5863208
  // after 'b', 193485963 after 'c'.
  EXPECT_EQ(KvNameHash("abc"), 193485963u);
  EXPECT_EQ(KvNameHash("ABC"), 193485963u);
  EXPECT_EQ(KvNameHash(""), 5381u);
  EXPECT_EQ(KvNameHash("CKvTexture"), KvNameHash("ckvTEXTURE"));
  // Bytes above 127, digits and punctuation are hashed as they are.
  EXPECT_NE(KvNameHash("\xC4"), KvNameHash("\xE4"));
  EXPECT_EQ(KvNameHash("a1_"), ((5381u * 33 + 'a') * 33 + '1') * 33 + '_');
  // The hash of a prefix is the whole state, so hashing can go on from it without the earlier
  // characters.
  EXPECT_EQ(KvNameHashContinue("bc", KvNameHash("a")), KvNameHash("abc"));
}

TEST(KvRandomTest, FirstValuesOfARun) {
  // The three values below hold only directly after a reset, because the generator carries its
  // state from call to call.
  KvRandomReset();
  EXPECT_EQ(KvRandom(), 12u);
  EXPECT_EQ(KvRandom(), 30469u);
  EXPECT_EQ(KvRandom(), 16649u);
  for (int i = 0; i < 1000; ++i) EXPECT_LE(KvRandom(), 32767u);
}

TEST_F(EngineUtilTest, FactoryCreatesByCaseInsensitiveHashFirstEntryWins) {
  KvClassFactoryRegister<Widget>("CKvWidget");
  // Differs from the first name only in case, so both entries have the same hash and the order of
  // registration decides between them.
  KvClassFactoryAdd("ckvwidget", MakeSecondWidget, 1);
  KvClassFactoryRegister<Gadget>("CKvGadget");
  g_secondCreations = 0;

  CKvManaged* w = KvClassFactoryCreate(KvNameHash("CKVWIDGET"));
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->GetClassName(), "CKvWidget");
  EXPECT_EQ(g_secondCreations, 0);
  // The size comes from the first matching entry, just as the object does.
  EXPECT_EQ(KvClassFactoryGetSize(KvNameHash("CKvWidget")), sizeof(Widget));
  EXPECT_EQ(KvClassFactoryCreate(KvNameHash("CKvNothing")), nullptr);
  EXPECT_EQ(KvClassFactoryGetSize(KvNameHash("CKvNothing")), 0u);
  delete w;

  // One remove takes only the first entry; the last entry fills its place.
  KvClassFactoryRemove(KvNameHash("CKvWidget"));
  EXPECT_EQ(KvClassFactoryCount(), 2u);
  CKvManaged* second = KvClassFactoryCreate(KvNameHash("CKvWidget"));
  EXPECT_EQ(g_secondCreations, 1);
  delete second;
  CKvManaged* g = KvClassFactoryCreate(KvNameHash("CKvGadget"));
  ASSERT_NE(g, nullptr);
  delete g;
  // Removing an unknown hash must leave the table as it is, not drop the last entry.
  KvClassFactoryRemove(KvNameHash("CKvNothing"));
  EXPECT_EQ(KvClassFactoryCount(), 2u);
}

TEST_F(EngineUtilTest, ReplaceWithKeepsTheReferenceCountAndTakesTheRest) {
  KvClassFactoryRegister<Widget>("CKvWidget");
  KvClassFactoryRegister<Gadget>("CKvGadget");
  Widget* held = new Widget();
  held->SetName("old");
  held->colour = 1;
  held->RefCountRaise();
  held->RefCountRaise();

  Widget* offered = new Widget();
  offered->SetName("new");
  offered->colour = 0xABCDEF;
  offered->size = 33;
  // One reference here against two on `held`, so a count copied by mistake would read 1 instead of
  // 2.
  offered->RefCountRaise();
  // `offered` must not be used or deleted after this call.
  held->ReplaceWith(offered);  // consumes `offered`
  EXPECT_EQ(held->RefCount(), 2);
  EXPECT_EQ(held->NameHash(), KvNameHash("new"));
  EXPECT_EQ(held->colour, 0xABCDEFu);
  EXPECT_EQ(held->size, 33u);

  // Another class, or one the factory does not know, is destroyed and changes nothing.
  held->ReplaceWith(new Gadget());
  struct Stranger : CKvResource {
    const char* GetClassName() const override { return "CKvWidget2"; }
  };
  // "CKvWidget2" was never registered, so the factory cannot find the class of this object.
  held->ReplaceWith(new Stranger());
  EXPECT_EQ(held->colour, 0xABCDEFu);
  // Replacing an object with itself has to be a no-op: consuming the argument as in the calls
  // above would destroy `held`.
  held->ReplaceWith(held);
  EXPECT_EQ(held->colour, 0xABCDEFu);
  delete held;
}

TEST(ManagedTest, ClassNamesCopyAndDebugItems) {
  CKvManaged m;
  CKvManagedRefCount r;
  CKvResource res;
  EXPECT_STREQ(m.GetClassName(), "CKvManaged");
  EXPECT_STREQ(r.GetClassName(), "CKvManagedRefCount");
  EXPECT_STREQ(res.GetClassName(), "CKvResource");
  // An object without a name has hash 0, which differs from the 5381 of an empty name.
  EXPECT_EQ(m.NameHash(), 0u);
  m.SetName("Thing");
  EXPECT_EQ(m.NameHash(), KvNameHash("thing"));
  EXPECT_EQ(m.NameString(), nullptr);  // SetName keeps no copy
  CKvManaged copy(m);
  EXPECT_EQ(copy.NameHash(), m.NameHash());
  EXPECT_FALSE(m.ParseAttribute(nullptr, "x"));
  // The hook decides for attributes the object does not take itself: "x" was refused without one,
  // and "size" is accepted through it.
  KvParseHookSet([](CKvManaged*, CKvTextParser*, const char* a) { return std::strcmp(a, "size") == 0; });
  EXPECT_TRUE(m.ParseAttribute(nullptr, "size"));
  // The hook is global, so it is cleared here to keep it out of later tests.
  KvParseHookSet(nullptr);

  struct Menu : CKvMenu {
    std::vector<CKvMenuItem*> items;
    std::vector<std::string> drawn;
    void DrawText(const char* text, s32 x, s32, s32 colour) override {
      drawn.push_back(std::string(text) + "@" + std::to_string(x) + "/" + std::to_string(colour));
    }
    void AddItem(CKvMenuItem* item, s32 position) override {
      EXPECT_EQ(position, -1);
      items.push_back(item);
    }
  } menu;
  menu.lineWidth = 200;
  // The reference-counted class adds no items, although the plain CKvManaged below adds its name.
  r.AddDebugMenuItems(&menu);
  EXPECT_TRUE(menu.items.empty());
  m.AddDebugMenuItems(&menu);
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_STREQ(menu.items[0]->Label(), "Name");
  menu.items[0]->Draw(10, 0);
  // The value is right-aligned at x + lineWidth less the width of its text. SetName kept no
  // string, so the text is empty and lands at 10 + 200 = 210.
  EXPECT_EQ(menu.drawn, (std::vector<std::string>{"Name@10/4", "@210/4"}));
  // This menu only stores the pointer, so the test has to delete the item.
  delete menu.items[0];
}

TEST(MenuItemTest, DrawingCutsLongTextsAndKeysCallTheirSlots) {
  struct Menu : CKvMenu {
    std::vector<std::string> drawn;
    void DrawText(const char* text, s32 x, s32, s32 colour) override {
      drawn.push_back(std::string(text) + "@" + std::to_string(x) + "/" + std::to_string(colour));
    }
    void AddItem(CKvMenuItem*, s32) override {}
  } menu;
  menu.lineWidth = 64;
  menu.charWidth = 8;
  const char* longValue = "abcdefghijklmnopqrstuvwxyz";
  CKvMenuItemString item("A long label here", longValue, nullptr, &menu);
  // Selection changes the colour of the label from 4 to 6; the value stays at 4.
  item.Select();
  item.Draw(0, 0);
  // 64 / 8 - 2 = 6 characters of the label; the value keeps 20 and "..".
  EXPECT_EQ(menu.drawn, (std::vector<std::string>{"A long..@0/6", "abcdefghijklmnopqrst..@" + std::to_string(64 - 8 * 22) + "/4"}));
  item.Deselect();
  EXPECT_FALSE(item.Selected());

  // With both bits set, the first key 1 clears 0x08 alone, which shows the order in which they are
  // served.
  menu.flags = 0x04 | 0x08;
  item.HandleKey(1);
  EXPECT_EQ(menu.flags, 0x04u);  // activate is taken first, request waits
  item.HandleKey(0);
  EXPECT_EQ(menu.flags, 0x04u);
  item.HandleKey(1);
  EXPECT_EQ(menu.flags, kKvMenuRequest);
}

TEST_F(EngineUtilTest, ArrayRulesForEveryElementSize) {
  CKvArray4 a;
  std::vector<u32> capacities;
  for (u32 i = 0; i < 40; ++i) {
    ASSERT_TRUE(a.Append(i * 3));
    // Growth depends on the old capacity: the 16th element finds 15, still below 16, and gets 16 +
    // 2 = 18. The 19th finds 18 and gets 19 + 18 / 8 = 21.
    if (capacities.empty() || capacities.back() != a.Capacity()) capacities.push_back(a.Capacity());
  }
  // n + 2 below 16, then n + capacity / 8.
  EXPECT_EQ(capacities, (std::vector<u32>{3, 6, 9, 12, 15, 18, 21, 24, 28, 32, 37, 42}));
  // The end index is exclusive: elements 2, 3 and 4 go, and the old element 5, with value 15,
  // moves to index 2. The result is the index where the gap was.
  EXPECT_EQ(a.EraseRange(2, 5), 2u);
  EXPECT_EQ(a.Count(), 37u);
  EXPECT_EQ(a[2], 15u);  // order kept
  a.EraseUnordered(0);
  EXPECT_EQ(a[0], 39u * 3);  // the last element fills the gap
  // Resize grows by the same rule as Append: 100 + 42 / 8 = 105. Shrinking to 3 afterwards keeps
  // the storage, and only SetCapacity(0) gives it up.
  ASSERT_TRUE(a.Resize(100));
  EXPECT_EQ(a.Capacity(), 105u);
  ASSERT_TRUE(a.Resize(3));
  EXPECT_EQ(a.Capacity(), 105u);
  ASSERT_TRUE(a.SetCapacity(0));
  EXPECT_EQ(a.Data(), nullptr);

  CKvArray8 pairs;
  pairs.Append({1, 2});
  pairs.Append({3, 4});
  EXPECT_TRUE(pairs.FindAndErase({1, 2}));
  EXPECT_FALSE(pairs.FindAndErase({1, 2}));
  EXPECT_EQ(pairs[0].second, 4u);
  u32 outside[4] = {9, 8, 7, 6};
  CKvArray4 borrowed;
  borrowed.Borrow(outside, 4);
  borrowed.FreeStorage();
  EXPECT_EQ(borrowed.Data(), outside);  // borrowed storage is never freed
  // The four borrowed slots are full, and an array on borrowed storage cannot grow, so Append
  // reports failure.
  EXPECT_FALSE(borrowed.Append(5));

  // The constructor adds the usual 2 spare slots to the 5 asked for. capacitySet takes its number
  // exactly, while reserve adds slack again: 21 + 20 / 8 = 23.
  CKvDynArray4 dyn(5);
  EXPECT_EQ(dyn.capacity(), 7u);
  EXPECT_EQ(dyn.size(), 0u);
  EXPECT_TRUE(dyn.capacitySet(7));
  EXPECT_TRUE(dyn.capacitySet(20));
  EXPECT_EQ(dyn.capacity(), 20u);
  EXPECT_TRUE(dyn.reserve(21));
  EXPECT_EQ(dyn.capacity(), 23u);
  dyn.push_back(4);
  dyn.clear();
  EXPECT_EQ(dyn.data(), nullptr);
  EXPECT_EQ(dyn.capacity(), 23u);  // clear leaves the numbers to the caller

  CKvArray<CKvManaged*> objects;
  for (const char* name : {"one", "two", "two"}) {
    auto* m = new CKvManaged();
    m->SetName(name);
    objects.PushBack(m);
  }
  // The null entry checks that both the lookup, which passes it when searching for "three", and
  // KvArrayDeleteAll cope with empty slots.
  objects.PushBack(nullptr);
  // Two objects share this name, and the lower index wins.
  EXPECT_EQ(KvArrayFindByHash(objects, KvNameHash("TWO")), objects[1]);
  EXPECT_EQ(KvArrayFindByHash(objects, KvNameHash("three")), nullptr);
  // Deletes the objects and sets the count to 0 but keeps the array's own storage.
  KvArrayDeleteAll(objects);
  EXPECT_EQ(objects.Count(), 0u);
  EXPECT_NE(objects.Data(), nullptr);

  // The list is circular, so an empty one is a head that points to itself both ways. Inserting at
  // the head links the node in at the tail, which is why x stays first after y is added.
  KvListNode head{&head, &head}, x{}, y{};
  KvListInsertAfter(&head, &x);
  KvListInsertAfter(&head, &y);
  EXPECT_EQ(head.next, &x);
  EXPECT_EQ(x.next, &y);
  EXPECT_EQ(head.prev, &y);
  KvListRemove(&x);
  EXPECT_EQ(head.next, &y);
  EXPECT_EQ(y.prev, &head);
  EXPECT_EQ(x.next, &y);  // the removed node keeps its links
}

TEST(FMatTest, CopyTakesRotationThenTranslation) {
  // Twelve different values, so an element that is missed or put in the wrong place shows up in
  // the comparison.
  CKvFMat source{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {10, 11, 12}};
  CKvFMat destination{};
  CKvFMat::Copy(&destination, &source);
  EXPECT_EQ(std::memcmp(&destination, &source, sizeof source), 0);
}

struct ColourReductionTest : EngineUtilTest {
  std::string config;
  std::string Config() override { return config; }
  // Left empty so that the host does not start before the test has chosen a config; Run calls the
  // base SetUp once the text is in place.
  void SetUp() override {}
  void Run(const std::string& text) {
    config = text;
    EngineUtilTest::SetUp();
    KvColourReductionRead();
  }
};

TEST_F(ColourReductionTest, KeysReadOnceAtStart) {
  // A threshold key of n becomes a mask of n low bits: 4 gives 15 and 31 gives 0x7FFFFFFF. Both 0
  // and the out-of-range 40 give 0. The mask is read even when the reduction itself is off.
  struct Case {
    const char* text;
    bool enabled;
    u64 threshold;
  } cases[] = {
      {"", false, 0},
      {"[ZR]\nColourReduction = 1\n", true, 0},
      {"[ZR]\nColourReduction = 0\nColourReductionThreshold = 4\n", false, 15},
      {"[ZR]\nColourReductionThreshold = 31\n", false, 0x7FFFFFFFull},
      {"[ZR]\nColourReductionThreshold = 0\n", false, 0},
      {"[ZR]\nColourReductionThreshold = 40\n", false, 0},
  };
  for (const Case& c : cases) {
    Run(c.text);
    EXPECT_EQ(KvColourReductionGet().enabled, c.enabled) << c.text;
    EXPECT_EQ(KvColourReductionGet().threshold, c.threshold) << c.text;
    // The keys are read once per start, so the host has to be stopped before the next case can
    // bring its own config.
    EngineUtilTest::TearDown();
  }
}

}  // namespace

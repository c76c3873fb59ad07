// The game's component and entity factories, the names of level items and
// the bonus counter.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "hog_fixture.h"
#include "krappcore/gui/krCRollOverGui.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCBonusEntityCountComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/gui/krCHighScoresGui.h"
#include "krhogcore/components/krPickableMarkers.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace {

using hogtest::HogCore;

// The strings come first, because the display name of HDN-clock is looked up in them. Nothing is
// destroyed here: HogCore::TearDown removes the dispatcher and both factories.
struct Factories : HogCore {
  void SetUp() override {
    HogCore::SetUp();
    StringsUse("HDN-clock = \"Grandfather clock\",\r\n");
    krCHogMessageDispatcher::create();
    krCHogComponentFactory::create();
    krCHogEntityFactory::create();
  }
};

TEST_F(Factories, TheGameFactoriesTakeTheFrameworksSlots) {
  krCComponentFactory* components = krCComponentFactory::instanceGet();
  // Asked through the framework's class, the slot must hold the game's factory; code that knows
  // only krCComponentFactory then gets the game's types as well.
  ASSERT_NE(dynamic_cast<krCHogComponentFactory*>(components), nullptr);
  EXPECT_NE(krCHogEntityFactory::instanceGet(), nullptr);
  EXPECT_EQ(Reports(), "");

  // Built by type name, as a layout file names them.
  krCEntity owner(krStr("HDN-clock.png"));
  // The identifier is made from the type's name at run time, not taken from krNIds. The test gives
  // each component back with componentDestroy while its owner still exists.
  krIComponent* names = components->componentCreate(&owner, krCUniqueId(krStr("krCNameComponent")));
  EXPECT_NE(dynamic_cast<krCNameComponent*>(names), nullptr);
  krCComponentFactory::componentDestroy(names);
  krIComponent* marker = components->componentCreate(&owner, krCUniqueId(krStr("krCBonusSilhouetteComponent")));
  EXPECT_NE(dynamic_cast<krCBonusSilhouetteComponent*>(marker), nullptr);
  krCComponentFactory::componentDestroy(marker);
  // A type nobody registered is not built.
  EXPECT_EQ(components->componentCreate(&owner, krCUniqueId(krStr("krCNoSuchGui"))), nullptr);
  // An unknown type gives null and exactly one report, so the two successful builds above added
  // none.
  EXPECT_EQ(ReportCount("ERROR(krCComponentFactory::componentCreate) No such component."), 1);

  // A second create replaces the first, reported.
  krCHogComponentFactory::create();
  krCHogEntityFactory::create();
  EXPECT_EQ(ReportCount("ERROR(krCHogComponentFactory::create) Already created krCHogComponentFactory."), 1);
  EXPECT_EQ(ReportCount("ERROR(krCHogEntityFactory::create) Already created krCHogEntityFactory."), 1);
  // The game's factory reports the replacement under its own name only. The text searched for here
  // doesn't match "Already created krCHogComponentFactory.", since "Hog" stands in the middle of
  // the name.
  EXPECT_EQ(ReportCount("Already created krCComponentFactory."), 0);
  // The factory is fetched again because the pointer in components was taken before the
  // replacement.
  EXPECT_TRUE(krCComponentFactory::instanceGet()->componentTypeExists(krNIds::krCNameComponent));
}

// The high-score table and the sub-scene label are built from their layout
// names, and the label finds a sub-scene's index through the level's own
// sub-scene component.
TEST_F(Factories, ScreensBuiltByNameAndTheSubSceneIndexReadable) {
  krCComponentFactory* components = krCComponentFactory::instanceGet();
  krCEntity owner(krStr("screen"));
  krIComponent* scores = components->componentCreate(&owner, krCUniqueId(krStr("krCHighScoresGui")));
  EXPECT_NE(dynamic_cast<krCHighScoresGui*>(scores), nullptr);
  krCComponentFactory::componentDestroy(scores);
  krIComponent* label = components->componentCreate(&owner, krCUniqueId(krStr("krCRollOverSubSceneGui")));
  EXPECT_NE(dynamic_cast<krCRollOverSubSceneGui*>(label), nullptr);
  krCComponentFactory::componentDestroy(label);

  krCEntity closeUp(krStr("SubScene2"));
  krIComponent* subScene = components->componentCreate(&closeUp, krNIds::krCSubSceneComponent);
  ASSERT_NE(dynamic_cast<krCSubSceneComponent*>(subScene), nullptr);
  // The static_cast relies on the ASSERT above, which has proved the type. The 2 given here is the
  // index expected back through the interface.
  static_cast<krCSubSceneComponent*>(subScene)->initialise(2);
  // The label knows a sub-scene only as krISubSceneIndexed. Getting there from krIComponent is a
  // cast across to another base of the object, which needs dynamic_cast.
  const krISubSceneIndexed* indexed = dynamic_cast<const krISubSceneIndexed*>(subScene);
  ASSERT_NE(indexed, nullptr);
  EXPECT_EQ(indexed->indexGet(), 2);
  krCComponentFactory::componentDestroy(subScene);
  EXPECT_EQ(ReportCount("No such component."), 0);
}

// Each row follows one entity name through its steps. The base name loses ".png" and then an
// ending of "-m" and digits; the item is what follows the last "-" and then the first "+"; the
// display name is the text stored under the base name, or else the item with blanks for
// underscores. So "PCK-teddy_bear-m2.png" gives "PCK-teddy_bear", "teddy_bear" and "teddy bear".
TEST_F(Factories, NamesGiveTheirPrefixBaseItemAndDisplayName) {
  struct Row {
    const char* entity;
    const char* prefix;
    const char* base;
    const char* item;
    const char* display;
  };
  // The edge cases: "-m0" and "-mx" are not cut off, so they end up as the item. A name with no
  // known prefix counts as "MASK-", and case matters, as "Pck-apple" shows. "BNSL-" must not be
  // taken for "BNS-", while "NAV" also covers "NAVP-x".
  const Row rows[] = {
      {"PCK-teddy_bear-m2.png", "PCK-", "PCK-teddy_bear", "teddy_bear", "teddy bear"},
      {"REQ-BSL-a+old_key", "REQ-", "REQ-BSL-a+old_key", "old_key", "old key"},
      {"PCK-vase-m0", "PCK-", "PCK-vase-m0", "m0", "m0"},
      {"HOT-door-m1", "HOT-", "HOT-door", "door", "door"},
      {"HOT-door-mx", "HOT-", "HOT-door-mx", "mx", "mx"},
      {"HDN-clock.png", "HDN-", "HDN-clock", "clock", "Grandfather clock"},
      {"a+b+c", "MASK-", "a+b+c", "b+c", "b+c"},
      {"a.b.png", "MASK-", "a.b", "a.b", "a.b"},
      {"tree", "MASK-", "tree", "tree", "tree"},
      {"Pck-apple", "MASK-", "Pck-apple", "apple", "apple"},
      {"BNSL-x", "BNSL-", "BNSL-x", "x", "x"},
      {"BNS-x", "BNS-", "BNS-x", "x", "x"},
      {"NAVP-x", "NAV", "NAVP-x", "x", "x"},
      {"NAV-hall", "NAV", "NAV-hall", "hall", "hall"},
      {"SUB1", "SUB", "SUB1", "SUB1", "SUB1"},
      {"Background0.png", "Background", "Background0", "Background0", "Background0"},
      {"TSK-light_fire", "TSK-", "TSK-light_fire", "light_fire", "light fire"},
      {"-m", "MASK-", "-m", "m", "m"},
  };
  krCHogEntityFactory* factory = krCHogEntityFactory::instanceGet();
  for (const Row& row : rows) {
    krCEntity entity{krStr(row.entity)};
    // Built directly on the entity, without a factory. It is declared after the entity and
    // therefore destroyed before it.
    krCNameComponent names(&entity);
    // The prefix is asked for with the base name, not the full entity name, so this line also
    // covers the static way to the base name; the next one covers the component's.
    EXPECT_EQ(factory->entityPrefixGet(krCNameComponent::baseNameFromEntityName(krStr(row.entity))), row.prefix)
        << row.entity;
    EXPECT_EQ(names.baseNameGet(), row.base) << row.entity;
    EXPECT_EQ(names.itemNameGet(), row.item) << row.entity;
    EXPECT_EQ(names.nameStrGet(), row.display) << row.entity;
  }
}

TEST_F(Factories, IdentifiersOfItemKinds) {
  krCHogEntityFactory* factory = krCHogEntityFactory::instanceGet();
  // Kinds are compared by the address of their type_info, so each prefix must lead to the very
  // object that typeid gives for its component class.
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("PCK-")), &typeid(krCRandomPickableComponent));
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("HDN-")), &typeid(krCHiddenPickableComponent));
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("REQ-")), &typeid(krCRequiredPickableComponent));
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("BNS-")), &typeid(krCBonusComponent));
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("BNSL-")), &typeid(krCBonusListComponent));
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("BSL-")), &typeid(krCBonusSilhouetteComponent));
  // Checked before the failing lookup, to show that the six registered kinds are found without a
  // report.
  EXPECT_EQ(Reports(), "");
  // "HOT-" is a known prefix, as the name table above shows, but it has no identifier: the answer
  // is null with a report.
  EXPECT_EQ(factory->entityIdentifierIdGet(krStr("HOT-")), nullptr);
  EXPECT_EQ(ReportCount("ERROR(krCHogEntityFactory::entityIdentifierIdGet) An identifier id for entities of type "
                        "HOT- has not been registered."),
            1)
      << Reports();
}

TEST_F(Factories, AnEntityGetsItsNameFirstThenItsPlanAndKeepsItsFullName) {
  // The ending "-m3.png" stays in the entity's name and is dropped only in the name component,
  // which gives "shell".
  krCEntity* item = krCHogEntityFactory::instanceGet()->entityConstruct(krStr("BSL-shell-m3.png"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->nameGet(), "BSL-shell-m3.png");
  // Stops the test before the first component is read from an empty list. The name component must
  // come first in that list.
  ASSERT_FALSE(item->componentsGet().empty());
  EXPECT_NE(dynamic_cast<krCNameComponent*>(item->componentsGet()[0]), nullptr);
  EXPECT_EQ(krCNameComponent::get(item)->itemNameGet(), "shell");
  EXPECT_NE(item->componentGet(krNIds::krCBonusSilhouetteComponent), nullptr);
  EXPECT_EQ(item->componentGet(krNIds::krCBonusComponent), nullptr);
  // The entity belongs to the caller, who has to delete it.
  delete item;

  // A plain picture: its name component, and the sprite of its plan once
  // sprites can be built.
  krCEntity* picture = krCHogEntityFactory::instanceGet()->entityConstruct(krStr("Pck-apple.png"));
  ASSERT_NE(picture, nullptr);
  EXPECT_NE(picture->componentGet(krNIds::krCNameComponent), nullptr);
  EXPECT_EQ(picture->componentGet(krNIds::krCRandomPickableComponent), nullptr);
  delete picture;

  // Made without the entity factory, so nothing has added a name component; get then returns null
  // and reports the entity's name.
  krCEntity bare(krStr("bare"));
  EXPECT_EQ(krCNameComponent::get(&bare), nullptr);
  EXPECT_EQ(ReportCount("ERROR(krCNameComponent::get) Expected entity bare to have a name component."), 1);
}

TEST_F(Factories, TheBonusCounterCountsCollectionsAndKeepsItsCountsInTheLevelState) {
  // Three BNS- items, two BSL- items and one PCK- item, which belongs to neither count. The level
  // is built twice, so that the second one starts with nothing collected.
  auto build = [] {
    auto* level = new krCEntity(krStr("HogLevel"));
    for (const char* name : {"BNS-can", "BNS-cup", "BNS-rag", "BSL-shell", "BSL-star", "PCK-apple"})
      level->childAdd(krCHogEntityFactory::instanceGet()->entityConstruct(krStr(name)));
    return level;
  };
  krCEntity* level = build();
  // Added after the children are in place; the totals checked next, 3 and 2, are those of the
  // items built above.
  auto* counter = static_cast<krCBonusEntityCountComponent*>(level->componentAdd(krNIds::krCBonusEntityCountComponent));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->bonusTotalGet(), 3);
  EXPECT_EQ(counter->silhouettesTotalGet(), 2);

  krStr saved;
  level->treeSave(saved);
  // The saved text names a component by its identifier's number, in decimal. Four counts follow
  // it: bonuses found and in total, then silhouettes found and in total.
  const std::string id = std::to_string(krNIds::krCBonusEntityCountComponent.valueGet());
  EXPECT_NE(std::string(saved).find("," + id + ",0,3,0,2,"), std::string::npos) << saved;

  krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet();
  // One item of each kind is collected, so each found count goes from 0 to 1 and PCK-apple changes
  // neither. The dispatch returns false because the counter listens without claiming the message.
  for (const char* name : {"BNS-can", "BSL-star", "PCK-apple"})
    EXPECT_FALSE(hog->messageDispatch(krNIds::CollectableEntityCollected, level->entityFind(krStr(name))));
  EXPECT_EQ(counter->bonusFoundGet(), 1);
  EXPECT_EQ(counter->silhouettesFoundGet(), 1);
  // Emptied so that the search below can't meet text from the first save.
  saved.clear();
  level->treeSave(saved);
  EXPECT_NE(std::string(saved).find("," + id + ",1,3,1,2,"), std::string::npos) << saved;
  delete level;
  // Deleting the level must also take its counter off the dispatcher, or a later message would go
  // to a deleted object.
  EXPECT_EQ(hog->listenerCountGet(krNIds::CollectableEntityCollected), 0u);

  // A rebuilt level gets its counts back from the saved state.
  krCEntity* again = build();
  auto* restored = static_cast<krCBonusEntityCountComponent*>(again->componentAdd(krNIds::krCBonusEntityCountComponent));
  // The load gets a copy, so the saved text itself stays as it was.
  krStr text(saved);
  again->treeLoad(text);
  // Nothing was collected in this second level, so a found count of 1 can come only from the
  // loaded text.
  EXPECT_EQ(restored->bonusFoundGet(), 1);
  EXPECT_EQ(restored->bonusTotalGet(), 3);
  EXPECT_EQ(restored->silhouettesFoundGet(), 1);
  EXPECT_EQ(restored->silhouettesTotalGet(), 2);
  delete again;
}

}  // namespace

// The pick list and its three entry kinds on fixture levels: which items are
// listed when and where, the count text, the completion requirement, the
// hint's cycle, the reset, and the state a stored level brings back; the
// sentence, drop-off and silhouette entries' texts, falls and fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCDropOffPickListEntryGui.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krCSilhouettePickListEntryGui.h"
#include "krhogcore/components/gui/krCSingleItemPickListEntryGui.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"

namespace {

namespace fs = std::filesystem;
using apptest::MessageRecorder;

// A draggable key's stand-in: the hint looks for the component by its type
// name only, and the key's own class is not part of this game core yet.
class KeyStandIn : public krIComponent {
 public:
  explicit KeyStandIn(krCEntity* owner) : krIComponent(owner) {}
};

class FactoryWithKeys : public krCHogComponentFactory {
 public:
  static void create() { install(new FactoryWithKeys()); }

 protected:
  void componentCreatorsRegister() override {
    krCHogComponentFactory::componentCreatorsRegister();
    creatorRegister(krNIds::krCDraggableKeyComponent, creatorOf<KeyStandIn>);
  }
};

struct PickLists : leveltest::LevelWorld {
  void SetUp() override {
    LevelWorld::SetUp();
    const fs::path fonts = fs::path(enginehost::RomFolder()) / "fonts";
    fs::create_directories(fonts);
    fs::copy_file(fs::path(GAME_DATA_DIR) / "fonts/dejavusans.ttf", fonts / "dejavusans.ttf",
                  fs::copy_options::overwrite_existing);
    // Found items fly to their entry and to the purse with the game's trails.
    const fs::path particles = fs::path(enginehost::RomFolder()) / "particles";
    fs::create_directories(particles);
    for (const char* file : {"ppicklistcollecttrail.txt", "pscorecollecttrail.txt", "sparkle.png"})
      fs::copy_file(fs::path(GAME_DATA_DIR) / "particles" / file, particles / file, fs::copy_options::overwrite_existing);
    RomWrite("strings.txt",
             "find = \"Find\",\r\ncupSingle = \"cup\",\r\ncupPlural = \"cups\",\r\ninTheScene = \" in the scene\",\r\n");
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
    OutputClear();
  }
  void factoryCreate() override { FactoryWithKeys::create(); }

  // scenes/plev: a main picture and a close-up; the items are placed in a
  // row on the main picture unless their name is given after "closeup:".
  void LevelWrite(const std::vector<std::string>& items, const std::string& listSettings, const std::string& slots,
                  const std::string& levelSettings = "", const std::vector<std::string>& closeUpItems = {}) {
    Png("scenes/plev/background.png", MakeSolid(64, 48, {40, 40, 40, 255}));
    Png("scenes/plev/backgroundcloseup.png", MakeSolid(32, 32, {80, 80, 80, 255}));
    std::string coords = "Background.png,0,0\r\n";
    int x = -100;
    auto add = [&](const std::string& item) {
      std::string picture = item;
      std::transform(picture.begin(), picture.end(), picture.begin(), ::tolower);
      Png("scenes/plev/" + picture + ".png", MakeSolid(8, 8, {200, 100, 50, 255}));
      coords += item + ".png," + std::to_string(x) + ",10\r\n";
      x += 10;
    };
    for (const std::string& item : items) add(item);
    if (!closeUpItems.empty()) {
      // The close-up's button, on the main picture: its items can be reached.
      add("SUB1");
      coords += "BackgroundCloseup.png,100,50\r\n";
      for (const std::string& item : closeUpItems) add(item);
    }
    RomWrite("scenes/plev/coords.txt", coords);
    RomWrite("scenes/plev/plev.txt", "GUI = \"gui/plist.txt\",\r\n" + levelSettings);
    RomWrite("gui/plist.txt", "krCPickListGui {\n\tname = \"hogPickList\"\n\tmodal = \"false\"\n" + listSettings +
                                  slots +
                                  "\tkrCTextSpriteComponent {\n\t\tname = \"itemCountText\"\n"
                                  "\t\tfont = \"fonts/dejavusans.ttf\"\n\t\tfontSize = \"12\"\n\t\twidth = \"100\"\n"
                                  "\t\theight = \"20\"\n\t}\n"
                                  "\tkrCSpriteComponent {\n\t\tname = \"completeSprite\"\n\t}\n}\n");
  }
  static std::string Slots(int count, const std::string& type = "krCSilhouettePickListEntryGui",
                           const std::string& extra = "\t\twidth = \"100\"\n\t\theight = \"50\"\n") {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "\t" + type + " {\n\t\tname = \"pickItem" + std::to_string(i) + "\"\n\t\tmodal = \"false\"\n" + extra +
              "\t\tkrCTextSpriteComponent {\n\t\t\tname = \"pickListEntryText\"\n\t\t\tfont = \"fonts/dejavusans.ttf\"\n"
              "\t\t\tfontSize = \"12\"\n\t\t\twidth = \"200\"\n\t\t\theight = \"20\"\n\t\t}\n"
              "\t\tkrCTextSpriteComponent {\n\t\t\tname = \"PickListEntryText\"\n\t\t\tfont = \"fonts/dejavusans.ttf\"\n"
              "\t\t\tfontSize = \"12\"\n\t\t\twidth = \"200\"\n\t\t\theight = \"20\"\n\t\t}\n\t}\n";
    return text;
  }
  static std::vector<std::string> Named(const std::string& prefix, int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(prefix + "item" + std::string(1, char('a' + i)));
    return items;
  }

  krCHogLevel* Load() {
    auto* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create("plev"));
    krINode::newNodesParent();
    return level;
  }
  static krCPickListGui* List() {
    krIHogLevel* level = krIHogLevel::instanceGet();
    krCEntity* list = level ? level->entityFind(krStr("hogPickList")) : nullptr;
    return list ? dynamic_cast<krCPickListGui*>(list->componentGet(krNIds::krCPickListGui)) : nullptr;
  }
  static std::string CountText() {
    krCEntity* counter = krIHogLevel::instanceGet()->entityFind(krStr("itemCountText"));
    return static_cast<krCTextSpriteComponent*>(counter->componentGet(krNIds::krCTextSpriteComponent))->textGet();
  }
  static bool CompleteShown() { return krIHogLevel::instanceGet()->entityFind(krStr("completeSprite"))->isVisible(); }
  static void Step(s32 ms) {
    krIHogLevel::instanceGet()->update(ms);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
  }
  static void Trigger(krCEntity* entity) { krICollectableComponent::get(entity)->collectionProcessTrigger(); }
  static bool Ready(krCEntity* item) {
    return krICollectableComponent::get(item)->stateGet() == krICollectableComponent::kActivated;
  }
  // Finds an item and lets its collection effects play out, which is when
  // the item counts as collected.
  static void Collect(krCEntity* entity) {
    Trigger(entity);
    const krICollectableComponent* collectable = krICollectableComponent::get(entity);
    for (int step = 0; step < 400 && collectable->isCollectionEffectRunning(); ++step) Step(16);
  }
  static int ActiveEntries() {
    int active = 0;
    for (krIPickListEntryGui* entry : List()->entriesGet()) active += entry->isActive() ? 1 : 0;
    return active;
  }
  // Finds the first unfound item ready for a tap of every entry that shows.
  static int CollectShown() {
    int found = 0;
    for (krIPickListEntryGui* entry : List()->entriesGet()) {
      if (entry->stateGet() != krIPickListEntryGui::kShown) continue;
      for (krCEntity* item : entry->entitiesGet())
        if (Ready(item)) {
          Trigger(item);
          ++found;
          break;
        }
    }
    return found;
  }
  static void Hog(const krCUniqueId& type) {
    krCHogMessageDispatcher::instanceGet()->messageDispatch(type, krIMessageDispatcher::emptyPayloadGet());
  }
};

TEST_F(PickLists, FourSlotsListTenItemsAtLeastAPauseApartAndComplete) {
  LevelWrite(Named("PCK-", 10), "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", Slots(4),
             "numHogItems = \"10\",\r\nACT1NextLev = \"plev\",\r\n");
  MessageRecorder heard(krCHogMessageDispatcher::instanceGet(), {"AddedEntry", "CompletionRequirementMet"}, 100);
  heard.messagesRegister();
  ASSERT_NE(Load(), nullptr);
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(List()->entriesGet().size(), 4u);
  EXPECT_EQ(List()->itemCountTotalGet(), 10);
  EXPECT_EQ(CountText(), "0 / 10");
  EXPECT_FALSE(CompleteShown());

  // The level's first update took 1 ms; 16 ms steps then reach 100 at the
  // seventh. Every item is found as soon as it shows.
  std::vector<int> addedAt;
  int clock = 1;
  for (int step = 0; step < 1200 && !CompleteShown(); ++step) {
    const size_t before = heard.seen.size();
    Step(16);
    clock += 16;
    for (size_t i = before; i < heard.seen.size(); ++i)
      if (heard.seen[i] == "AddedEntry") addedAt.push_back(clock);
    CollectShown();
  }
  ASSERT_EQ(addedAt.size(), 10u);
  EXPECT_EQ(addedAt[0], 113);  // the first step at which 100 ms had passed
  for (size_t i = 1; i < addedAt.size(); ++i) EXPECT_GE(addedAt[i] - addedAt[i - 1], 100) << i;
  EXPECT_EQ(CountText(), "10 / 10");
  EXPECT_TRUE(CompleteShown());
  EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(), "CompletionRequirementMet"), 1);
  EXPECT_EQ(OutputCount("ASSERT failure"), OutputCount("No such component.")) << Output();
}

// What the list's total is, and when it completes, by its settings. The
// entries are sentences, which leave in one update.
TEST_F(PickLists, TotalsAndCompletionFollowTheSettings) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::string settings;
    std::string levelSettings;
    int slots;
    int total;              // after the level's own total
    int foundAtCompletion;  // -1: the items ran out first
    int noEntitiesReports;
  };
  const std::vector<std::string> keysAndCups = {"PCK-key", "PCK-key-m1", "PCK-key-m2", "PCK-cup", "PCK-cup-m1"};
  const Case cases[] = {
      {"all entities grouped", keysAndCups,
       "\tgroupEntries = \"true\"\n\tcollectAllEntities = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", "", 4, 2, 2, 0},
      {"all entities", keysAndCups, "\tcollectAllEntities = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", "", 4, 5, 5, 0},
      {"slots", Named("PCK-", 5), "\trandomEntityTypes = \"PCK-\"\n", "", 3, 3, 3, 0},
      {"the level's total", Named("PCK-", 5), "\trandomEntityTypes = \"PCK-\"\n", "numHogItems = \"4\",\r\n", 3, 4, 4, 0},
      {"a total of zero leaves the list's", Named("PCK-", 5), "\trandomEntityTypes = \"PCK-\"\n",
       "numHogItems = \"0\",\r\n", 3, 3, 3, 0},
      {"more than there are", Named("PCK-", 6),
       "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", "numHogItems = \"10\",\r\n", 4, 10, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWrite(c.items, c.settings, Slots(c.slots, "krCSingleItemPickListEntryGui", ""), c.levelSettings);
    ASSERT_NE(Load(), nullptr);
    EXPECT_EQ(List()->itemCountTotalGet(), c.total);
    int addedBefore = 0;
    for (int step = 0; step < 300 && !CompleteShown(); ++step) {
      addedBefore = List()->itemsAddedGet();
      Step(50);
      CollectShown();
    }
    EXPECT_TRUE(CompleteShown());
    // Short of items, the list completes when the addition after the last
    // item is due.
    if (c.foundAtCompletion >= 0) EXPECT_EQ(List()->itemsFoundGet(), c.foundAtCompletion);
    else EXPECT_EQ(addedBefore, static_cast<int>(c.items.size()));
    EXPECT_EQ(List()->itemsAddedGet(), c.total);
    EXPECT_EQ(OutputCount("Not enough entities in scene to fill the pick list."), c.noEntitiesReports);
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    OutputClear();
  }
}

TEST_F(PickLists, PriorityItemsComeFirstAndGroupsCountOnce) {
  LevelWrite({"PCK-a", "REQ-b", "PCK-c", "REQ-d", "PCK-key", "PCK-key-m1", "PCK-key-m2"},
             "\tgroupEntries = \"true\"\n\tpriorityEntityTypes = \"REQ- HDN-\"\n\trandomEntityTypes = \"PCK-\"\n",
             Slots(1, "krCSingleItemPickListEntryGui", ""), "numHogItems = \"5\",\r\n");
  ASSERT_NE(Load(), nullptr);
  std::vector<std::string> listed;
  std::vector<size_t> sizes;
  for (int step = 0; step < 600 && !CompleteShown(); ++step) {
    Step(50);
    for (krIPickListEntryGui* entry : List()->entriesGet())
      if (entry->stateGet() == krIPickListEntryGui::kShown) {
        listed.push_back(entry->textGet());
        sizes.push_back(entry->entitiesGet().size());
      }
    CollectShown();
  }
  // One slot: each item shows once per step until found, so successive
  // duplicates are one listing.
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_TRUE((listed[0] == "b" && listed[1] == "d") || (listed[0] == "d" && listed[1] == "b"));
  const auto key = std::find(listed.begin(), listed.end(), "key");
  ASSERT_NE(key, listed.end());
  EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 3u);
  EXPECT_EQ(List()->itemsFoundGet(), 5);
  EXPECT_EQ(CountText(), "5 / 5");
  // Both REQ- items were listed before any random one; "HDN-" matched none.
}

TEST_F(PickLists, AShortageOfSlotsIsReportedOnceWhenItBegins) {
  LevelWrite(Named("REQ-", 5), "\tpriorityEntityTypes = \"REQ-\"\n", Slots(2), "numHogItems = \"5\",\r\n");
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 60; ++step) Step(16);  // a second with both slots held
  EXPECT_EQ(ActiveEntries(), 2);
  EXPECT_EQ(OutputCount("Not enough slots in the pick list to handle all priority entity types."), 1);
  // A slot frees and is filled again: a new shortage, a new report.
  CollectShown();
  for (int step = 0; step < 400 && List()->itemsAddedGet() < 4; ++step) Step(16);
  ASSERT_EQ(List()->itemsAddedGet(), 4);
  for (int step = 0; step < 60; ++step) Step(16);
  EXPECT_EQ(OutputCount("Not enough slots in the pick list to handle all priority entity types."), 2);
}

TEST_F(PickLists, AResetEmptiesTheListAndClearsTheRequirement) {
  LevelWrite(Named("PCK-", 3), "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", Slots(2));
  MessageRecorder cleared(krCHogMessageDispatcher::instanceGet(), {"CompletionRequirementClear", "postResetLevel"});
  cleared.messagesRegister();
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 200 && !CompleteShown(); ++step) {
    Step(50);
    CollectShown();
  }
  ASSERT_TRUE(CompleteShown());
  ASSERT_EQ(CountText(), "2 / 2");
  Hog(krNIds::resetLevel);
  Hog(krNIds::postResetLevel);
  EXPECT_EQ(ActiveEntries(), 0);
  EXPECT_EQ(CountText(), "0 / 2");
  EXPECT_FALSE(CompleteShown());
  // The list leaves the message to the others.
  EXPECT_EQ(cleared.seen, (std::vector<std::string>{"CompletionRequirementClear", "postResetLevel"}));
  Step(200);
  EXPECT_EQ(ActiveEntries(), 1);
}

TEST_F(PickLists, HintsCycleThroughUnfoundItemsThenAVisibleKey) {
  LevelWrite(Named("PCK-", 3), "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", Slots(4),
             "", {"PCK-far"});
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  for (int step = 0; step < 20; ++step) Step(50);
  ASSERT_EQ(ActiveEntries(), 4);

  // Three presses: three distinct items of the open sub-scene (the close-up's
  // item is never one).
  std::vector<krCEntity*> pointed;
  for (int press = 0; press < 3; ++press) {
    const size_t before = List()->hintedEntitiesGet().size();
    Hog(krNIds::HintButtonPressed);
    ASSERT_EQ(List()->hintedEntitiesGet().size(), before + 1);
    pointed.push_back(List()->hintedEntitiesGet().back());
  }
  std::vector<krCEntity*> distinct = pointed;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (krCEntity* item : pointed) EXPECT_EQ(item->parentGet()->nameGet(), "SubScene0");

  // Every item pointed at and no key: a new cycle over the same items, never
  // a pick from an empty list.
  Hog(krNIds::HintButtonPressed);
  ASSERT_EQ(List()->hintedEntitiesGet().size(), 1u);
  EXPECT_NE(std::find(pointed.begin(), pointed.end(), List()->hintedEntitiesGet().back()), pointed.end());

  // With a visible key: it joins the candidates, and once all have been
  // pointed at, the new cycle begins at the key.
  auto* key = new krCEntity(krStr("INS-key.png"));
  key->componentAdd(krNIds::krCDraggableKeyComponent);
  level->entityFind(krStr("SubScene0"))->childAdd(key);
  for (int press = 0; press < 3; ++press) Hog(krNIds::HintButtonPressed);
  ASSERT_EQ(List()->hintedEntitiesGet().size(), 4u);
  EXPECT_NE(std::find(List()->hintedEntitiesGet().begin(), List()->hintedEntitiesGet().end(), key),
            List()->hintedEntitiesGet().end());
  Hog(krNIds::HintButtonPressed);
  ASSERT_EQ(List()->hintedEntitiesGet().size(), 1u);
  EXPECT_EQ(List()->hintedEntitiesGet().back(), key);
  key->visibleSet(false);

  // Items found leave the candidates; with none left the press goes on.
  for (krIPickListEntryGui* entry : List()->entriesGet())
    for (krCEntity* item : entry->entitiesGet()) Collect(item);
  // The close-up, its item found, takes its button away.
  s32 closeUp = 1;
  krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::DeactivateSubScene, &closeUp);
  MessageRecorder after(krCHogMessageDispatcher::instanceGet(), {"HintButtonPressed"}, -100);
  after.messagesRegister();
  EXPECT_FALSE(krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::HintButtonPressed,
                                                                        krIMessageDispatcher::emptyPayloadGet()));
  EXPECT_EQ(after.seen.size(), 1u);
}

// A listed item the player cannot see is never pointed at: the presses go
// to the one left in view, and once none is, a press gives no hint, no
// comet flies, and it goes on to the other listeners.
TEST_F(PickLists, AListedItemThePlayerCannotSeeIsNotPointedAt) {
  LevelWrite(Named("PCK-", 3), "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n", Slots(4));
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  for (int step = 0; step < 20; ++step) Step(50);
  std::vector<krCEntity*> items;
  for (krIPickListEntryGui* entry : List()->entriesGet())
    for (krCEntity* item : entry->entitiesGet()) items.push_back(item);
  ASSERT_EQ(items.size(), 3u);
  krCEntity* main = level->entityFind(krStr("SubScene0"));
  auto comets = [&] {
    size_t count = 0;
    for (krINode* child : main->childrenGet()) count += child && child->nameGet() == "HintEffect" ? 1 : 0;
    return count;
  };
  items[0]->visibleSet(false);
  items[1]->visibleSet(false);
  for (int press = 0; press < 4; ++press) {
    Hog(krNIds::HintButtonPressed);
    ASSERT_FALSE(List()->hintedEntitiesGet().empty());
    EXPECT_EQ(List()->hintedEntitiesGet().back(), items[2]) << press;
  }
  Step(16);
  const size_t flying = comets();
  EXPECT_EQ(flying, 4u);
  items[2]->visibleSet(false);
  EXPECT_FALSE(krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::HintButtonPressed,
                                                                        krIMessageDispatcher::emptyPayloadGet()));
  Step(16);
  EXPECT_EQ(comets(), flying);
}

TEST_F(PickLists, AListThatIsNotRequiredLeavesTheHintToOthers) {
  LevelWrite(Named("PCK-", 2), "\trandomEntityTypes = \"PCK-\"\n", Slots(2));
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 10; ++step) Step(50);
  ASSERT_EQ(ActiveEntries(), 2);
  EXPECT_FALSE(krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::HintButtonPressed,
                                                                        krIMessageDispatcher::emptyPayloadGet()));
  EXPECT_TRUE(List()->hintedEntitiesGet().empty());
}

TEST_F(PickLists, ALevelWithoutAListComponentOnItsPickListIsReported) {
  LevelWrite(Named("PCK-", 2), "", "", "numHogItems = \"6\",\r\n");
  RomWrite("gui/plist.txt", "krCMessageBoxGui {\n\tname = \"hogPickList\"\n\tmodal = \"false\"\n}\n");
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(OutputCount("Expecting a PickListGui component."), 1);
}

// A finished entry goes idle still carrying its item's text; an item of the
// same name found later (listed elsewhere, or by another list) must not
// finish it a second time.
TEST_F(PickLists, AnIdleEntryIgnoresCollections) {
  LevelWrite({"PCK-cup", "PCK-cup-m1"}, "\trandomEntityTypes = \"PCK-\"\n", Slots(1), "numHogItems = \"1\",\r\n");
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 10; ++step) Step(50);
  krIPickListEntryGui* entry = List()->entriesGet().front();
  ASSERT_TRUE(entry->isActive());
  krCEntity* listed = entry->entitiesGet().front();
  Collect(listed);
  for (int step = 0; step < 80; ++step) Step(50);
  ASSERT_EQ(entry->stateGet(), krIPickListEntryGui::kIdle);
  ASSERT_EQ(entry->textGet(), "cup");
  ASSERT_EQ(CountText(), "1 / 1");
  krCEntity* other = krIHogLevel::instanceGet()->entityFind(
      krStr(listed->nameGet() == "PCK-cup.png" ? "PCK-cup-m1.png" : "PCK-cup.png"));
  krICollectableComponent::get(other)->activate();
  Collect(other);
  EXPECT_EQ(entry->stateGet(), krIPickListEntryGui::kIdle);
  for (int step = 0; step < 80; ++step) Step(50);
  EXPECT_EQ(List()->itemsFoundGet(), 1);
  EXPECT_EQ(CountText(), "1 / 1");
}

TEST_F(PickLists, SentencesCountDownAGroup) {
  LevelWrite({"PCK-cup", "PCK-cup-m1", "PCK-cup-m2"}, "\tgroupEntries = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
             Slots(1, "krCSingleItemPickListEntryGui", ""));
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 5; ++step) Step(50);
  auto* entry = dynamic_cast<krCSingleItemPickListEntryGui*>(List()->entriesGet().front());
  ASSERT_NE(entry, nullptr);
  krCEntity* textEntity = entry->entityGet()->entityFind(krStr("pickListEntryText"));
  auto text = [&] {
    return static_cast<krCTextSpriteComponent*>(textEntity->componentGet(krNIds::krCTextSpriteComponent))->textGet();
  };
  ASSERT_EQ(entry->entitiesGet().size(), 3u);
  std::vector<std::string> texts{text()};
  for (krCEntity* cup : std::vector<krCEntity*>(entry->entitiesGet())) {
    Collect(cup);
    texts.push_back(text());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Find 3 cups in the scene", "Find 2 cups in the scene",
                                             "Find 1 cup in the scene", ""}));
  Step(16);
  Step(16);
  EXPECT_EQ(List()->itemsFoundGet(), 1);
  EXPECT_EQ(CountText(), "1 / 1");
}

TEST_F(PickLists, HiddenSentencesStillCount) {
  LevelWrite({"PCK-cup", "PCK-cup-m1"}, "\tgroupEntries = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
             Slots(1, "krCSingleItemPickListEntryGui", "\t\tvisible = \"false\"\n"));
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 5; ++step) Step(50);
  krIPickListEntryGui* entry = List()->entriesGet().front();
  EXPECT_FALSE(entry->entityGet()->entityFind(krStr("pickListEntryText"))->isVisible());
  for (krCEntity* cup : std::vector<krCEntity*>(entry->entitiesGet())) Collect(cup);
  Step(16);
  Step(16);
  EXPECT_TRUE(CompleteShown());
}

struct DropOffs : PickLists {
  krCDropOffPickListEntryGui* Entry() { return dynamic_cast<krCDropOffPickListEntryGui*>(List()->entriesGet().front()); }
  std::string Text() {
    krCEntity* child = Entry()->entityGet()->entityFind(krStr("PickListEntryText"));
    return static_cast<krCTextSpriteComponent*>(child->componentGet(krNIds::krCTextSpriteComponent))->textGet();
  }
  // One slot placed at (x, y).
  std::string Slot(int x, int y) {
    std::string slot = Slots(1, "krCDropOffPickListEntryGui", "");
    return slot.insert(slot.find("\t\tmodal"), "\t\tposX = \"" + std::to_string(x) + "\"\n\t\tposY = \"" +
                                                   std::to_string(y) + "\"\n");
  }
};

TEST_F(DropOffs, TheNumberLeftThenTheFallFromHome) {
  LevelWrite({"PCK-key", "PCK-key-m1", "PCK-key-m2"}, "\tgroupEntries = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
             Slot(-5, 40));
  ASSERT_NE(Load(), nullptr);
  krCDropOffPickListEntryGui* entry = Entry();
  ASSERT_NE(entry, nullptr);
  krCEntity* self = entry->entityGet();
  EXPECT_FALSE(self->isVisible());
  for (int step = 0; step < 3; ++step) Step(50);
  ASSERT_TRUE(entry->isActive());
  EXPECT_TRUE(self->isVisible());
  // Pops to 1.2 at 500 ms and settles at 1.0 by 600 ms.
  EXPECT_LT(self->scaleGet(), 1.2f);
  for (int step = 0; step < 12; ++step) Step(50);
  EXPECT_EQ(entry->stateGet(), krIPickListEntryGui::kShown);
  EXPECT_FLOAT_EQ(self->scaleGet(), 1.0f);

  std::vector<std::string> texts{Text()};
  for (krCEntity* key : std::vector<krCEntity*>(entry->entitiesGet())) {
    Collect(key);
    texts.push_back(Text());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"key(3)", "key(2)", "key", "key"}));
  ASSERT_EQ(entry->stateGet(), krIPickListEntryGui::kTransitionOff);
  // From y = 40 it falls to the right (home x is negative) until a step
  // reaches 160; then it hides at home, upright.
  int steps = 0;
  s32 lastY = self->posGet().y;
  bool turned = false;
  while (entry->stateGet() == krIPickListEntryGui::kTransitionOff && steps < 200) {
    Step(33);
    ++steps;
    if (entry->stateGet() != krIPickListEntryGui::kTransitionOff) break;
    EXPECT_GE(self->posGet().y, lastY);
    EXPECT_GT(self->posGet().x, -5);
    EXPECT_LT(self->posGet().y, 160);
    turned = turned || self->angleGet() != 0.0f;
    lastY = self->posGet().y;
  }
  EXPECT_TRUE(turned);
  // 120 units at 0.4 per frame squared: about 24 frames, 12 steps of two.
  EXPECT_GE(steps, 11);
  EXPECT_LE(steps, 14);
  EXPECT_FALSE(self->isVisible());
  EXPECT_EQ(self->posGet().x, -5);
  EXPECT_EQ(self->posGet().y, 40);
  EXPECT_EQ(self->angleGet(), 0.0f);
  EXPECT_EQ(OutputCount("ASSERT failure"), OutputCount("No such component.")) << Output();
}

TEST_F(DropOffs, AResetDuringTheFallAndALoadSavedFallingReturnHome) {
  LevelWrite({"PCK-key", "PCK-cup"}, "\trandomEntityTypes = \"PCK-\"\n", Slot(30, 40), "numHogItems = \"2\",\r\n");
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 20; ++step) Step(50);
  krCEntity* self = Entry()->entityGet();
  Collect(Entry()->entitiesGet().front());
  Step(50);
  Step(50);
  ASSERT_EQ(Entry()->stateGet(), krIPickListEntryGui::kTransitionOff);
  ASSERT_NE(self->posGet().y, 40);
  Hog(krNIds::resetLevel);
  Hog(krNIds::postResetLevel);
  EXPECT_EQ(self->posGet().x, 30);
  EXPECT_EQ(self->posGet().y, 40);
  EXPECT_FALSE(self->isVisible());

  // Saved in the middle of a fall, loaded: it falls again from home.
  for (int step = 0; step < 20; ++step) Step(50);
  Collect(Entry()->entitiesGet().front());
  Step(50);
  Step(50);
  ASSERT_EQ(Entry()->stateGet(), krIPickListEntryGui::kTransitionOff);
  krIHogLevel::instanceGet()->levelStateStore();
  krIHogLevel::instanceGet()->destroy();
  krINode::flaggedNodesDestroy();
  ASSERT_NE(Load(), nullptr);
  self = Entry()->entityGet();
  // (The load's own update of 1 ms has moved it a little.)
  EXPECT_EQ(Entry()->stateGet(), krIPickListEntryGui::kTransitionOff);
  EXPECT_GE(self->posGet().x, 29);
  EXPECT_EQ(self->posGet().y, 40);
  Step(16);
  EXPECT_LT(self->posGet().x, 29);  // home x is positive: to the left
  EXPECT_LT(self->posGet().y, 60);
  for (int step = 0; step < 40 && List()->itemsFoundGet() < 1; ++step) Step(16);
  // Done, and back home for the last item, which arrives there.
  EXPECT_EQ(List()->itemsFoundGet(), 1);
  EXPECT_EQ(self->posGet().x, 30);
  EXPECT_EQ(self->posGet().y, 40);
  EXPECT_EQ(self->angleGet(), 0.0f);
}

struct Silhouettes : PickLists {
  krCSilhouettePickListEntryGui* Entry() {
    return dynamic_cast<krCSilhouettePickListEntryGui*>(List()->entriesGet().front());
  }
  // The sprite's colour word: alpha in the top byte, red in the lowest.
  static u32 Tint(krCEntity* entity) {
    return static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent))
        ->spriteGet()
        .renderDataGet()
        .colourWordGet();
  }
  static u32 Alpha(krCEntity* entity) { return Tint(entity) >> 24; }
  static u32 Red(krCEntity* entity) { return Tint(entity) & 0xffu; }
};

// The item's picture, fitted by the smaller ratio; a slot or picture without
// size gives scale 0 (no division), reported.
TEST_F(Silhouettes, FitTheSlotByTheSmallerRatio) {
  struct Case {
    const char* name;
    const char* size;
    int pictureWidth;
    int pictureHeight;
    float scale;
    const char* report;
  };
  const Case cases[] = {
      {"wide slot, square picture", "\t\twidth = \"100\"\n\t\theight = \"50\"\n", 200, 200, 0.25f, nullptr},
      {"tall slot", "\t\twidth = \"50\"\n\t\theight = \"400\"\n", 100, 20, 0.5f, nullptr},
      {"no width", "\t\theight = \"50\"\n", 200, 200, 0.0f, "Slot dimensions not set."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A picture of its own each: brushes are kept by name.
    const std::string item = std::string("PCK-vase") + std::to_string(&c - cases);
    LevelWrite({item}, "\trandomEntityTypes = \"PCK-\"\n", Slots(1, "krCSilhouettePickListEntryGui", c.size));
    Png("scenes/plev/pck-vase" + std::to_string(&c - cases) + ".png",
        MakeSolid(c.pictureWidth, c.pictureHeight, {10, 200, 10, 255}));
    ASSERT_NE(Load(), nullptr);
    for (int step = 0; step < 3; ++step) Step(50);
    ASSERT_TRUE(Entry()->isActive());
    EXPECT_FLOAT_EQ(Entry()->entityGet()->scaleGet(), c.scale);
    if (c.report) {
      EXPECT_EQ(OutputCount(c.report), 1);
    }
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    OutputClear();
  }
}

TEST_F(Silhouettes, APictureWithoutSizeScalesToNothing) {
  LevelWrite({"PCK-vase"}, "\trandomEntityTypes = \"PCK-\"\n", Slots(1));
  ASSERT_NE(Load(), nullptr);
  // The item's brush loses its size before it is listed.
  krCEntity* vase = krIHogLevel::instanceGet()->entityFind(krStr("PCK-vase.png"));
  auto brush = std::make_shared<krCBrush>();
  static_cast<krCSpriteComponent*>(vase->componentGet(krNIds::krCSpriteComponent))->brushSet(brush);
  for (int step = 0; step < 3; ++step) Step(50);
  ASSERT_TRUE(Entry()->isActive());
  EXPECT_EQ(Entry()->entityGet()->scaleGet(), 0.0f);
  EXPECT_EQ(OutputCount("has no size"), 1);
}

TEST_F(Silhouettes, BlackWhileShownTrueColoursWhenFoundAndBlackAgainAfterALoad) {
  LevelWrite({"PCK-vase", "PCK-jug"}, "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
             Slots(1), "numHogItems = \"2\",\r\n");
  ASSERT_NE(Load(), nullptr);
  Step(50);
  Step(50);  // listed at 101 ms, and 50 ms into its arrival: black, a fifth opaque
  krCEntity* self = Entry()->entityGet();
  EXPECT_EQ(Alpha(self), 51u);
  EXPECT_EQ(Red(self), 0u);
  for (int step = 0; step < 6; ++step) Step(50);
  EXPECT_EQ(Entry()->stateGet(), krIPickListEntryGui::kShown);
  EXPECT_EQ(Alpha(self), 255u);
  EXPECT_EQ(Red(self), 0u);
  const krStr first = Entry()->itemEntityNameGet();

  // Stored and built again: the counts and the black silhouette at once.
  krIHogLevel::instanceGet()->levelStateStore();
  krIHogLevel::instanceGet()->destroy();
  krINode::flaggedNodesDestroy();
  ASSERT_NE(Load(), nullptr);
  self = Entry()->entityGet();
  EXPECT_EQ(Entry()->stateGet(), krIPickListEntryGui::kShown);
  EXPECT_EQ(Entry()->itemEntityNameGet(), first);
  EXPECT_EQ(Alpha(self), 255u);
  EXPECT_EQ(Red(self), 0u);
  EXPECT_EQ(CountText(), "0 / 2");
  ASSERT_EQ(Entry()->entitiesGet().size(), 1u);
  EXPECT_EQ(Entry()->entitiesGet().front()->nameGet(), first);

  // Found: true colours after 250 ms, held, faded out by 2500 ms.
  Collect(Entry()->entitiesGet().front());
  Step(300);
  EXPECT_EQ(Red(self), 255u);
  EXPECT_EQ(Alpha(self), 255u);
  Step(1900);
  EXPECT_EQ(Entry()->stateGet(), krIPickListEntryGui::kTransitionOff);
  Step(300);
  EXPECT_EQ(Alpha(self), 0u);
  Step(16);
  EXPECT_EQ(CountText(), "1 / 2");
  for (int step = 0; step < 10; ++step) Step(50);
  Collect(Entry()->entitiesGet().front());
  for (int step = 0; step < 60; ++step) Step(50);
  EXPECT_EQ(CountText(), "2 / 2");
  EXPECT_TRUE(CompleteShown());
}

// An entry stored showing an item that is not its own, one the level does
// not hold or the level's other item, is damage: the stored state is told
// and dropped, the level built afresh, and no check fails.
TEST_F(Silhouettes, AnEntryStoredShowingAnItemNotItsOwnGivesTheLevelAfresh) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "the other item" : "an item the level does not hold");
    LevelWrite({"PCK-vase", "PCK-jug"}, "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
               Slots(1), "numHogItems = \"2\",\r\n");
    ASSERT_NE(Load(), nullptr);
    for (int step = 0; step < 8; ++step) Step(50);
    ASSERT_EQ(Entry()->stateGet(), krIPickListEntryGui::kShown);
    const std::string listed = Entry()->itemEntityNameGet().c_str();
    const std::string text = Entry()->textGet().c_str();
    const std::string shown = !held ? "PCK-gone.png" : listed == "PCK-vase.png" ? "PCK-jug.png" : "PCK-vase.png";
    krIHogLevel::instanceGet()->levelStateStore();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    krCUserSavedData* user = krCUserSavedData::instanceGet();
    std::string state = user->strGet(krNText::LevDat + "plev").c_str();
    const size_t at = state.find(listed + ",");
    ASSERT_NE(at, std::string::npos) << state;
    user->strSet(krNText::LevDat + "plev", krStr(state.replace(at, listed.size(), shown).c_str()));

    OutputClear();
    ASSERT_NE(Load(), nullptr);
    EXPECT_EQ(OutputCount("ERROR(krIHogLevel::levelStateLoad) saved game: levdat:plev leaves the level unplayable "
                          "(the listed " + text + " shows " + shown +
                          (held ? ", which is no " + text : std::string(", which the level does not hold")) +
                          "); the level is built afresh."),
              1)
        << Output();
    EXPECT_EQ(OutputCount("ASSERT failure"), 0) << Output();
    for (int step = 0; step < 8; ++step) Step(50);
    EXPECT_EQ(Entry()->stateGet(), krIPickListEntryGui::kShown);
    EXPECT_EQ(CountText(), "0 / 2");
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    user->strSet(krNText::LevDat + "plev", krStr());
  }
}

// An entry whose item was found and which has left (done, or idle once the
// list took it) keeps that item's name; stored so and loaded, it shows
// nothing, as it did when stored, and the list counts it once.
TEST_F(Silhouettes, AnEntryThatHadLeftShowsNothingAfterALoad) {
  for (const s32 stored : {s32(krIPickListEntryGui::kDone), s32(krIPickListEntryGui::kIdle)}) {
    SCOPED_TRACE(stored == krIPickListEntryGui::kDone ? "done" : "idle");
    LevelWrite({"PCK-vase", "PCK-jug"}, "\trandomEntityTypes = \"PCK-\"\n", Slots(1), "numHogItems = \"1\",\r\n");
    ASSERT_NE(Load(), nullptr);
    for (int step = 0; step < 8; ++step) Step(50);
    ASSERT_EQ(Entry()->stateGet(), krIPickListEntryGui::kShown);
    Collect(Entry()->entitiesGet().front());
    for (int step = 0; step < 400 && Entry()->stateGet() != stored; ++step) Step(16);
    ASSERT_EQ(Entry()->stateGet(), stored);
    ASSERT_FALSE(Entry()->itemEntityNameGet().empty());
    const int found = List()->itemsFoundGet();

    krIHogLevel::instanceGet()->levelStateStore();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    ASSERT_NE(Load(), nullptr);
    const auto* own = static_cast<krCSpriteComponent*>(Entry()->entityGet()->componentGet(krNIds::krCSpriteComponent));
    EXPECT_EQ(own->brushGet(), nullptr);
    EXPECT_TRUE(Entry()->itemEntityNameGet().empty());
    for (int step = 0; step < 10; ++step) Step(50);
    EXPECT_FALSE(Entry()->isActive());
    EXPECT_EQ(own->brushGet(), nullptr);
    EXPECT_EQ(List()->itemsFoundGet(), 1);
    EXPECT_EQ(found, stored == krIPickListEntryGui::kDone ? 0 : 1);
    EXPECT_EQ(CountText(), "1 / 1");
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    krCUserSavedData::instanceGet()->strSet(krNText::LevDat + "plev", krStr());
  }
}

// After a load every active entry holds again every unfound item of its
// display name, whatever their base names.
TEST_F(PickLists, ALoadRelinksEveryUnfoundItemOfAnEntrysName) {
  RomWrite("strings.txt", "PCK-mug = \"cup\",\r\nfind = \"Find\",\r\n");
  krCLocalisedStrings::destroy();
  krCLocalisedStrings::create();
  LevelWrite({"PCK-cup", "PCK-mug", "PCK-cup-m1", "PCK-plate"},
             "\tgroupEntries = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
             Slots(2, "krCSingleItemPickListEntryGui", ""), "numHogItems = \"2\",\r\n");
  ASSERT_NE(Load(), nullptr);
  for (int step = 0; step < 10; ++step) Step(50);
  ASSERT_EQ(ActiveEntries(), 2);
  krIPickListEntryGui* cups = List()->entryGetByText(krStr("cup"));
  ASSERT_NE(cups, nullptr);
  ASSERT_EQ(cups->entitiesGet().size(), 3u);
  Collect(cups->entitiesGet().front());
  krIHogLevel::instanceGet()->levelStateStore();
  krIHogLevel::instanceGet()->destroy();
  krINode::flaggedNodesDestroy();
  ASSERT_NE(Load(), nullptr);
  cups = List()->entryGetByText(krStr("cup"));
  ASSERT_NE(cups, nullptr);
  EXPECT_EQ(cups->entitiesGet().size(), 2u);
  EXPECT_EQ(dynamic_cast<krCSingleItemPickListEntryGui*>(cups)->remainingGet(), 2);
  for (krCEntity* cup : std::vector<krCEntity*>(cups->entitiesGet())) Collect(cup);
  Step(16);
  Step(16);
  EXPECT_EQ(List()->itemsFoundGet(), 1);
}


// The ghost of an item: on while the item waits to be found.
bool GhostOn(krCEntity* item) {
  const auto* ghost = dynamic_cast<krCGhostSpriteComponent*>(item->componentGet(krNIds::krCGhostSpriteComponent));
  return ghost && ghost->enabledGet();
}

// The places of the cup, "PCK-cup" and its copy "PCK-cup-m2", look alike: the
// listed cup takes the other place along, each ready for a tap and lit by
// the ghost. Either place found finds the item, by the entry's own count;
// the place left is no longer ready from then on, and once the entry is
// done it is listed again, alone.
TEST_F(PickLists, EitherPlaceOfAListedItemFindsItAndThePlaceLeftIsListedAgain) {
  struct Case {
    const char* name;
    std::string slot;
    bool otherPlace;  // found at the place the entry did not list first
  };
  const Case cases[] = {
      {"silhouette, the other place", Slots(1), true},
      {"silhouette, the first place", Slots(1), false},
      {"sentence, the other place", Slots(1, "krCSingleItemPickListEntryGui", ""), true},
      {"drop-off, the other place", Slots(1, "krCDropOffPickListEntryGui", ""), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWrite({"PCK-cup", "PCK-cup-m2"}, "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
               c.slot, "numHogItems = \"2\",\r\n");
    ASSERT_NE(Load(), nullptr);
    for (int step = 0; step < 3; ++step) Step(50);
    krIPickListEntryGui* entry = List()->entriesGet().front();
    ASSERT_TRUE(entry->isActive());
    EXPECT_EQ(entry->textGet(), "cup");
    const std::vector<krCEntity*> cups = entry->entitiesGet();
    ASSERT_EQ(cups.size(), 2u);
    for (krCEntity* cup : cups) {
      EXPECT_TRUE(Ready(cup)) << cup->nameGet();
      EXPECT_TRUE(GhostOn(cup)) << cup->nameGet();
    }
    krCEntity* found = c.otherPlace ? cups[1] : cups[0];
    krCEntity* left = c.otherPlace ? cups[0] : cups[1];
    Trigger(found);
    Step(16);
    EXPECT_TRUE(krICollectableComponent::get(left)->isUnactivated());
    EXPECT_FALSE(GhostOn(left));
    // Not listed again while the entry still shows the item.
    EXPECT_TRUE(List()->candidatesGet(List()->randomTypesGet()).empty());
    for (int step = 0; step < 200 && List()->itemsFoundGet() == 0; ++step) Step(50);
    EXPECT_EQ(CountText(), "1 / 2");
    for (int step = 0; step < 5 && !entry->isActive(); ++step) Step(50);
    ASSERT_TRUE(entry->isActive());
    EXPECT_EQ(entry->entitiesGet(), std::vector<krCEntity*>{left});
    EXPECT_TRUE(Ready(left));
    Collect(left);
    for (int step = 0; step < 200 && !CompleteShown(); ++step) Step(50);
    EXPECT_EQ(CountText(), "2 / 2");
    EXPECT_EQ(OutputCount("ASSERT failure"), 0) << Output();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    OutputClear();
  }
}

// After a load an entry holds again every place of its item still to find,
// each ready for a tap and lit by the ghost, so that hints and taps find
// only what can be taken: the places it took along, and those that a game
// stored before entries took them along left unready. When the item was
// being found at one place, or had been, the place left waits, unready and
// unlisted, until the entry is done, and is then listed again.
TEST_F(PickLists, ALoadGivesAnEntryEveryPlaceOfItsItemReadyForATap) {
  enum Stored { kListed, kListedByAnOlderGame, kBeingFound, kFound };
  struct Case {
    const char* name;
    Stored stored;
  };
  const Case cases[] = {
      {"both places listed", kListed},
      {"the other place left unready by an older game", kListedByAnOlderGame},
      {"stored while one place is being found", kBeingFound},
      {"stored while the entry leaves", kFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    krCUserSavedData::instanceGet()->strSet(krNText::LevDat + "plev", krStr());
    LevelWrite({"PCK-key", "PCK-key-m2"}, "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
               Slots(1), "numHogItems = \"2\",\r\n");
    ASSERT_NE(Load(), nullptr);
    krIPickListEntryGui* entry = List()->entriesGet().front();
    krStr other("PCK-key-m2.png");
    if (c.stored == kListedByAnOlderGame) {
      // The entry made its own place ready, as a listing did then.
      entry->activate({krIHogLevel::instanceGet()->entityFind(krStr("PCK-key.png"))});
      ASSERT_TRUE(krICollectableComponent::get(krIHogLevel::instanceGet()->entityFind(other))->isUnactivated());
    } else {
      for (int step = 0; step < 3; ++step) Step(50);
      ASSERT_EQ(entry->entitiesGet().size(), 2u);
      other = entry->entitiesGet()[1]->nameGet();
    }
    ASSERT_TRUE(entry->textIs(krStr("key")));
    if (c.stored == kBeingFound) {
      Trigger(entry->entitiesGet()[0]);
      Step(16);
    } else if (c.stored == kFound) {
      Collect(entry->entitiesGet()[0]);
      ASSERT_EQ(entry->stateGet(), krIPickListEntryGui::kTransitionOff);
    }
    krIHogLevel::instanceGet()->levelStateStore();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    ASSERT_NE(Load(), nullptr);

    entry = List()->entriesGet().front();
    ASSERT_TRUE(entry->textIs(krStr("key")));
    krCEntity* left = krIHogLevel::instanceGet()->entityFind(other);
    if (c.stored == kBeingFound || c.stored == kFound) {
      EXPECT_EQ(entry->entitiesGet(), std::vector<krCEntity*>{left});
      EXPECT_TRUE(krICollectableComponent::get(left)->isUnactivated());
      EXPECT_FALSE(GhostOn(left));
      EXPECT_TRUE(List()->candidatesGet(List()->randomTypesGet()).empty());
      for (int step = 0; step < 200 && List()->itemsFoundGet() < 1; ++step) Step(50);
      for (int step = 0; step < 5 && !entry->isActive(); ++step) Step(50);
      ASSERT_TRUE(entry->isActive());
      EXPECT_EQ(entry->entitiesGet(), std::vector<krCEntity*>{left});
      EXPECT_TRUE(Ready(left));
      Collect(left);
      for (int step = 0; step < 200 && List()->itemsFoundGet() < 2; ++step) Step(50);
      EXPECT_EQ(CountText(), "2 / 2");
    } else {
      std::vector<std::string> held;
      for (krCEntity* key : entry->entitiesGet()) {
        held.push_back(key->nameGet());
        EXPECT_TRUE(Ready(key)) << key->nameGet();
        EXPECT_TRUE(GhostOn(key)) << key->nameGet();
      }
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, (std::vector<std::string>{"PCK-key-m2.png", "PCK-key.png"}));
      // Two hints point at the two places; a tap at either finds the key.
      Hog(krNIds::HintButtonPressed);
      Hog(krNIds::HintButtonPressed);
      std::vector<std::string> hinted;
      for (krCEntity* item : List()->hintedEntitiesGet()) hinted.push_back(item->nameGet());
      std::sort(hinted.begin(), hinted.end());
      EXPECT_EQ(hinted, held);
      Collect(left);
      for (int step = 0; step < 200 && List()->itemsFoundGet() < 1; ++step) Step(50);
      EXPECT_EQ(CountText(), "1 / 2");
    }
    EXPECT_EQ(OutputCount("activated"), 0) << Output();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    OutputClear();
  }
}

}  // namespace

namespace {

// A stored level keeps the list's counts, not whether it was complete; built
// again, the level has the list's requirement unmet until the list says so.
TEST_F(PickLists, AListCompleteWhenItsLevelWasStoredIsCompleteAgainAfterALoad) {
  struct Case {
    const char* name;
    int items, total, found;  // items in the scene, the level's total, items found before the store
    bool complete;
  } cases[] = {
      {"ran out of items to list", 2, 4, 1, true},
      {"every item found", 2, 2, 2, true},
      {"items still to find", 3, 3, 0, false},
      {"all listed, none found", 3, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWrite(Named("PCK-", c.items), "\trequiredForActCompletion = \"true\"\n\trandomEntityTypes = \"PCK-\"\n",
               Slots(2, "krCSingleItemPickListEntryGui", ""), "numHogItems = \"" + std::to_string(c.total) + "\",\r\n");
    ASSERT_NE(Load(), nullptr);
    for (int step = 0; step < 20; ++step) Step(50);
    for (int found = 0; found < c.found; ++found) {
      krCEntity* item = nullptr;
      for (krIPickListEntryGui* entry : List()->entriesGet())
        if (!item && entry->stateGet() == krIPickListEntryGui::kShown) item = entry->entitiesGet().front();
      ASSERT_NE(item, nullptr) << found;
      Collect(item);
      for (int step = 0; step < 20; ++step) Step(50);
    }
    ASSERT_EQ(CompleteShown(), c.complete);
    krIHogLevel::instanceGet()->levelStateStore();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();

    MessageRecorder heard(krCHogMessageDispatcher::instanceGet(), {"CompletionRequirementMet"}, 100);
    heard.messagesRegister();
    ASSERT_NE(Load(), nullptr);
    for (int step = 0; step < 20; ++step) Step(50);
    EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(), "CompletionRequirementMet"), c.complete ? 1 : 0);
    EXPECT_EQ(CompleteShown(), c.complete);
    heard.messagesDeregister();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
    krCUserSavedData::instanceGet()->strSet(krNText::LevDat + "plev", krStr());
  }
}

}  // namespace

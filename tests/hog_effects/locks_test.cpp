// Locks opened by dragged keys, tasks completed by locks, and the
// instant-inventory logic that ends a level once every lock is open.
#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/render/krCBrush.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCInstantInventoryMiniGameLogicComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCTaskComponent.h"

namespace {

using effectstest::EffectsLevel;
using effectstest::Heard;
using leveltest::ScenesAsked;

// Window points of the level's items (the root is at 160, 120).
constexpr int kHammerX = 97, kHammerClearX = 102, kHammerY = 120;
constexpr int kNailX = 90, kNailY = 100;
constexpr int kKeyX = 80, kKeyY = 140;
constexpr int kCrateX = 160, kCrateY = 160;
constexpr int kBoxX = 220, kBoxY = 120;
constexpr int kFloorX = 140, kFloorY = 185;

struct Locks : EffectsLevel {
  krCLockComponent* Lock(const char* name) { return Get<krCLockComponent>(Item(name), krNIds::krCLockComponent); }
  krCDraggableKeyComponent* Key(const char* name) {
    return Get<krCDraggableKeyComponent>(Item(name), krNIds::krCDraggableKeyComponent);
  }
  std::vector<std::string> Notifications() {
    std::vector<std::string> texts;
    krCNotificationsGui* gui = krCNotificationsGui::instanceGet();
    if (gui->showingGet()) texts.push_back(gui->shownTextGet());
    for (const krStr& text : gui->queuedTextsGet()) texts.push_back(text);
    return texts;
  }
};

TEST_F(Locks, ALocksNameGivesItsKeysTaskAndItem) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    const char* task;
    int reports;
  } rows[] = {
      {"PRE-hammer-nail-crate.png", {"hammer", "nail"}, "", 0},
      {"PRE-key-open_box+box.png", {"key"}, "open_box", 0},
      {"PRE-a-b-door-m2.png", {"a", "b"}, "", 0},
      {"PRE-door.png", {}, "", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    OutputClear();
    krCEntity* entity = krCHogEntityFactory::instanceGet()->entityConstruct(krStr(row.name));
    auto* lock = Get<krCLockComponent>(entity, krNIds::krCLockComponent);
    ASSERT_NE(lock, nullptr);
    std::vector<std::string> keys;
    for (const auto& key : lock->keysGet()) keys.push_back(key.name);
    EXPECT_EQ(keys, row.keys);
    EXPECT_EQ(lock->taskNameGet(), row.task);
    EXPECT_EQ(OutputCount("to require keys to unlock."), row.reports);
    EXPECT_NE(entity->componentGet(krNIds::krCGhostSpriteComponent), nullptr);
    // A lock without keys is open, but only a key or a skip would start it.
    if (row.keys.empty()) {
      EXPECT_TRUE(lock->allKeysUsed());
      lock->allKeysUse();
      EXPECT_EQ(lock->stateGet(), 0u);
    }
    delete entity;
  }
}

// The hint follows the missing keys; a drop on the floor brings the key
// back, a drop on the lock takes it; the last key collects the lock.
TEST_F(Locks, KeysDraggedOntoALockOpenItAndTheHintFollowsTheMissingKeys) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  Heard hog(krCHogMessageDispatcher::instanceGet(), {"CollectableEntityCollected"});
  Heard gui(krCGuiMessageDispatcher::instanceGet(), {"tutorialButtonPressed"});
  krCLockComponent* crate = Lock("PRE-hammer-nail-crate.png");
  ASSERT_NE(crate, nullptr);
  crate->activate();
  Tap(kCrateX, kCrateY);
  EXPECT_EQ(Notifications(), std::vector<std::string>{"Hammer and nail"});
  EXPECT_EQ(crate->stateGet(), 1u);

  // The clear half of the hammer lifts nothing.
  Press(kHammerClearX, kHammerY);
  EXPECT_FALSE(Key("INS-hammer.png")->draggingGet());
  Release(kHammerClearX, kHammerY);

  // On the floor: back where it was, the lock still waiting.
  Press(kHammerX, kHammerY);
  EXPECT_TRUE(Key("INS-hammer.png")->draggingGet());
  EXPECT_FALSE(Item("INS-hammer.png")->isVisible());
  EXPECT_NE(Item("INS-hammer.pngDragDrop"), nullptr);
  Release(kFloorX, kFloorY);
  EXPECT_TRUE(Item("INS-hammer.png")->isVisible());
  EXPECT_EQ(Item("INS-hammer.pngDragDrop"), nullptr);
  EXPECT_TRUE(crate->keyIsNeeded(Item("INS-hammer.png")));

  // On the crate: used up, and the tutorial hears of it.
  Drag(kHammerX, kHammerY, kCrateX, kCrateY);
  EXPECT_FALSE(Item("INS-hammer.png")->isVisible());
  EXPECT_FALSE(crate->keyIsNeeded(Item("INS-hammer.png")));
  EXPECT_EQ(gui.lines, std::vector<std::string>{"tutorialButtonPressed INS-hammer.png @0"});
  EXPECT_EQ(crate->stateGet(), 1u);
  EXPECT_EQ(crate->hintKeyGet(), "HINT-nail-crate");
  Tap(kCrateX, kCrateY);
  EXPECT_EQ(Notifications(), (std::vector<std::string>{"Hammer and nail", "Now a nail"}));

  // A key that does not fit this lock comes back from it.
  Drag(kKeyX, kKeyY, kCrateX, kCrateY);
  EXPECT_TRUE(Item("INS-key.png")->isVisible());

  // Waiting for its keys, the lock glows under the ghost; opened, no longer.
  ASSERT_NE(crate->ghostSpriteGet(), nullptr);
  EXPECT_TRUE(crate->ghostSpriteGet()->enabledGet());
  Drag(kNailX, kNailY, kCrateX, kCrateY);
  EXPECT_EQ(crate->stateGet(), 2u);
  EXPECT_FALSE(crate->ghostSpriteGet()->enabledGet());
  Steps(130, 16, &hog);
  EXPECT_EQ(crate->stateGet(), 3u);
  EXPECT_EQ(hog.Count("CollectableEntityCollected PRE-hammer-nail-crate.png"), 1);
  (void)level;
}

// A window that opens by itself over the level (a timer's) while the player
// carries a key onto its lock, or holds a press on an item, takes the
// pointer from them: let go over the lock, the key comes back and the lock
// still needs it; let go over the item, it is not found.
TEST_F(Locks, AWindowOpenedOverACarriedKeyOrAPressedItemTakesThePointer) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCLockComponent* crate = Lock("PRE-hammer-nail-crate.png");
  ASSERT_NE(crate, nullptr);
  crate->activate();
  RomWrite("gui/t/window.txt", "krCSpriteComponent { name = window }\n");
  auto windowOpen = [&] {
    return krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/window.txt"), 0), appDisplay, true);
  };

  Press(kHammerX, kHammerY);
  platformhost::RunApp([] {
    platformhost::PointerMove(kCrateX, kCrateY);
    Frame();
  });
  ASSERT_TRUE(Key("INS-hammer.png")->draggingGet());
  krCEntity* window = windowOpen();
  ASSERT_NE(window, nullptr);
  Release(kCrateX, kCrateY);
  Step(16);
  EXPECT_FALSE(Key("INS-hammer.png")->draggingGet());
  EXPECT_TRUE(Item("INS-hammer.png")->isVisible());
  EXPECT_EQ(Item("INS-hammer.pngDragDrop"), nullptr);
  EXPECT_TRUE(crate->keyIsNeeded(Item("INS-hammer.png")));
  window->destroy();
  Step(16);

  // The clock, a pick-list item found by a tap.
  constexpr int kClockX = kCentreX - 40, kClockY = kCentreY + 30;
  krICollectableComponent* clock = krICollectableComponent::get(Item("PCK-clock.png"));
  ASSERT_NE(clock, nullptr);
  if (clock->isUnactivated()) clock->activate();
  Press(kClockX, kClockY);
  ASSERT_NE(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
  window = windowOpen();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
  Release(kClockX, kClockY);
  EXPECT_FALSE(clock->isCollectionTriggered());
  // Once the window has gone, a tap finds it.
  window->destroy();
  Step(16);
  Tap(kClockX, kClockY);
  EXPECT_TRUE(clock->isCollectionTriggered());
}

// The drag shows the key's icon when it has one, else its own picture; an
// icon's hit image decides the overlap; a key another lock of the scene
// still needs comes back after it was used.
TEST_F(Locks, IconsHitImagesAndKeysStillNeededElsewhere) {
  Png("inventoryicons/nailc.png", MakeSolid(12, 12, {160, 160, 170, 255}));
  Picture clear = MakeSolid(12, 12, {0, 0, 0, 0});
  Png("inventoryicons/nailc_hit.png", clear);
  // A shelf that needs a hammer too, over the crate.
  LevelWrite("PRE-hammer-shelf.png,0,40\r\n");
  Png("scenes/tfx/pre-hammer-shelf.png", MakeSolid(16, 16, {90, 90, 90, 255}));
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Key("INS-nail.png")->inventoryIconGet()->widthGet(), 12);
  EXPECT_EQ(Key("INS-key.png")->inventoryIconGet()->widthGet(), 8);

  // The nail's hit image is clear: it overlaps nothing and comes back.
  Drag(kNailX, kNailY, kCrateX, kCrateY);
  EXPECT_TRUE(Item("INS-nail.png")->isVisible());
  EXPECT_TRUE(Lock("PRE-hammer-nail-crate.png")->keyIsNeeded(Item("INS-nail.png")));

  // One drop serves both locks under it; once neither needs it, it is gone.
  Drag(kHammerX, kHammerY, kCrateX, kCrateY);
  EXPECT_FALSE(Lock("PRE-hammer-nail-crate.png")->keyIsNeeded(Item("INS-hammer.png")));
  EXPECT_FALSE(Lock("PRE-hammer-shelf.png")->keyIsNeeded(Item("INS-hammer.png")));
  EXPECT_FALSE(Item("INS-hammer.png")->isVisible());
  level->reset();
  // The shelf is moved away: the drop opens the crate's hammer only, and
  // the key comes back for the shelf.
  Item("PRE-hammer-shelf.png")->posXYSet(-40, -60);
  Step(1);
  Drag(kHammerX, kHammerY, kCrateX, kCrateY);
  EXPECT_FALSE(Lock("PRE-hammer-nail-crate.png")->keyIsNeeded(Item("INS-hammer.png")));
  EXPECT_TRUE(Lock("PRE-hammer-shelf.png")->keyIsNeeded(Item("INS-hammer.png")));
  EXPECT_TRUE(Item("INS-hammer.png")->isVisible());
  // A second finger lifts nothing.
  krPointerMessageData second;
  second.pos = krPoint(kHammerX - kCentreX, kHammerY - kCentreY);
  second.index = 1;
  second.down = true;
  EXPECT_FALSE(Key("INS-hammer.png")->messageProcess(krNIds::pointerDown, &second));
}

TEST_F(Locks, ALockNamingATaskCompletesItAndAResetNeedsEveryKeyAgain) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  Heard hog(krCHogMessageDispatcher::instanceGet(), {"CollectableEntityCollected", "TaskComplete"});
  krCLockComponent* box = Lock("PRE-key-open_box+box.png");
  auto* task = Get<krCTaskComponent>(Item("TSK-open_box.png"), krNIds::krCTaskComponent);
  ASSERT_NE(task, nullptr);
  box->activate();
  task->activate();
  // A task of another name leaves it be.
  krStr other("open_door");
  krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::TaskComplete, &other);
  EXPECT_EQ(task->stateGet(), 1u);
  hog.lines.clear();

  Drag(kKeyX, kKeyY, kBoxX, kBoxY);
  EXPECT_FALSE(Item("INS-key.png")->isVisible());
  // The lock's effects, then the task's.
  Steps(280, 16, &hog);
  EXPECT_EQ(box->stateGet(), 3u);
  EXPECT_EQ(task->stateGet(), 3u);
  EXPECT_EQ(hog.Count("TaskComplete open_box"), 1);
  EXPECT_EQ(hog.Count("CollectableEntityCollected TSK-open_box.png"), 1);
  EXPECT_EQ(hog.Count("CollectableEntityCollected PRE-key-open_box+box.png"), 0);

  // A replay: every key is needed and shown again.
  Drag(kHammerX, kHammerY, kCrateX, kCrateY);
  level->reset();
  for (const char* key : {"INS-hammer.png", "INS-nail.png", "INS-key.png"}) {
    EXPECT_TRUE(Item(key)->isVisible()) << key;
    EXPECT_FALSE(Key(key)->draggingGet()) << key;
  }
  for (const auto& entry : Lock("PRE-hammer-nail-crate.png")->keysGet()) EXPECT_FALSE(entry.used) << entry.name;
  EXPECT_TRUE(box->keyIsNeeded(Item("INS-key.png")));
}

TEST_F(Locks, SavedDragsAndRunningLocksComeBackOnLoad) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  // The hammer is held, the crate has both keys and is collecting.
  Press(kHammerX, kHammerY);
  ASSERT_TRUE(Key("INS-hammer.png")->draggingGet());
  krCLockComponent* crate = Lock("PRE-hammer-nail-crate.png");
  crate->activate();
  crate->allKeysUse();
  ASSERT_EQ(crate->stateGet(), 2u);
  level->levelStateStore();
  Release(kFloorX, kFloorY);  // let go of the pointer before the level goes
  level->destroy();
  Step(1);
  ASSERT_EQ(krIHogLevel::instanceGet(), nullptr);

  Heard hog(krCHogMessageDispatcher::instanceGet(), {"CollectableEntityCollected"});
  level = Load();
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(Item("INS-hammer.png")->isVisible());
  EXPECT_FALSE(Key("INS-hammer.png")->draggingGet());
  // The flag alone decides: a key stored mid-drag shows, another stays as it is.
  for (bool midDrag : {false, true}) {
    Item("INS-hammer.png")->visibleSet(false);
    krStr saved;
    krINode::boolSave(saved, midDrag);
    Key("INS-hammer.png")->stateLoad(saved);
    EXPECT_EQ(Item("INS-hammer.png")->isVisible(), midDrag);
    EXPECT_FALSE(Key("INS-hammer.png")->draggingGet());
  }
  crate = Lock("PRE-hammer-nail-crate.png");
  EXPECT_TRUE(crate->allKeysUsed());
  EXPECT_EQ(crate->stateGet(), 2u);
  Steps(140, 16, &hog);
  EXPECT_EQ(crate->stateGet(), 3u);
  EXPECT_EQ(hog.Count("CollectableEntityCollected PRE-hammer-nail-crate.png"), 1);

  // Stored opened, the lock comes back opened, its ghost off as a found
  // item's is.
  level->levelStateStore();
  level->destroy();
  Step(1);
  level = Load();
  ASSERT_NE(level, nullptr);
  crate = Lock("PRE-hammer-nail-crate.png");
  EXPECT_EQ(crate->stateGet(), 3u);
  EXPECT_FALSE(crate->ghostSpriteGet()->enabledGet());
}

struct InstantInventory : Locks {
  krCInstantInventoryMiniGameLogicComponent* Logic(krCHogLevel* level) {
    return Get<krCInstantInventoryMiniGameLogicComponent>(level, krNIds::krCInstantInventoryMiniGameLogicComponent);
  }
};

TEST_F(InstantInventory, OnlyOpenedLocksCountAndTheLastOneCompletesTheLevel) {
  LevelWrite("", "ins_tfx");
  krCHogLevel* level = Load("ins_tfx");
  ASSERT_NE(level, nullptr);
  krCInstantInventoryMiniGameLogicComponent* logic = Logic(level);
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->lockEntitiesGet().size(), 2u);
  EXPECT_EQ(logic->keyEntitiesGet().size(), 3u);
  Heard hog(krCHogMessageDispatcher::instanceGet(), {"CompletionRequirementMet", "LevelComplete"});
  for (const char* lock : {"PRE-hammer-nail-crate.png", "PRE-key-open_box+box.png"}) Lock(lock)->activate();
  Get<krCTaskComponent>(Item("TSK-open_box.png"), krNIds::krCTaskComponent)->activate();

  // The hot spot and a bonus item change nothing.
  for (const char* item : {"HOT-door.png", "BNS-cup.png"}) {
    krICollectableComponent* found = krICollectableComponent::get(Item(item));
    if (found->isUnactivated()) found->activate();
    found->collectionProcessTrigger();
  }
  Steps(140, 16, &hog);
  EXPECT_EQ(logic->collectedCountGet(), 0);

  Drag(kHammerX, kHammerY, kCrateX, kCrateY);
  Drag(kNailX, kNailY, kCrateX, kCrateY);
  Steps(140, 16, &hog);
  EXPECT_EQ(logic->collectedCountGet(), 1);
  EXPECT_TRUE(hog.lines.empty());
  // A replay starts the count again, and asks nothing of the checker.
  level->reset();
  EXPECT_EQ(logic->collectedCountGet(), 0);
  for (const char* lock : {"PRE-hammer-nail-crate.png", "PRE-key-open_box+box.png"}) Lock(lock)->activate();
  Get<krCTaskComponent>(Item("TSK-open_box.png"), krNIds::krCTaskComponent)->activate();

  Drag(kHammerX, kHammerY, kCrateX, kCrateY);
  Drag(kNailX, kNailY, kCrateX, kCrateY);
  Drag(kKeyX, kKeyY, kBoxX, kBoxY);
  // The box's effect, then the congratulations (a second of sparkles, three
  // of the well-done picture) before "LevelComplete".
  Steps(600, 16, &hog);
  ASSERT_EQ(hog.Count("CompletionRequirementMet HogLevel"), 1) << testing::PrintToString(hog.lines);
  EXPECT_EQ(hog.Count("LevelComplete"), 1);
  EXPECT_EQ(hog.lines[0].rfind("CompletionRequirementMet", 0), 0u);
  // The level has handed over to the next one and gone.
  EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"tnext"});
}

TEST_F(InstantInventory, TheSkipOpensEveryLockAndHidesEveryKey) {
  LevelWrite("", "ins_tfx");
  krCHogLevel* level = Load("ins_tfx");
  ASSERT_NE(level, nullptr);
  Heard hog(krCHogMessageDispatcher::instanceGet(), {"CompletionRequirementMet", "LevelComplete"});
  level->minigameSkip();
  EXPECT_TRUE(level->minigameSkippedGet());
  for (const char* key : {"INS-hammer.png", "INS-nail.png", "INS-key.png"}) EXPECT_FALSE(Item(key)->isVisible()) << key;
  for (const char* lock : {"PRE-hammer-nail-crate.png", "PRE-key-open_box+box.png"})
    EXPECT_TRUE(Lock(lock)->allKeysUsed()) << lock;
  // "LevelComplete" follows the congratulations' sparkles and well-done picture.
  Steps(600, 16, &hog);
  EXPECT_EQ(hog.Count("CompletionRequirementMet HogLevel"), 1) << testing::PrintToString(hog.lines);
  EXPECT_EQ(hog.Count("LevelComplete"), 1);
}

}  // namespace

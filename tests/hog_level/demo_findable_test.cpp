// Every item of every level the demo game leads to can be taken by a player:
// each level of the game folder is built the way the game builds it, HUD and
// all, and each of its items is held against the way it is found. A pick list
// of the HUD must list its kind, or the level finds it by its rule: hot spots
// and locks wait for a tap from the start, each key a lock needs lies in the
// lock's picture, a task belongs to a lock that completes it, a tutorial item
// is the tutorial's; an item in a close-up needs a button that opens it; a
// key no lock of its picture needs opens nothing. Levels that no chain of
// levels from the first scene reaches (the benchmark) are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krCTaskComponent.h"
#include "krhogcore/components/krCTutorialComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/krPickableMarkers.h"
#include "level_fixture.h"
#include "tests/support/level_coords.h"

namespace {

namespace fs = std::filesystem;

// The text of a "key = "value"," line of a settings file (keys in any case).
std::string SettingOf(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string lower = key;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, line.find_last_not_of(" \t", equals - 1) + 1);
    name = name.substr(name.find_first_not_of(" \t") == std::string::npos ? 0 : name.find_first_not_of(" \t"));
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    if (name != lower) continue;
    const size_t open = line.find('"', equals), close = line.find('"', open + 1);
    if (open != std::string::npos && close != std::string::npos) return line.substr(open + 1, close - open - 1);
  }
  return "";
}

// The levels a player reaches: the first scene, each level's next one (the
// map and the level after "map->"), and the map's navigation buttons.
std::set<std::string> LevelsReached(const fs::path& game) {
  std::set<std::string> reached;
  std::vector<std::string> pending{SettingOf(game / "appsettings.txt", "firstScene")};
  while (!pending.empty()) {
    std::string level = pending.back();
    pending.pop_back();
    const size_t arrow = level.find("map->");
    if (arrow != std::string::npos) {
      pending.push_back("map");
      level = level.substr(arrow + 5);
    }
    if (level.empty() || !reached.insert(level).second) continue;
    const fs::path folder = game / "scenes" / level;
    pending.push_back(SettingOf(folder / (level + ".txt"), "ACT1NextLev"));
    for (const vkt_test::CoordsLine& line : vkt_test::CoordsRead(folder / "coords.txt")) {
      if (line.name.rfind("NAV-", 0) != 0) continue;
      std::string target = line.name.substr(4, line.name.find('.') - 4);
      const size_t copy = target.find("-m");
      if (copy != std::string::npos) target = target.substr(0, copy);
      pending.push_back(target);
    }
  }
  return reached;
}

template <typename Component>
Component* ComponentOf(const krCEntity* entity) {
  for (krIComponent* component : entity->componentsGet())
    if (auto* found = dynamic_cast<Component*>(component)) return found;
  return nullptr;
}

void EntitiesCollect(krINode* node, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet()) EntitiesCollect(child, found);
  if (auto* entity = dynamic_cast<krCEntity*>(node)) found.push_back(entity);
}

// The index of the sub-scene an item lies in, or -1.
int SubSceneOf(const krCEntity* entity) {
  auto* parent = dynamic_cast<krCEntity*>(entity->parentGet());
  const krCSubSceneComponent* subScene = parent ? ComponentOf<krCSubSceneComponent>(parent) : nullptr;
  return subScene ? subScene->indexGet() : -1;
}

std::string ItemNameOf(krCEntity* entity) {
  krCNameComponent* names = krCNameComponent::get(entity);
  return names ? std::string(names->itemNameGet()) : std::string();
}

bool HoldsAny(const krCEntity* entity, const std::vector<const std::type_info*>& types) {
  for (krIComponent* component : entity->componentsGet())
    for (const std::type_info* type : types)
      if (typeid(*component) == *type) return true;
  return false;
}

struct DemoFindable : leveltest::GameLevelWorld {
  const fs::path game = GAME_DATA_DIR;
  // Room for the levels' texture pages, one level after the other.
  std::string Config() override { return "MemSize = 33554432\n"; }
  void SetUp() override {
    GameLevelWorld::SetUp();
    GameFolderCopy(game);
    OutputClear();
  }

  int itemsHeld = 0;  // the items held against their ways, over all levels

  // The ways an item of the level cannot be taken.
  std::vector<std::string> Unfindable(const std::string& levelName) {
    std::vector<std::string> faults;
    krIHogLevel* level = krIHogLevel::create(levelName.c_str());
    if (!level) return {"the level is not built"};
    krINode::newNodesParent();
    for (int frame = 0; frame < 5; ++frame) level->update(16);
    std::vector<krCEntity*> entities;
    EntitiesCollect(level, entities);

    std::vector<krCPickListGui*> lists;
    std::set<int> openable{0};
    std::vector<krCEntity*> locks, keys;
    for (krCEntity* entity : entities) {
      if (auto* list = ComponentOf<krCPickListGui>(entity)) lists.push_back(list);
      if (auto* button = ComponentOf<krCSubSceneNavigateComponent>(entity)) openable.insert(button->targetIndexGet());
      if (ComponentOf<krCLockComponent>(entity)) locks.push_back(entity);
      if (ComponentOf<krCDraggableKeyComponent>(entity)) keys.push_back(entity);
    }
    // A list lists every item of its first kinds only while they fit in
    // its total.
    for (krCPickListGui* list : lists) {
      int first = 0;
      for (krCEntity* entity : entities) first += HoldsAny(entity, list->priorityTypesGet()) ? 1 : 0;
      if (first > list->itemCountTotalGet())
        faults.push_back(std::string(list->entityGet()->nameGet()) + " lists " + std::to_string(list->itemCountTotalGet()) +
                         " items of " + std::to_string(first) + " it must list first");
    }
    auto listed = [&](const krCEntity* entity) {
      return std::any_of(lists.begin(), lists.end(), [&](const krCPickListGui* list) {
        return HoldsAny(entity, list->priorityTypesGet()) || HoldsAny(entity, list->randomTypesGet());
      });
    };
    auto keyLies = [&](const std::string& name, int subScene) {
      return std::any_of(keys.begin(), keys.end(),
                         [&](krCEntity* key) { return ItemNameOf(key) == name && SubSceneOf(key) == subScene; });
    };

    for (krCEntity* entity : entities) {
      const std::string name(entity->nameGet());
      krICollectableComponent* collectable = krICollectableComponent::get(entity);
      if (auto* key = ComponentOf<krCDraggableKeyComponent>(entity)) {
        (void)key;
        const bool needed = std::any_of(locks.begin(), locks.end(), [&](krCEntity* lock) {
          return SubSceneOf(lock) == SubSceneOf(entity) && ComponentOf<krCLockComponent>(lock)->keyIsNeeded(entity);
        });
        if (!needed) faults.push_back(name + ": no lock of its picture needs it");
      }
      if (!collectable) continue;
      if (ComponentOf<krCTutorialComponent>(entity)) continue;
      ++itemsHeld;
      if (!openable.count(SubSceneOf(entity)))
        faults.push_back(name + ": nothing opens its close-up " + std::to_string(SubSceneOf(entity)));
      if (auto* lock = ComponentOf<krCLockComponent>(entity)) {
        if (lock->isUnactivated()) faults.push_back(name + ": the lock takes no tap nor key");
        for (const krCLockComponent::KeyEntry& needed : lock->keysGet())
          if (!keyLies(needed.name, SubSceneOf(entity)))
            faults.push_back(name + ": its key " + std::string(needed.name) + " is not in its picture");
        continue;
      }
      if (entity->componentGet(krNIds::krCHotComponent)) {
        if (collectable->isUnactivated()) faults.push_back(name + ": the hot spot takes no tap");
        continue;
      }
      if (ComponentOf<krCTaskComponent>(entity)) {
        const bool completed = std::any_of(locks.begin(), locks.end(), [&](krCEntity* lock) {
          return ComponentOf<krCLockComponent>(lock)->taskNameGet() == krStr(ItemNameOf(entity).c_str());
        });
        if (!completed) faults.push_back(name + ": no lock completes the task");
      }
      if (!listed(entity)) faults.push_back(name + ": no pick list lists its kind");
    }
    level->destroy();
    krINode::flaggedNodesDestroy();
    return faults;
  }
};

TEST_F(DemoFindable, EveryItemOfEveryLevelOfTheGameCanBeTaken) {
  const std::set<std::string> reached = LevelsReached(game);
  int built = 0;
  for (const fs::directory_entry& folder : fs::directory_iterator(fs::path(DEMO_DATA_DIR) / "scenes")) {
    const std::string level = folder.path().filename().string();
    if (!reached.count(level)) {
      RecordProperty("unreached_" + level, "left out");
      continue;
    }
    ++built;
    for (const std::string& fault : Unfindable(level)) ADD_FAILURE() << level << ": " << fault;
  }
  // The chain holds every level of the game but the benchmark, and their
  // items were all built.
  EXPECT_EQ(reached.count("benchhog"), 0u);
  EXPECT_GE(built, 12) << built;
  EXPECT_GE(itemsHeld, 30) << itemsHeld;
}

}  // namespace

// The demo game's attic, its hand-written files and what the generator made,
// built the way the game builds it: its pages, its coordinates (every kind of item, a copy, a shared
// picture, an emitter, an animation, a tutorial line) and its stand-in HUD.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"

namespace {

namespace fs = std::filesystem;

struct DemoLevels : leveltest::GameLevelWorld {
  void SetUp() override {
    GameLevelWorld::SetUp();
    // As the game folder is assembled: the hand-written files, then what the
    // generator made.
    for (const char* folder : {"scenes/attic", "common", "particles", "gui/hoggui", "gui/tutorialdialogue", "fonts"}) {
      const fs::path to = fs::path(enginehost::RomFolder()) / folder;
      fs::create_directories(to);
      for (const char* from : {DEMO_DATA_DIR, GAME_DATA_DIR})
        if (fs::exists(fs::path(from) / folder))
          fs::copy(fs::path(from) / folder, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The game's tutorial texts, which a casual player's attic shows.
    std::ifstream texts(fs::path(DEMO_DATA_DIR) / "strings.txt");
    std::ofstream tutorial(fs::path(enginehost::RomFolder()) / "strings.txt", std::ios::app);
    for (std::string line; std::getline(texts, line);)
      if (line.rfind("tutorial-", 0) == 0) tutorial << line << "\n";
    tutorial.close();
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
  }
  static krIComponent* Component(krCEntity* entity, const krCUniqueId& type) {
    return entity ? entity->componentGet(type) : nullptr;
  }
};

TEST_F(DemoLevels, TheAtticLoadsAsTheGameBuildsIt) {
  krCHogLevel* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create("attic"));
  ASSERT_NE(level, nullptr);
  krINode::newNodesParent();
  krCEntity* main = level->entityFind(krStr("SubScene0"));
  krCEntity* closeUp = level->entityFind(krStr("SubScene1"));
  ASSERT_NE(main, nullptr);
  ASSERT_NE(closeUp, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(closeUp->isVisible());
  EXPECT_EQ(level->entityFind(krStr("SubScene2")), nullptr);

  // Every item below its background, at its place relative to it.
  krCEntity* ring = closeUp->entityFind(krStr("PCK-ring.png"));
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->posGet().x, -120);
  for (const char* name : {"HOT-door.png", "PCK-key.png", "PCK-key-m2.png", "HDN-coin.png", "REQ-lamp.png",
                           "BNS-feather.png", "BSL-owl.png", "BNSL-shell.png"}) {
    krCEntity* item = main->entityFind(krStr(name));
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->parentGet(), main) << name;
    auto* sprite = static_cast<krCSpriteComponent*>(Component(item, krNIds::krCSpriteComponent));
    ASSERT_NE(sprite, nullptr) << name;
    EXPECT_GT(sprite->widthGet(), 0) << name;
    EXPECT_NE(Component(item, krNIds::krCTappableCollectableComponent), nullptr) << name;
  }
  // The shared picture, the emitter's file, the animation; no tutorial item.
  auto* star = static_cast<krCSpriteComponent*>(Component(main->entityFind(krStr("PCK-CMN-star.png")), krNIds::krCSpriteComponent));
  ASSERT_NE(star, nullptr);
  EXPECT_GT(star->widthGet(), 0);
  auto* fire = static_cast<krCParticleEmitterComponent*>(
      Component(main->entityFind(krStr("PAR-fire.png")), krNIds::krCParticleEmitterComponent));
  ASSERT_NE(fire, nullptr);
  EXPECT_NE(fire->emitterGet(), nullptr);
  EXPECT_NE(Component(main->entityFind(krStr("ANM-bird.xml")), krNIds::krCAnimatingSpriteComponent), nullptr);
  EXPECT_EQ(level->entityFind(krStr("tutorial-arrow.png")), nullptr);
  EXPECT_NE(level->entityFind(krStr("hogGui")), nullptr);
  EXPECT_EQ(level->nextLevelGet(), "map->jtd_stars");
  // Only the hot door waits to be found until a pick list activates the rest.
  auto* door = static_cast<krCTappableCollectableComponent*>(
      Component(main->entityFind(krStr("HOT-door.png")), krNIds::krCTappableCollectableComponent));
  EXPECT_EQ(door->stateGet(), 1u);
  EXPECT_EQ(OutputCount("does not exist"), 0) << Output();
  EXPECT_EQ(OutputCount("ASSERT failure"), OutputCount("No such component.")) << Output();
}

}  // namespace

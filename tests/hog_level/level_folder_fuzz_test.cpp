// Bounded random damage to the level folders of the demo game (each level's
// coordinates, settings and texture pages), each damaged folder built as the
// game builds a level, played a few frames, drawn, its puzzles skipped and
// built again: no crash, no hang, no number past its type (the sanitizer
// build checks that part), and whatever the level was built from stays inside
// the bounds its items, pictures and puzzles rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/render/krCBrush.h"
#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"
#include "krhogcore/components/minigames/krCRotateMinigameComponent.h"
#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"
#include "tests/framework_sprites/text_mutator.h"

namespace {

namespace fs = std::filesystem;

// A text file of a level folder, as the game folder holds it.
struct Seed {
  std::string level;
  std::string file;  // below rom://
  std::string text;
};

const textfuzz::Mutator kMutator(",=\"\r\n -0123456789",
                                 {"Background.png,", "PCK-key.png,", "HDN-coin.png,", "SUB1.png,", "JIG-piece1.png,",
                                  "ROT-gear1.png,", "SLD-tile0.png,", "FLP-pane1.png,", ",2147483647", ",-2147483648",
                                  "steps = \"", "speed = \"", "stackOriginX = \"", "stackOriginY = \"", "xRange = \"",
                                  "yRange = \"", "rotationStep = \"", "numHogItems = \"", "linked = \"1\",\r\n",
                                  "fullReset = \"1\",\r\n", "\",\r\n"});

class LevelFolderFuzz : public leveltest::LevelWorld {
 protected:
  // Room for the levels' texture pages, one level after the other.
  std::string Config() override { return "MemSize = 33554432\n"; }
  // The game's canvas, which the levels are laid out on.
  std::string CanvasSettings() const override { return "appCanvasW = \"1024\",\r\nappCanvasH = \"768\",\r\n"; }

  void SetUp() override {
    LevelWorld::SetUp();
    GameFolderCopy(GAME_DATA_DIR);
    const fs::path rom(enginehost::RomFolder());
    for (const fs::directory_entry& folder : fs::directory_iterator(rom / "scenes")) {
      const std::string level = folder.path().filename().string();
      for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "coords.txt" || name == level + ".txt" ||
            (name.rfind("texturepage", 0) == 0 && entry.path().extension() == ".txt"))
          seeds.push_back({level, "scenes/" + level + "/" + name, RomRead("scenes/" + level + "/" + name)});
      }
    }
    OutputClear();
  }

  static std::string RomRead(const std::string& name) {
    std::ifstream in(fs::path(enginehost::RomFolder()) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The level built, a few frames played and drawn, its puzzles skipped, and
  // built again from what it stored; the brushes of its pages go with it, as
  // they go when the game builds its next scene.
  void Play(const std::string& name) {
    krIHogLevel* level = krIHogLevel::create(name.c_str());
    ASSERT_NE(level, nullptr);
    krINode::newNodesParent();
    ExpectInsideBounds(*level);
    for (int frame = 0; frame < 3; ++frame) Frame(level, 16);
    level->minigameSkip();
    Frame(level, 1000);
    level->levelStateStore();
    level->destroy();
    krINode::flaggedNodesDestroy();
    level = krIHogLevel::create(name.c_str());
    ASSERT_NE(level, nullptr);
    krINode::newNodesParent();
    Frame(level, 16);
    level->destroy();
    krINode::flaggedNodesDestroy();
    krCBrushManager::instanceGet()->cacheClear();
    // The next round builds the level anew.
    krCHogUserSavedData::instanceGet()->strSet(krNText::LevDat + krStr(name.c_str()), krStr());
  }
  static void Frame(krIHogLevel* level, s32 dtMs) {
    level->update(dtMs);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
    krIRenderer::instanceGet()->batchBegin();
    krIDisplay::instanceGet()->render();
    krIRenderer::instanceGet()->batchEnd();
  }

  // What a built level promises its items, pictures and puzzles.
  static void ExpectInsideBounds(krIHogLevel& level) {
    const s32 w = krIDisplay::instanceGet()->appCanvasWidthGet(), h = krIDisplay::instanceGet()->appCanvasHeightGet();
    for (krINode* node : Nodes(level)) {
      const std::string name(node->nameGet());
      // An item's place, from its background's: two places of the coordinates.
      EXPECT_LE(std::abs(node->posGet().x), 2 * 65536) << name;
      EXPECT_LE(std::abs(node->posGet().y), 2 * 65536) << name;
      auto* entity = dynamic_cast<krCEntity*>(node);
      if (!entity) continue;
      auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
      if (const std::shared_ptr<krCBrush> brush = sprite ? sprite->brushGet() : nullptr) {
        for (s32 texels : {brush->xGet(), brush->yGet(), brush->widthGet(), brush->heightGet()})
          EXPECT_LE(std::abs(texels), 65536) << name;
      }
      krIMinigameComponent* piece = krIMinigameComponent::get(entity);
      if (auto* gear = dynamic_cast<krCRotateMinigameComponent*>(piece)) {
        EXPECT_TRUE(gear->stepsGet() >= 2 && gear->stepsGet() <= 360) << name << " " << gear->stepsGet();
        EXPECT_TRUE(gear->stepGet() >= 0 && gear->stepGet() < gear->stepsGet()) << name;
      } else if (auto* jig = dynamic_cast<krCJigsawMinigameComponent*>(piece)) {
        // Scattered on the stack, whose centre lies on the canvas and which
        // is at most as large.
        EXPECT_LE(std::abs(node->posGet().x), w) << name;
        EXPECT_LE(std::abs(node->posGet().y), h) << name;
        EXPECT_TRUE(jig->stepsGet() >= 0 && jig->stepsGet() <= 360) << name;
      } else if (auto* tile = dynamic_cast<krCSlidasquareMinigameComponent*>(piece)) {
        EXPECT_TRUE(tile->speedGet() >= 1 && tile->speedGet() <= (w > h ? w : h)) << name;
      }
    }
  }
  static std::vector<krINode*> Nodes(krINode& root) {
    std::vector<krINode*> nodes{&root};
    for (size_t at = 0; at < nodes.size(); ++at)
      for (krINode* child : nodes[at]->childrenGet()) nodes.push_back(child);
    return nodes;
  }

  std::vector<Seed> seeds;
};

// The game folder's own levels are built without a number past its bounds.
TEST_F(LevelFolderFuzz, TheSeedsAreWholeLevelFolders) {
  std::set<std::string> levels;
  for (const Seed& seed : seeds) levels.insert(seed.level);
  // Every level of the game, most with a page and all but one with settings.
  ASSERT_GE(levels.size(), 13u);
  EXPECT_GE(seeds.size(), 2 * levels.size());
  for (const std::string& level : levels) {
    SCOPED_TRACE(level);
    OutputClear();
    Play(level);
    EXPECT_EQ(OutputCount("is outside"), 0) << Output();
    EXPECT_EQ(OutputCount("is above"), 0) << Output();
    EXPECT_EQ(OutputCount("is below"), 0) << Output();
  }
}

TEST_F(LevelFolderFuzz, DamagedFoldersAreBuiltInsideTheirBoundsAndPlay) {
  const textfuzz::Settings settings = textfuzz::SettingsGet(textfuzz::kSuiteLevelRounds, 20261218);
  std::mt19937 random(settings.seed);
  for (long round = 0; round < settings.rounds; ++round) {
    const Seed& seed = seeds[random() % seeds.size()];
    std::string text = seed.text;
    for (u32 steps = 1 + random() % 4; steps > 0; --steps) kMutator(text, random);
    textfuzz::KeepInput(settings, seed.file + "\n" + text);
    RomWrite(seed.file, text);
    Play(seed.level);
    RomWrite(seed.file, seed.text);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", " << seed.file << ":\n" << text;
      break;
    }
    OutputClear();  // the reports of damaged files pile up
  }
}

}  // namespace

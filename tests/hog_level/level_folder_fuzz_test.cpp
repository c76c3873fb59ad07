// Bounded random damage to the level folders of the demo game (each level's
// coordinates, a line of them moved whole into another picture or before the
// background among their damage, settings, texture pages and animation XML,
// and the particle files its items and effects read), each damaged folder
// built as the game builds a level (or refused, told, when too few of its
// items are left for its list or something it waits for is out of the
// player's reach), played a few frames, drawn, every item its pick lists list
// tapped (a task: the keys its lock needs dragged onto it), the way to each
// made by a player's taps, its puzzles skipped and built again: no crash, no
// hang, no number past its type (the sanitizer build checks that part),
// whatever the level was built from stays inside the bounds its items,
// pictures and puzzles rely on, what the level's end waits for is in reach,
// and every listed item is taken by a tap on its picture and every listed
// task by its keys, so that the level can end. Each round plays from a seed
// of its own, and every failing round is told with its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGestureHandlingComponent.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrush.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"
#include "krappcore/gui/krCDragDropComponent.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCSubSceneExitComponent.h"
#include "krhogcore/components/krCTaskComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/minigames/krCJigsawMinigameComponent.h"
#include "krhogcore/components/minigames/krCRotateMinigameComponent.h"
#include "krhogcore/components/minigames/krCSlidasquareMinigameComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"
#include "tests/framework_sprites/text_mutator.h"
#include "tests/support/listed_tap.h"

namespace {

namespace fs = std::filesystem;

// A text file of a level folder, as the game folder holds it, and the damage
// its format takes.
struct Seed {
  std::string level;
  std::string file;  // below rom://
  std::string text;
  const textfuzz::Mutator* mutator;
  bool coords = false;  // a level's coordinates: whole lines move too
};

// A whole line of a level's coordinates moved, as a level maker's cut and
// paste moves it: into another picture's block (anywhere after its
// background's line, up to the next one) or before the first background.
void LineMove(std::string& text, std::mt19937& random) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  if (lines.size() < 2) return;
  const size_t from = random() % lines.size();
  std::string line = lines[from];
  if (line.back() != '\n') line += '\n';
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from));
  // The blocks: each background's line and the lines up to the next one;
  // the line's own block is left for another where there is one.
  std::vector<size_t> blocks;
  size_t own = lines.size();
  for (size_t at = 0; at < lines.size(); ++at)
    if (lines[at].rfind("Background", 0) == 0) {
      if (at < from) own = at;
      blocks.push_back(at);
    }
  if (blocks.size() > 1) blocks.erase(std::remove(blocks.begin(), blocks.end(), own), blocks.end());
  size_t to = 0;
  if (!blocks.empty() && random() % 3 != 0) {
    const size_t block = blocks[random() % blocks.size()];
    size_t end = block + 1;
    while (end < lines.size() && lines[end].rfind("Background", 0) != 0) ++end;
    to = block + 1 + random() % (end - block);
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(to), line);
  text.clear();
  for (const std::string& kept : lines) text += kept;
}

const textfuzz::Mutator kLevelNumbers(",=\"\r\n -0123456789",
                                 {"Background.png,", "PCK-key.png,", "HDN-coin.png,", "SUB1.png,", "JIG-piece1.png,",
                                  "ROT-gear1.png,", "SLD-tile0.png,", "FLP-pane1.png,", ",2147483647", ",-2147483648",
                                  "steps = \"", "speed = \"", "stackOriginX = \"", "stackOriginY = \"", "xRange = \"",
                                  "yRange = \"", "rotationStep = \"", "numHogItems = \"", "linked = \"1\",\r\n",
                                  "fullReset = \"1\",\r\n", "\",\r\n"});

class LevelFolderFuzz : public leveltest::GameLevelWorld {
 protected:
  // Room for the levels' texture pages, one level after the other.
  std::string Config() override { return "MemSize = 33554432\n"; }

  void SetUp() override {
    GameLevelWorld::SetUp();
    GameFolderCopy(GAME_DATA_DIR);
    const fs::path rom(enginehost::RomFolder());
    std::vector<std::string> levels;
    for (const fs::directory_entry& folder : fs::directory_iterator(rom / "scenes")) {
      const std::string level = folder.path().filename().string();
      levels.push_back(level);
      for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string(), file = "scenes/" + level + "/" + name;
        if (name == "coords.txt" || name == level + ".txt" ||
            (name.rfind("texturepage", 0) == 0 && entry.path().extension() == ".txt"))
          seeds.push_back({level, file, RomRead(file), &kLevelNumbers, name == "coords.txt"});
        else if (entry.path().extension() == ".xml")
          seeds.push_back({level, file, RomRead(file), &textfuzz::AnimationXml()});
      }
    }
    // A particle file is played with the levels that read it: an item's own
    // ("particles/<item>.txt", "par-<item>[-post].txt") with the levels
    // holding the item, the puzzles' effects with a puzzle, the effects of
    // every room level with the attic.
    for (const fs::directory_entry& entry : fs::directory_iterator(rom / "particles")) {
      if (entry.path().extension() != ".txt") continue;
      const std::string name = entry.path().stem().string(), file = "particles/" + entry.path().filename().string();
      std::string item = name.rfind("par-", 0) == 0 ? name.substr(4) : name;
      if (item.size() > 5 && item.compare(item.size() - 5, 5, "-post") == 0) item.resize(item.size() - 5);
      std::vector<std::string> readers;
      for (const std::string& level : levels)
        if (Lower(RomRead("scenes/" + level + "/coords.txt")).find("-" + item + ".png") != std::string::npos)
          readers.push_back(level);
      if (readers.empty()) readers.push_back(name.rfind("pminigame", 0) == 0 ? "jig_harbour" : "attic");
      for (const std::string& level : readers)
        seeds.push_back({level, file, RomRead(file), &textfuzz::ParticleCommands()});
    }
    OutputClear();
  }

  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  static std::string RomRead(const std::string& name) {
    std::ifstream in(fs::path(enginehost::RomFolder()) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What a round made of the level: refused, or built and played, with the
  // names of what its listed taps took.
  struct Played {
    bool built = false;
    std::set<std::string> taken;
  };

  // The level built, a few frames played and drawn, its puzzles skipped, and
  // built again from what it stored; the brushes of its pages go with it, as
  // they go when the game builds its next scene.
  Played Play(const std::string& name) {
    Played played;
    krIHogLevel* level = krIHogLevel::create(name.c_str());
    if (!level) {
      // Items left out (a page whose picture is not named right) can leave
      // too few for the list, or a piece, a key or a close-up's button
      // without a picture leave something out of reach: that level is
      // refused, and told.
      EXPECT_EQ(OutputCount("; the level cannot be played, going to the main menu."), 1) << Output();
      return played;
    }
    played.built = true;
    krINode::newNodesParent();
    ExpectInsideBounds(*level);
    for (int frame = 0; frame < 3; ++frame) Frame(level, 16);
    played.taken = ListedItemsTap(level);
    level->minigameSkip();
    Frame(level, 1000);
    level->levelStateStore();
    level->destroy();
    krINode::flaggedNodesDestroy();
    level = krIHogLevel::create(name.c_str());
    EXPECT_NE(level, nullptr) << "what " << name << " stored does not build it again\n" << Output();
    if (level) {
      krINode::newNodesParent();
      Frame(level, 16);
      level->destroy();
      krINode::flaggedNodesDestroy();
    }
    krCBrushManager::instanceGet()->cacheClear();
    // The next round builds the level anew.
    krCHogUserSavedData::instanceGet()->strSet(krNText::LevDat + krStr(name.c_str()), krStr());
    return played;
  }
  // Straight to the thing and to the key: the level's opening conversation,
  // built over it, would take the pointer through the input.
  static krPointerMessageData PointerAt(const krPoint& at, bool down) {
    krPointerMessageData pointer;
    pointer.pos = at;
    pointer.index = 0;
    pointer.down = down;
    return pointer;
  }
  // A press and its release on the thing (an item, a close-up's button, a
  // close-up tapped beside its picture, the HUD's exit button), each handed
  // to its listeners of the pointer, the newest first, until one takes it,
  // as the input hands it on.
  static void ThingTap(krCEntity* thing, const krPoint& at) {
    for (const bool down : {true, false}) {
      krPointerMessageData pointer = PointerAt(at, down);
      const std::vector<krIComponent*>& components = thing->componentsGet();
      for (auto component = components.rbegin(); component != components.rend(); ++component) {
        const bool takesPointer = dynamic_cast<krCTappableCollectableComponent*>(*component) ||
                                  dynamic_cast<krIGestureHandlingComponent*>(*component) ||
                                  dynamic_cast<krCSubSceneExitComponent*>(*component) ||
                                  dynamic_cast<krCSubSceneComponent*>(*component);
        auto* listener = dynamic_cast<krIMessageListener*>(*component);
        if (takesPointer && listener && listener->messageProcess(down ? krNIds::pointerDown : krNIds::pointerUp, &pointer))
          break;
      }
    }
  }
  // Pressed on the key, which lifts its icon, and the icon let go on the lock.
  static void KeyDrag(krCEntity* key, const krPoint& from, const krPoint& to) {
    auto* draggable = static_cast<krCDraggableKeyComponent*>(key->componentGet(krNIds::krCDraggableKeyComponent));
    krPointerMessageData pointer = PointerAt(from, true);
    if (!draggable || !draggable->messageProcess(krNIds::pointerDown, &pointer)) return;
    krINode* parent = key->parentGet();
    auto* icon = parent ? dynamic_cast<krCEntity*>(parent->descendantFind(key->nameGet() + "DragDrop")) : nullptr;
    auto* drag = icon ? static_cast<krCDragDropComponent*>(icon->componentGet(krNIds::krCDragDropComponent)) : nullptr;
    if (!drag) return;
    drag->onDragMove(to);
    drag->onDragEnd(to);
  }

  // Rounds of the pick lists' filling and a tap on each item they list (a
  // task: its keys dragged onto its lock), as long as they list one, the way
  // to each made by a player's taps: what the level's end waits for is in
  // reach, each tap at a point of an item's picture takes it, each task is
  // done by its keys. Says what was taken.
  static std::set<std::string> ListedItemsTap(krIHogLevel* level) {
    std::set<std::string> taken;
    for (int round = 0; round < 16; ++round) {
      for (int step = 0; step < 8; ++step) Update(level, 100);  // the lists fill an entry an update, 100 ms apart
      const std::vector<listedtap::Listed> tapped = listedtap::ListedTap(*level, nullptr, SIZE_MAX, ThingTap, KeyDrag);
      if (tapped.empty() && !Arriving(*level)) return taken;
      std::vector<const listedtap::Listed*> tasks;
      for (const listedtap::Listed& listed : tapped) {
        const char* name = listed.item->nameGet().c_str();
        // A level is built only when a player can reach all its end waits
        // for; what a bonus list shows may lie out of reach.
        if (listed.awaited) {
          EXPECT_TRUE(listed.at) << name << " is listed and out of a player's reach";
        }
        if (!listed.at) continue;
        krICollectableComponent* collectable = krICollectableComponent::get(listed.item);
        if (dynamic_cast<krCTaskComponent*>(collectable)) {
          tasks.push_back(&listed);
          continue;
        }
        // Taken by a tap: a lock its own way.
        auto* tappable = dynamic_cast<krCTappableCollectableComponent*>(collectable);
        if (!tappable || dynamic_cast<krCLockComponent*>(tappable)) continue;
        EXPECT_TRUE(tappable->isCollectionTriggered()) << name << " is listed and a tap on its picture does not take it";
        if (tappable->isCollectionTriggered()) taken.insert(name);
      }
      for (int step = 0; step < 3; ++step) Update(level, 1000);  // the collection effects run out
      // A task is taken once its lock's own effects have run.
      for (const listedtap::Listed* task : tasks) {
        const bool done = krICollectableComponent::get(task->item)->isCollectionTriggered();
        EXPECT_TRUE(done) << task->item->nameGet().c_str()
                          << " is listed and its keys dragged onto its lock do not take it";
        if (done) taken.insert(task->item->nameGet().c_str());
      }
    }
    return taken;
  }
  // An entry of a list still arriving: its item is listed once it shows.
  static bool Arriving(krIHogLevel& level) {
    for (krINode* node : Nodes(level)) {
      auto* entity = dynamic_cast<krCEntity*>(node);
      auto* list = entity ? dynamic_cast<krCPickListGui*>(entity->componentGet(krNIds::krCPickListGui)) : nullptr;
      if (!list) continue;
      for (krIPickListEntryGui* entry : list->entriesGet())
        if (entry->stateGet() == krIPickListEntryGui::kTransitionOn) return true;
    }
    return false;
  }
  static void Update(krIHogLevel* level, s32 dtMs) {
    level->update(dtMs);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
  }
  static void Frame(krIHogLevel* level, s32 dtMs) {
    level->update(dtMs);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
    krIRenderer::instanceGet()->batchBegin();
    krIDisplay::instanceGet()->render();
    krIRenderer::instanceGet()->batchEnd();
  }

  // What a built level promises its items, pictures and puzzles. The
  // puzzles' promises are those of a scene level, which sets its puzzle
  // pieces up; the map builds whatever its coordinates name, but a piece
  // there is never set up, scattered or played.
  static void ExpectInsideBounds(krIHogLevel& level) {
    const bool puzzlesSetUp = dynamic_cast<krCHogLevel*>(&level) != nullptr;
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
      krIMinigameComponent* piece = puzzlesSetUp ? krIMinigameComponent::get(entity) : nullptr;
      if (auto* gear = dynamic_cast<krCRotateMinigameComponent*>(piece)) {
        EXPECT_TRUE(gear->stepsGet() >= 2 && gear->stepsGet() <= 360) << name << " " << gear->stepsGet();
        EXPECT_TRUE(gear->stepGet() >= 0 && gear->stepGet() < gear->stepsGet()) << name;
      } else if (auto* jig = dynamic_cast<krCJigsawMinigameComponent*>(piece)) {
        // Scattered on the canvas, where a player can take it, however far
        // the stack reaches past it.
        EXPECT_LE(std::abs(node->posGet().x), w / 2) << name;
        EXPECT_LE(std::abs(node->posGet().y), h / 2) << name;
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
  // The attic's animations and every particle file the game folder holds.
  size_t animations = 0, particles = 0;
  for (const Seed& seed : seeds) {
    animations += seed.mutator == &textfuzz::AnimationXml() ? 1 : 0;
    particles += seed.mutator == &textfuzz::ParticleCommands() ? 1 : 0;
  }
  EXPECT_GE(animations, 4u);
  EXPECT_GE(particles, 10u);
  for (const std::string& level : levels) {
    SCOPED_TRACE(level);
    OutputClear();
    Play(level);
    EXPECT_EQ(OutputCount("is outside"), 0) << Output();
    EXPECT_EQ(OutputCount("is above"), 0) << Output();
    EXPECT_EQ(OutputCount("is below"), 0) << Output();
    EXPECT_EQ(OutputCount("lies outside its page"), 0) << Output();
    EXPECT_EQ(OutputCount("the item is left out"), 0) << Output();
  }
}

// A jigsaw's stack whose centre lies at a corner of the canvas and which
// reaches as far past it as its ranges allow: every piece starts on the
// canvas all the same.
TEST_F(LevelFolderFuzz, AStackReachingPastTheCanvasScattersOnIt) {
  int stacks = 0;
  for (const Seed& seed : seeds) {
    if (seed.file != "scenes/" + seed.level + "/" + seed.level + ".txt" ||
        seed.text.find("stackOriginX") == std::string::npos)
      continue;
    ++stacks;
    for (const char* x : {"2147483647", "-2147483648"})
      for (const char* y : {"2147483647", "-2147483648"}) {
        SCOPED_TRACE(seed.level + " at " + x + "," + y);
        std::string text = std::regex_replace(seed.text, std::regex("stackOriginX = \"[^\"]*\""),
                                              std::string("stackOriginX = \"") + x + "\"");
        text = std::regex_replace(text, std::regex("stackOriginY = \"[^\"]*\""), std::string("stackOriginY = \"") + y + "\"");
        text = std::regex_replace(text, std::regex("([xy])Range = \"[^\"]*\""), "$1Range = \"2147483647\"");
        RomWrite(seed.file, text);
        Play(seed.level);
        RomWrite(seed.file, seed.text);
        OutputClear();
      }
  }
  EXPECT_GE(stacks, 1);
}

// A line of the map's coordinates damaged into a slide tile's: the map
// builds it as it builds every line, plays no puzzle with it, and is built
// again from what it stored.
TEST_F(LevelFolderFuzz, AMapLineDamagedIntoAPuzzlePieceBuildsAndPlays) {
  const std::string coords = RomRead("scenes/map/coords.txt");
  ASSERT_NE(coords.find("NAV-library.png,0,60"), std::string::npos) << coords;
  std::string damaged = coords;
  damaged.replace(damaged.find("NAV-library.png,0,60"), 0, "SLD-tile0.png,");
  RomWrite("scenes/map/coords.txt", damaged);
  OutputClear();
  EXPECT_TRUE(Play("map").built) << Output();
  RomWrite("scenes/map/coords.txt", coords);
}

// The library's key, or the box it opens, moved into the shelf's close-up:
// a key is dragged on the picture it lies on and dropped onto a lock of that
// picture alone, so the box's task cannot be done, and the level is refused,
// told once. Both moved, the task is done in the shelf, which its button
// opens.
TEST_F(LevelFolderFuzz, AKeyApartFromItsLockIsRefusedAndOneBesideItOpensIt) {
  const char kKey[] = "INS-key.png,420,-20\n", kBox[] = "PRE-key-open_box+box.png,300,200\n";
  const struct {
    std::vector<const char*> moved;
    const char* refusal;  // null: the level plays
  } cases[] = {
      {{kKey},
       "TSK-open_box.png cannot be reached: its key INS-key.png lies on SubScene1 and the lock on SubScene0: a key is "
       "dragged only onto a lock of its own picture; the level cannot be played"},
      {{kBox},
       "TSK-open_box.png cannot be reached: its key INS-key.png lies on SubScene0 and the lock on SubScene1: a key is "
       "dragged only onto a lock of its own picture; the level cannot be played"},
      {{kKey, kBox}, nullptr},
  };
  const std::string file = "scenes/library/coords.txt", coords = RomRead(file), shelf = "BackgroundShelf.png,0,0\n";
  for (const auto& c : cases) {
    std::string damaged = coords;
    for (const std::string line : c.moved) {
      ASSERT_NE(damaged.find(line), std::string::npos) << damaged;
      damaged.erase(damaged.find(line), line.size());
      damaged.insert(damaged.find(shelf) + shelf.size(), line);
    }
    SCOPED_TRACE(damaged);
    RomWrite(file, damaged);
    OutputClear();
    const Played played = Play("library");
    if (c.refusal) {
      EXPECT_FALSE(played.built);
      EXPECT_EQ(OutputCount(c.refusal), 1) << Output();
    } else {
      EXPECT_TRUE(played.built) << Output();
      EXPECT_EQ(played.taken.count("TSK-open_box.png"), 1u) << Output();
    }
    RomWrite(file, coords);
  }
}

// A dot whose name numbers it at the 32-bit top: the stars build, play and
// build again from what they stored without a number past its bound.
TEST_F(LevelFolderFuzz, ADotNumberedAtThe32BitTopBuildsAgainFromWhatItStored) {
  const std::string coords = RomRead("scenes/jtd_stars/coords.txt");
  ASSERT_NE(coords.find("JTD-7.png,"), std::string::npos) << coords;
  std::string damaged = coords;
  damaged.replace(damaged.find("JTD-7.png,"), 9, "JTD-2147483647.png");
  RomWrite("scenes/jtd_stars/coords.txt", damaged);
  OutputClear();
  Play("jtd_stars");
  EXPECT_EQ(OutputCount("is outside"), 0) << Output();
  RomWrite("scenes/jtd_stars/coords.txt", coords);
}

// A background line whose name is damaged before "Background" makes no
// picture a level can show: it is left out, told, with the lines on it. A
// level that loses its main picture so is refused; one that loses a
// close-up plays without it, or is refused when what it lists is lost; a
// level that builds has a scene on top for its keys' drops to land in.
TEST_F(LevelFolderFuzz, ABackgroundLineDamagedBeforeItsNameIsLeftOutWithItsLines) {
  const struct {
    const char* level;
    const char* line;
    bool mainPicture;
  } cases[] = {
      {"ins_cellar", "Background.png,0,0", true},
      {"attic", "BackgroundCloseup.png,0,0", false},
      {"library", "BackgroundShelf.png,0,0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string file = std::string("scenes/") + c.level + "/coords.txt";
    const std::string coords = RomRead(file);
    ASSERT_NE(coords.find(c.line), std::string::npos) << coords;
    std::string damaged = coords;
    damaged.replace(damaged.find(c.line), 0, "steps = \"");
    RomWrite(file, damaged);
    OutputClear();
    krIHogLevel* level = krIHogLevel::create(c.level);
    EXPECT_EQ(OutputCount("is no background a level can show"), 1) << Output();
    if (c.mainPicture) {
      EXPECT_EQ(level, nullptr) << "a level without its main picture is built";
    }
    if (level) {
      level->destroy();
      krINode::flaggedNodesDestroy();
    }
    OutputClear();
    Play(c.level);
    EXPECT_EQ(OutputCount("Expected to find an active subscene"), 0) << Output();
    RomWrite(file, coords);
  }
}

TEST_F(LevelFolderFuzz, DamagedFoldersAreBuiltInsideTheirBoundsAndPlay) {
  const textfuzz::Settings settings = textfuzz::SettingsGet(textfuzz::kSuiteLevelRounds, 20261218);
  textfuzz::RoundsPlay(settings, [&](long, std::mt19937& random) {
    const Seed& seed = seeds[random() % seeds.size()];
    std::string text = seed.text;
    for (u32 steps = 1 + random() % 4; steps > 0; --steps) {
      if (seed.coords && random() % 3 == 0) LineMove(text, random);
      else (*seed.mutator)(text, random);
    }
    textfuzz::KeepInput(settings, seed.file + "\n" + text);
    SCOPED_TRACE(seed.file + ":\n" + text);
    RomWrite(seed.file, text);
    Play(seed.level);
    RomWrite(seed.file, seed.text);
    OutputClear();  // the reports of damaged files pile up
  });
}

}  // namespace

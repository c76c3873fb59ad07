// A level of the tests' own for the collection effects, locks and keys:
// scenes/tfx with a pick-list item, a bonus item and silhouette, an item with
// a collection animation in the level's folder and one with its particles,
// two locks (one naming a task), the task, three keys and a hot spot; a HUD
// with the currency, the recycle list's mark and the hint button.
#pragma once

#include <string>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krHogMessages.h"
#include "level_fixture.h"

namespace effectstest {

// Hears messages on a dispatcher and keeps their order, time and what they
// said (texts, scores and entity names copied at once).
class Heard : public krIMessageListener {
 public:
  Heard(krIMessageDispatcher* dispatcher, std::vector<std::string> names) : mDispatcher(dispatcher), mNames(std::move(names)) {
    for (const std::string& name : mNames) mDispatcher->listenerRegister(krCUniqueId(krStr(name)), this);
  }
  ~Heard() override { messagesDeregister(); }
  void messagesRegister() override {}
  void messagesDeregister() override {
    if (!mDispatcher) return;
    for (const std::string& name : mNames) mDispatcher->listenerDeregister(krCUniqueId(krStr(name)), this);
    mDispatcher = nullptr;
  }
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    std::string said;
    const krCMessageCatalogueEntry* entry = nullptr;
    for (const std::string& name : mNames)
      if (krCUniqueId(krStr(name)) == type) entry = krNHogMessages::entryFind(krStr(name));
    if (entry && payload && payload != krNHogMessages::emptyPayloadGet()) {
      if (entry->payload == krEMessagePayload::Text) said = *static_cast<const krStr*>(payload);
      if (entry->payload == krEMessagePayload::Score) said = std::to_string(static_cast<const krCScoreMessage*>(payload)->points);
      if (entry->payload == krEMessagePayload::Entity) said = static_cast<const krCEntity*>(payload)->nameGet();
    }
    lines.push_back(std::string(entry ? entry->name : "?") + (said.empty() ? "" : " " + said) + " @" + std::to_string(clock));
    return false;
  }
  int Count(const std::string& start) const {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(start, 0) == 0;
    return n;
  }
  std::vector<std::string> lines;
  s32 clock = 0;

 private:
  krIMessageDispatcher* mDispatcher;
  std::vector<std::string> mNames;
};

struct EffectsLevel : leveltest::LevelWorld {
  // The display root is at the canvas centre, window point (160, 120).
  static constexpr int kCentreX = 160, kCentreY = 120;

  void SetUp() override {
    LevelWorld::SetUp();
    RomWrite("gui/notificationsGui/notificationsGui.txt", "krCNotificationsGui {\n\tname = \"notificationsGui\"\n}\n");
    krCNotificationsGui::create();
    StringsWrite("HINT-hammer-nail-crate = \"Hammer and nail\",\r\nHINT-nail-crate = \"Now a nail\",\r\n"
                 "HINT-key-open_box+box = \"A key\",\r\n");
  }
  void StringsWrite(const std::string& text) {
    RomWrite("strings.txt", text);
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
  }
  void LevelWrite(const std::string& extraCoords = "", const std::string& name = "tfx") {
    const std::string folder = "scenes/" + name + "/";
    Png(folder + "background.png", MakeSolid(200, 160, {40, 40, 40, 255}));
    for (const char* item : {"req-lamp", "bns-cup", "bsl-owl", "pck-clock", "pck-candle", "ins-nail", "ins-key", "hot-door"})
      Png(folder + item + ".png", MakeSolid(8, 8, {200, 200, 30, 255}));
    // The hammer's right half is clear; the locks are opaque.
    PngLeftHalf(folder + "ins-hammer.png", 8, 8, {120, 120, 120, 255});
    Png(folder + "pre-hammer-nail-crate.png", MakeSolid(16, 16, {120, 60, 20, 255}));
    Png(folder + "pre-key-open_box+box.png", MakeSolid(16, 16, {60, 60, 120, 255}));
    Png("common/spark.png", MakeSolid(2, 2, {255, 255, 255, 255}));
    Png("gui/hud.png", MakeSolid(4, 4, {255, 255, 255, 255}));
    // The clock's own collection animation: two frames and it is over.
    Png(folder + "clockanim.png", MakeSolid(16, 8, {255, 0, 0, 255}));
    RomWrite(folder + "clock.xml",
             "<sequence>\n<img name=\"clockanim\"/>\n<framelist>\n"
             "<frame x=\"0\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>\n"
             "<frame x=\"8\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>\n</framelist>\n"
             "<timeline name=\"main\" frametime=\"100\">\n<key frame=\"1\"/>\n<key frame=\"2\"/>\n</timeline>\n</sequence>\n");
    RomWrite("particles/par-candle.txt",
             "imageFileName = common/spark.png;\nmaxParticles = 4;\nparticleLifeMs = 200;\nemitterLifeMs = 100;\nemitSpeed = 40;\n");
    RomWrite(folder + "coords.txt",
             "Background.png,0,0\r\n"
             "REQ-lamp.png,10,10\r\n"
             "BNS-cup.png,-40,-30\r\n"
             "BSL-owl.png,40,-30\r\n"
             "PCK-clock.png,-40,30\r\n"
             "PCK-candle.png,40,30\r\n"
             "HOT-door.png,80,60\r\n"
             "PRE-hammer-nail-crate.png,0,40\r\n"
             "PRE-key-open_box+box.png,60,0\r\n"
             "TSK-open_box.png,0,0\r\n"
             "INS-hammer.png,-60,0\r\n"
             "INS-nail.png,-70,-20\r\n"
             "INS-key.png,-80,20\r\n" +
                 extraCoords);
    RomWrite(folder + name + ".txt", "GUI = \"gui/tfxhud.txt\",\r\nACT1NextLev = \"tnext\",\r\n");
    RomWrite("gui/tfxhud.txt",
             "krCMessageBoxGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n"
             "\tkrCSpriteComponent {\n\t\tname = \"topGuiBackground\"\n\t\tposY = \"-100\"\n\t\timage = \"gui/hud.png\"\n"
             "\t\tkrCSpriteComponent {\n\t\t\tname = \"currency\"\n\t\t\tposX = \"40\"\n\t\t\timage = \"gui/hud.png\"\n\t\t}\n\t}\n"
             "\tkrCSpriteComponent {\n\t\tname = \"recyclePickList\"\n\t\tposY = \"100\"\n\t\timage = \"gui/hud.png\"\n"
             "\t\tkrCSpriteComponent {\n\t\t\tname = \"completeSprite\"\n\t\t\tposX = \"-30\"\n\t\t\timage = \"gui/hud.png\"\n\t\t}\n\t}\n"
             "\tkrCSpriteComponent {\n\t\tname = \"gameGuiHintButton\"\n\t\tposX = \"-120\"\n\t\tposY = \"100\"\n"
             "\t\timage = \"gui/hud.png\"\n\t}\n}\n");
  }
  krCHogLevel* Load(const char* name = "tfx") {
    auto* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create(name));
    krINode::newNodesParent();
    return level;
  }
  krCEntity* Item(const char* name) { return appDisplay->entityFind(krStr(name)); }
  template <typename T>
  static T* Get(krCEntity* entity, const krCUniqueId& type) {
    return entity ? static_cast<T*>(entity->componentGet(type)) : nullptr;
  }
  // One update of the scene by ms, as a frame runs it.
  void Step(s32 ms, Heard* heard = nullptr) {
    if (heard) heard->clock += ms;
    krIDisplay::instanceGet()->update(ms);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
  }
  void Steps(s32 count, s32 ms, Heard* heard = nullptr) {
    for (s32 i = 0; i < count; ++i) Step(ms, heard);
  }
  // The entities below the node whose names end the same way.
  std::vector<krCEntity*> NamedBelow(krINode* node, const std::string& end) {
    std::vector<krCEntity*> found;
    for (krINode* child : node->childrenGet()) {
      const std::string name = child->nameGet();
      if (auto* entity = dynamic_cast<krCEntity*>(child))
        if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
          found.push_back(entity);
      for (krCEntity* deeper : NamedBelow(child, end)) found.push_back(deeper);
    }
    return found;
  }
  // Input reaches the application inside its yields, as in a real run.
  static void Press(int x, int y) {
    platformhost::RunApp([&] {
      platformhost::PointerMove(x, y);
      Frame();
      platformhost::PointerButton(0, true, x, y);
      Frame();
    });
  }
  static void Release(int x, int y) {
    platformhost::RunApp([&] {
      platformhost::PointerMove(x, y);
      Frame();
      Frame();
      platformhost::PointerButton(0, false, x, y);
      Frame();
    });
  }
  static void Drag(int fromX, int fromY, int toX, int toY) {
    Press(fromX, fromY);
    Release(toX, toY);
  }
  static void Tap(int x, int y) {
    platformhost::RunApp([&] { Click(x, y); });
  }
};

}  // namespace effectstest

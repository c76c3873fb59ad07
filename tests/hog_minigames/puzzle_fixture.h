// A puzzle level's world: the level fixture with the audio manager, every
// puzzle sound key naming a file of its own that cannot be read (so each play
// leaves one line in the log and the plays can be counted), a recorder of the
// game-play messages with their text payloads, and a level folder written
// from a few lines: pieces as solid pictures at their places.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "krappcore/krIAudioManager.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/minigames/krIMinigameComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krHogMessages.h"
#include "level_fixture.h"

namespace puzzletest {

// Game-play messages heard, "name" or "name:text" for a text payload.
class HogRecorder : public krIMessageListener {
 public:
  explicit HogRecorder(std::vector<std::string> names) : mNames(std::move(names)) {
    for (const std::string& name : mNames)
      krCHogMessageDispatcher::instanceGet()->listenerRegister(krCUniqueId(krStr(name)), this);
  }
  ~HogRecorder() override { messagesDeregister(); }
  void messagesRegister() override {}
  void messagesDeregister() override {
    if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
      for (const std::string& name : mNames) hog->listenerDeregister(krCUniqueId(krStr(name)), this);
    mNames.clear();
  }
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    for (const std::string& name : mNames) {
      if (krCUniqueId(krStr(name)) != type) continue;
      const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(krStr(name));
      if (entry && entry->payload == krEMessagePayload::Text && payload)
        seen.push_back(name + ":" + std::string(*static_cast<const krStr*>(payload)));
      else
        seen.push_back(name);
    }
    return false;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& s : seen) n += s == what;
    return n;
  }
  std::vector<std::string> seen;

 private:
  std::vector<std::string> mNames;
};

struct Piece {
  std::string name;  // the entity name, such as "JTD-1.png"
  int x, y, w, h;
};

inline const char* const kSoundKeys[] = {
    "sfxJigsawDropInPlace", "sfxJigsawDropMiss", "sfxJtdFindNextDot", "sfxJtdIncorrectDot",
    "sfxPairsMatchCards",   "sfxPairsNoMatch",   "sfxPairsTurnCard",  "sfxRotateTurnPiece",
    "sfxDiffFindDiff",      "sfxFlipsawPlacePiece"};

class PuzzleWorld : public leveltest::LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    std::string settings;
    for (const char* key : kSoundKeys) {
      settings += std::string(key) + " = \"audio/sfx/" + key + ".wav\",\r\n";
      RomWrite(std::string("audio/sfx/") + key + ".wav", "RIFF....WAVEnot a sound");
    }
    SettingsWrite(settings + SettingsExtra());
    krIAudioManager::create();
    RomWrite("gui/thud.txt", "krCMessageBoxGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n}\n");
  }
  void TearDown() override {
    if (krIAudioManager::instanceFind()) krIAudioManager::destroy();
    LevelWorld::TearDown();
  }
  virtual std::string SettingsExtra() { return ""; }

  // scenes/<name>/: a 200x160 main picture at the origin and the pieces.
  krCHogLevel* LevelLoad(const std::string& name, const std::vector<Piece>& pieces, const std::string& settings = "") {
    Png("scenes/" + name + "/background.png", MakeSolid(200, 160, {40, 40, 40, 255}));
    std::string coords = "Background.png,0,0\r\n";
    Rgba colour{10, 10, 10, 255};
    for (const Piece& piece : pieces) {
      std::string file = piece.name;
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      colour.r = static_cast<u8>(colour.r + 20);
      Png("scenes/" + name + "/" + file, MakeSolid(piece.w, piece.h, colour));
      coords += piece.name + "," + std::to_string(piece.x) + "," + std::to_string(piece.y) + "\r\n";
    }
    RomWrite("scenes/" + name + "/coords.txt", coords);
    RomWrite("scenes/" + name + "/" + name + ".txt", "GUI = \"gui/thud.txt\",\r\n" + settings);
    level = dynamic_cast<krCHogLevel*>(krIHogLevel::create(name.c_str()));
    krINode::newNodesParent();
    return level;
  }
  krCEntity* Find(const std::string& name) { return level ? level->entityFind(krStr(name)) : nullptr; }
  template <typename T>
  T* PieceOf(const std::string& name) {
    return dynamic_cast<T*>(krIMinigameComponent::get(Find(name)));
  }
  // The level stored as the game stores it, and built again from that.
  void Reload() {
    const std::string name = level->levelNameGet();
    level->levelStateStore();
    level->destroy();
    krINode::flaggedNodesDestroy();
    level = dynamic_cast<krCHogLevel*>(krIHogLevel::create(name.c_str()));
    krINode::newNodesParent();
  }
  // Resource paths are kept in lower case.
  static int Played(std::string key) {
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return OutputCount("Could not read the sound effect audio/sfx/" + key + ".wav");
  }
  static void Hog(const krCUniqueId& type, void* payload = krIMessageDispatcher::emptyPayloadGet()) {
    krCHogMessageDispatcher::instanceGet()->messageDispatch(type, payload);
  }
  // A whole tap through the runtime's pointer at a point of the level (the
  // level's origin is the window's centre, 160, 120).
  static void Tap(int levelX, int levelY) {
    platformhost::RunApp([&] { Click(160 + levelX, 120 + levelY); });
  }
  // Calls that play sounds run on the application's fibre.
  template <typename Call>
  static void App(Call call) {
    platformhost::RunApp(call);
  }
  // Updates of the scene by dt each, settling flagged and new nodes after
  // each as the application's frame does (a finished effect is gone before
  // the next update).
  void Updates(int count, s32 dtMs) {
    App([&] {
      for (int i = 0; i < count; ++i) {
        appDisplay->update(dtMs);
        krINode::flaggedNodesDestroy();
        krINode::newNodesParent();
      }
    });
  }

  // Collection effects of solved pieces last about two seconds; a piece
  // meets its requirement when its own effect ends.
  void EffectsFinish() { Updates(30, 100); }
  // The congratulations screen (sparkles over the pieces, then a well-done
  // picture for three seconds) comes between the last piece and the
  // level's completion.
  void CongratulationsFinish() { Updates(80, 100); }

  krCHogLevel* level = nullptr;
};

}  // namespace puzzletest

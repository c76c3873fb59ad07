// A game module made from the game's libraries: its application object is the
// game's (CGameSpecificMain), started and run by the framework's main like the
// game, and at every frame it runs the next actions of the script named by
// [hogprobe] script (a data-folder file, one action a line) until a wait.
// What it is asked to dump goes to probe.txt when the application is deleted,
// in the folder [hogprobe] out names (a runtime path ending in "/", by
// default "ram://"; for a working folder that takes no files); reports and
// log lines go to ram://log.txt. Actions:
//   wait frames <n> | wait ms <n>    the next actions run that much later
//   scene <name>                     the next scene (sceneSet)
//   levelscene <name>                the next scene as the user's current level
//   newgame                          a new game (newGameStart)
//   waitgone <node>                  the next actions wait until the node is
//                                    no longer below "AppDisplay"
//   profile create <name> | profile select <i> | profile delete <i>
//                                    create makes a player who is not casual
//                                    (no tutorial), as is the player before
//                                    any profile; create-casual one who is
//   pointer down|move|up <x> <y>     a pointer message of pointer 0 through
//                                    the input manager, as the level robots
//                                    send it (canvas pixels)
//   char <text>                      each UTF-8 character a "typedChar" message
//   message hog|gui|input <name> [<word>]  a named message on that
//                                    dispatcher, with the named entity as its
//                                    payload (the word itself for a message
//                                    the catalogue gives a text), else one of
//                                    the kind the catalogue gives it (zeros,
//                                    an empty text or the empty payload)
//   score <points>                   "scoreCollectionEffectComplete" on the
//                                    game dispatcher with that many points
//   watch <name> <entity>            listens to <name> and, at the frame after
//                                    each delivery, records "watched <entity>
//                                    <ms> <its text sprite's text>"
//   listen <name>                    records "heard <name> <ms>" for each
//                                    delivery on any of the three dispatchers
//                                    (ms: the frames' time so far), then for
//                                    the pointer " <x>,<y> <down>", for a
//                                    typed character " <code>", for a game
//                                    message with a text " <text>"
//   prefix <name>                    "prefix <name> <its plan's prefix>"
//   identifier <prefix>              "identifier <prefix> found|none": whether
//                                    a class marks items of the prefix
//   dump highscores                  "high <name> <score>", best first
//   build <entity name> [<parent>]   an entity from the entity factory, under
//                                    the named node or "AppDisplay"
//   add <entity> <component type>    a component by its type name
//   destroy <node>                   flags the node for destruction
//   set global|user <key> <value>    an entry of the saved data
//   dump keys global|user            the table's entries, one "k=v" a line
//   dump key global|user <key>       "<key>=<value>", or "<key> absent"
//   dump node <name>                 the node's saved state and, for each
//                                    entity below it, "<name> <base>|<item>|<display>"
//   dump tree <name>                 the node names below it, "tree " and two
//                                    blanks a level, then the name
//   dump scene                       "scene <pending> <ms> <fade>", ms as in
//                                    listen, the screen fade as "fade <alpha
//                                    %> <ms of a whole fade, negative in>" or
//                                    "still <alpha %>"
//   dump clock                       "clock <ms>", ms as in listen: the
//                                    game's own time, whatever the machine
//   dump priority                    "priority <entity>" of the component
//                                    holding the input's priority listener,
//                                    "priority other" or "priority none"
//   fadeout <ms>                     a screen fade-out
//   read <file>                      the last frame presented, RGBA rows
//                                    bottom-up, to <file> in the out folder; "read <file>
//                                    <w>x<h>" in the dump
//   brushes <page file>              loads a texture page and dumps each of its
//                                    brushes as "brush <name> <w>x<h> hit
//                                    <centre> <corner>"
//   text <x> <y> <size> <font> <text>  a white text sprite centred in a
//                                    600x100 box at that place
//   sound <file>                     reads the WAV file through the engine's
//                                    reader ("sound <file> <samples> <rate>")
//                                    and plays it as an effect
//   music <file>                     plays it as the music
//   seed <n>                         seeds the framework's random generator
//   dump pieces                      one line a puzzle piece of the level:
//                                    "piece <name> <x>,<y> <state> <visible>
//                                    <angle in milliradians>", x and y the
//                                    piece's canvas pixels (pointer places)
//   gui <file> [<parent>]            a GUI layout built modal under the named
//                                    node or "AppDisplay"
//   dump text <entity>               "text <entity> <its text sprite's text>"
//   dump shown <node> [<below>]      "shown <node> 1|0": whether it and its
//                                    ancestors are visible; the first of its
//                                    name below the node <below> when given
//   tap listed [<n>]                 presses and releases the pointer on the
//                                    first unfound item ready for collection
//                                    of every shown entry
//                                    (of the first n) of "hogPickList",
//                                    "tapped <name> <slot>" each;
//                                    an item in a closed close-up has it
//                                    opened for the tap and closed again; a
//                                    task has each key its lock needs
//                                    dragged onto the lock over the next
//                                    frames, "tapped <task> <slot> by
//                                    <key> ...", "... by its lock opening"
//                                    when its keys were all used before, or
//                                    "tapped <task> <slot> out of reach"
//                                    when the lock or a key is not shown
//   activate <entity>                activates the entity's collectable, as
//                                    a pick-list entry does
//   dump notifications               "notification <text>" for the text on
//                                    the panel and each one waiting
//   finger <i> down|move|up <x> <y>  a pointer message of point i (a finger
//                                    of a touch screen; 0 and 1)
//   dump sprite <entity>             "sprite <name> <visible> <colour word
//                                    hex> <w>x<h>" and " navigate <enabled>
//                                    <target>" for a navigation button
//   dump transform <node>            "transform <name> <scale x> <scale y>
//                                    <x> <y>" (scales in hundredths)
//   number hog <name> <n>            a game-play message with the number n
//                                    as its payload
//   bench load <scene>               times sceneSet(<scene>) to the end of the
//                                    first present showing it: "bench load
//                                    <scene> <ns> build <ns>", the second the
//                                    scene's build (the script waits for it)
//   bench frames <n>                 times the next n frames, a pixel read back
//                                    after each: "bench frames <n> <ns>"
//   bench record                     the engine draws of this frame, one
//                                    "draw ..." line each (see drawRecord)
//   awaitbuilt <scene>               the next actions wait until the scene
//                                    has been built, and run right after
//                                    its build, before its first update
//   await <node> [shown]             the next actions wait until the node is
//                                    below "AppDisplay" (and, with "shown",
//                                    it and its ancestors are visible)
//   awaitclear                       the next actions wait until no screen
//                                    fade runs or covers the screen
//   press <entity>                   performs the entity's button as a tap
//                                    would (as the level robots press them)
//   dump buttons <node>              "button <name> <x>,<y> <sprite colour
//                                    word hex> <text>" for each button below
//                                    the node, in tree order
//   press label <text>               performs the first button below
//                                    "AppDisplay" whose text reads <text>
//   dump gui <entity>                "gui <entity> <visible 0|1> <x>,<y>
//                                    <text>" (its text sprite's text), or
//                                    "gui <entity> none"
//   dump control <entity>            "control <entity> checked 0|1" of a check
//                                    box, "control <entity> value <v>" of a
//                                    slider
//   open <layout> [<parent>]         builds a GUI layout file (modal) under
//                                    the named node or "AppDisplay"
//   dump audio                       "audio <master volume %> <music path>
//                                    <effects cached> <effect instances>"
//   quit                             ends the application after this frame
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CGameSpecificMain.h"
#include "engine/sound/kv_sound_wav.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCCheckBoxComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/gui/krCSliderComponent.h"
#include "graphics/zr/kv_texture.h"
#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krappcore/impl/velmorand/krCRenderer.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/src/krCProfileManager.h"
#include "krappcore/text/krCFontManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/krIMessageListener.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/minigames/krIMinigameComponent.h"
#include "krcore/src/krNCoreUtils.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krHogMessages.h"
#include "kvcrt/api/kv_api.h"
#include "tests/support/listed_tap.h"

namespace {

constexpr GLenum kGlViewport = 0x0BA2, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401;
// The box a probe's text is laid out in, centred on its place.
constexpr s32 kTextBoxWidth = 600, kTextBoxHeight = 100;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.emplace_back(line, at, end - at);
    at = end;
  }
  return words;
}

// The text after the first n words, for names with blanks.
std::string Rest(const std::string& line, size_t n) {
  size_t at = 0;
  for (size_t word = 0; word < n; ++word) {
    while (at < line.size() && line[at] == ' ') ++at;
    while (at < line.size() && line[at] != ' ') ++at;
  }
  while (at < line.size() && line[at] == ' ') ++at;
  return line.substr(at);
}

s32 Number(const std::string& text) { return krStr(text).s32Get(); }

std::string FileText(const krCResourceName& name) {
  const s32 size = krIFile::sizeGet(name);
  boost::shared_ptr<krIFile> file = krIFile::create();
  if (size <= 0 || !file->open(name, krIFile::kModeRead)) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  if (!file->read(text.data(), static_cast<u32>(size))) return std::string();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// What the input messages carry: " x,y down" of a pointer, " c" of a character.
std::string PayloadText(const krCUniqueId& type, void* payload) {
  if (!payload) return std::string();
  if (type == krNIds::pointerDown || type == krNIds::pointerMove || type == krNIds::pointerUp) {
    const auto* pointer = static_cast<const krPointerMessageData*>(payload);
    return " " + std::to_string(pointer->pos.x) + "," + std::to_string(pointer->pos.y) + " " + (pointer->down ? "1" : "0");
  }
  if (type == krNIds::typedChar) return " " + std::to_string(static_cast<const krTypedCharMessageData*>(payload)->character);
  if (type == krNIds::scoreCollectionEffectComplete)
    return " " + std::to_string(static_cast<const krCScoreMessage*>(payload)->points);
  if (type == krNIds::TaskComplete || type == krNIds::tutorialButtonPressed || type == krNIds::CollectionEffectComplete ||
      type == krNIds::CompletionRequirementMet)
    return " " + std::string(*static_cast<const krStr*>(payload));
  if (type == krNIds::CollectableEntityCollected && payload != krNHogMessages::emptyPayloadGet())
    return " " + std::string(static_cast<const krCEntity*>(payload)->nameGet());
  return std::string();
}

// The text a game message carries (a requirement's name, say), " <text>".
std::string CarriedText(const std::string& name, void* payload) {
  const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(krStr(name));
  if (!payload || !entry || entry->payload != krEMessagePayload::Text) return std::string();
  return " " + std::string(*static_cast<const krStr*>(payload));
}

// " <n>" of a game-play message whose payload the catalogue gives as a number.
std::string NumberPayloadText(const std::string& name, void* payload) {
  const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(krStr(name));
  if (!payload || !entry || entry->payload != krEMessagePayload::S32 || entry->dispatcher != krEMessageDispatcher::Hog)
    return std::string();
  return " " + std::to_string(*static_cast<const s32*>(payload));
}

// "fade <alpha in percent> <whole fade in ms, negative when fading in>", or
// "still" and the alpha when no fade runs.
std::string FadeState() {
  const krCScreenFade* fade = krCScreenFade::instanceGet();
  const std::string alpha = std::to_string(static_cast<s32>(fade->alphaGet() * 100.0f + 0.5f));
  if (fade->rateGet() == 0.0f) return "still " + alpha;
  const float ms = 1.0f / fade->rateGet();
  return "fade " + alpha + " " + std::to_string(static_cast<s32>(ms < 0 ? ms - 0.5f : ms + 0.5f));
}

void HostFileWrite(const std::string& path, const void* bytes, size_t size) {
  if (vktFile* out = vktFileOpen(path.c_str(), "wb")) {
    vktFileWrite(bytes, 1, size, out);
    vktFileClose(out);
  }
}

// The probe's application: the game's, with the script run at each frame.
class CHogProbeMain : public CGameSpecificMain {
 public:
  ~CHogProbeMain() override;

 protected:
  void shutdownPrepare() override;
  void frameUpdate(s32 dtMs) override;
  void sceneReload() override;

 private:
  // False when the script waits or has ended.
  bool actionRun(const std::string& line);
  void pointerSend(const std::string& kind, s32 x, s32 y, u32 index = 0);
  void spriteDump(const std::string& name);
  void buttonsDump(const std::string& node);
  krCButtonComponent* labelledButtonFind(const std::string& text);
  void messageSend(const std::string& route, const std::string& name, const std::string& entity);
  void frameRead(const std::string& file);
  void brushesDump(const std::string& page);
  void textAdd(const std::vector<std::string>& words, const std::string& text);
  void soundRead(const std::string& file);
  void entitiesDump(krINode* node);
  void piecesDump(krINode* node);
  void listedTap(size_t most);
  void treeDump(krINode* node, size_t depth);
  krCVariableTable* table(const std::string& which);

  // Hears the messages named by "listen" on the GUI and game dispatchers and
  // lets every other listener have them.
  class Listener : public krIMessageListener {
   public:
    // Offered every message first, so it also hears those that a listener
    // answers (a requirement the completion checker takes).
    explicit Listener(CHogProbeMain* probe) : krIMessageListener(kFirstRank), mProbe(probe) {}
    static constexpr s32 kFirstRank = 1000000;
    void messagesRegister() override {}
    void messagesDeregister() override {
      for (const std::string& name : mNames) {
        if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
          gui->listenerDeregister(krCUniqueId(krStr(name)), this);
        if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
          hog->listenerDeregister(krCUniqueId(krStr(name)), this);
        if (krIInputManager* input = krIInputManager::instanceFind())
          input->listenerDeregister(krCUniqueId(krStr(name)), this);
      }
      mNames.clear();
    }
    void listen(const std::string& name) {
      mNames.push_back(name);
      krCGuiMessageDispatcher::instanceGet()->listenerRegister(krCUniqueId(krStr(name)), this);
      krCHogMessageDispatcher::instanceGet()->listenerRegister(krCUniqueId(krStr(name)), this);
      krIInputManager::instanceGet()->listenerRegister(krCUniqueId(krStr(name)), this);
    }
    bool messageProcess(const krCUniqueId& type, void* payload) override {
      for (const std::string& name : mNames)
        if (krCUniqueId(krStr(name)) == type) {
          // A text both the known payloads and the catalogue describe is said once.
          const std::string known = PayloadText(type, payload);
          if (mProbe->mWatches.count(name)) mProbe->mWatchesDue.push_back(mProbe->mWatches[name]);
          mProbe->mDump += "heard " + name + " " + std::to_string(mProbe->mClockMs) + known +
                           (known.empty() ? CarriedText(name, payload) : std::string()) +
                           NumberPayloadText(name, payload) + "\n";
        }
      return false;
    }

   private:
    CHogProbeMain* mProbe;
    std::vector<std::string> mNames;
  };

  // The running "bench" measurement, if any; the script waits for its end.
  struct Bench {
    std::string kind;  // "load" or "frames", empty when none runs
    std::string what;
    u64 (*timer)() = nullptr;
    u64 start = 0;
    s32 framesLeft = 0;
    bool built = false;
    u64 buildStart = 0, buildEnd = 0;  // the scene's build within a load
  };
  bool benchStart(const std::vector<std::string>& words);
  void benchMeasure();
  Bench mBench;
  // "bench record": the draws of the frame being made, then stopped.
  static void drawRecord(const krCRenderer::DrawRecord& draw, void* context);
  bool mRecording = false;
  std::map<const void*, size_t> mRecordedTextures;

  std::vector<std::string> mScript;
  bool mScriptRead = false;
  size_t mNextLine = 0;
  size_t mDumpWritten = 0;  // the dump's length at its last write
  s32 mWaitFrames = 0;
  s32 mWaitMs = 0;
  s32 mClockMs = 0;  // the frames' steps so far
  std::string mDump;
  std::string mOut = "ram://";  // where probe.txt and the frames read go
  // "watch": the entity whose text to record after each message of a name,
  // and the records due at the next frame.
  std::map<std::string, std::string> mWatches;
  std::vector<std::string> mWatchesDue;
  Listener mListener{this};
};

CHogProbeMain::~CHogProbeMain() { HostFileWrite(mOut + "probe.txt", mDump.data(), mDump.size()); }

// The dispatchers go at the end of the shut-down, after the listener's last use.
void CHogProbeMain::shutdownPrepare() {
  mListener.messagesDeregister();
  CGameSpecificMain::shutdownPrepare();
}

void CHogProbeMain::frameUpdate(s32 dtMs) {
  mClockMs += dtMs;
  if (!mScriptRead) {
    mScriptRead = true;
    char script[256] = "";
    if (vktConfigGetString("hogprobe", "script", script) == 0 && script[0])
      mScript = Lines(FileText(krCResourceName(krStr(script), 0)));
    char out[512] = "";
    if (vktConfigGetString("hogprobe", "out", out) == 0 && out[0]) mOut = out;
    if (mScript.empty()) krLog("hogprobe::script", "no script");
    // Before any profile the player is casual by default and the tutorial
    // would take the scripts' taps: a script plays without it unless it
    // makes a casual profile.
    krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
    krCUserSavedData* user = krCUserSavedData::instanceGet();
    if (global && user && global->currentProfileGet() == -1) user->boolSet(krNText::Casual, false);
  }
  benchMeasure();
  if (mRecording) {
    krCRenderer::drawRecorderSet(nullptr, nullptr);
    mRecording = false;
  }
  for (const std::string& name : mWatchesDue) {
    krCEntity* entity = mAppDisplay->entityFind(krStr(name));
    auto* text = entity ? static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent))
                        : nullptr;
    mDump += "watched " + name + " " + std::to_string(mClockMs) + " " +
             (text ? std::string(text->textGet()) : std::string("none")) + "\n";
  }
  mWatchesDue.clear();
  if (mWaitFrames > 0) --mWaitFrames;
  if (mWaitMs > 0) mWaitMs -= dtMs;
  while (mWaitFrames <= 0 && mWaitMs <= 0 && mNextLine < mScript.size() && !mQuit)
    if (!actionRun(mScript[mNextLine++])) break;
  // Written as it grows, so a run that is killed still tells how far it got.
  if (mDump.size() != mDumpWritten) {
    HostFileWrite("ram://probe.txt", mDump.data(), mDump.size());
    mDumpWritten = mDump.size();
  }
  krCHogCoreMain::frameUpdate(dtMs);
}

void CHogProbeMain::sceneReload() {
  const std::string scene(pendingSceneGet());
  mDump += "built " + scene + " " + std::to_string(mClockMs) + "\n";
  mBench.built = true;
  const bool timed = mBench.kind == "load";
  if (timed) mBench.buildStart = mBench.timer();
  CGameSpecificMain::sceneReload();
  if (timed) mBench.buildEnd = mBench.timer();
  // A script waiting on this build goes on now, before the level's first
  // update: a slow frame can carry a level past its first timers (a pick
  // list fills a slot 100 ms on), which the next frame would be too late for.
  if (mNextLine >= mScript.size() || mScript[mNextLine] != "awaitbuilt " + scene) return;
  while (mWaitFrames <= 0 && mWaitMs <= 0 && mNextLine < mScript.size() && !mQuit)
    if (!actionRun(mScript[mNextLine++])) break;
}

krCVariableTable* CHogProbeMain::table(const std::string& which) {
  if (which == "global") return krCGlobalSavedData::instanceGet();
  if (which == "user") return krCUserSavedData::instanceGet();
  return nullptr;
}

void CHogProbeMain::entitiesDump(krINode* node) {
  if (auto* entity = dynamic_cast<krCEntity*>(node)) {
    if (auto* names = dynamic_cast<krCNameComponent*>(entity->componentGet(krNIds::krCNameComponent)))
      mDump += entity->nameGet() + " " + names->baseNameGet() + "|" + names->itemNameGet() + "|" +
               names->nameStrGet() + "\n";
  }
  for (krINode* child : node->childrenGet()) entitiesDump(child);
}

void CHogProbeMain::piecesDump(krINode* node) {
  if (auto* entity = dynamic_cast<krCEntity*>(node)) {
    if (const krIMinigameComponent* piece = krIMinigameComponent::get(entity)) {
      const krPoint at = entity->worldPosGet();
      mDump += "piece " + std::string(entity->nameGet()) + " " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
               std::to_string(piece->stateGet()) + " " + (entity->isVisible() ? "1" : "0") + " " +
               std::to_string(static_cast<s32>(entity->angleGet() * 1000.0f + 0.5f)) + "\n";
    }
  }
  for (krINode* child : node->childrenGet()) piecesDump(child);
}

void CHogProbeMain::treeDump(krINode* node, size_t depth) {
  mDump += "tree " + std::string(2 * depth, ' ') + std::string(node->nameGet()) + "\n";
  for (krINode* child : node->childrenGet()) treeDump(child, depth + 1);
}

// One pixel read back makes GL finish the frames before it, so the times run
// to the end of a frame's drawing, not to how far GL queues ahead.
void PixelWait() {
  u8 pixel[4];
  glReadPixels(0, 0, 1, 1, kGlRgba, kGlUnsignedByte, pixel);
}

bool CHogProbeMain::benchStart(const std::vector<std::string>& words) {
  if (vktExtGet("vktHighResTimer", &mBench.timer, s32(sizeof mBench.timer)) != 0 || !mBench.timer) return false;
  mBench.kind = words[1];
  mBench.what = words[2];
  mBench.built = false;
  mBench.framesLeft = Number(words[2]);
  PixelWait();
  mBench.start = mBench.timer();
  if (mBench.kind == "load") sceneSet(krStr(mBench.what));
  // The script goes on when the measurement ends.
  mWaitFrames = 0x7fffffff;
  return true;
}

// At the start of a frame: the one before it has been presented.
void CHogProbeMain::benchMeasure() {
  if (mBench.kind.empty()) return;
  PixelWait();
  if (mBench.kind == "load" ? !mBench.built : --mBench.framesLeft > 0) return;
  const u64 elapsed = mBench.timer() - mBench.start;
  mDump += "bench " + mBench.kind + " " + mBench.what + " " + std::to_string(elapsed);
  if (mBench.kind == "load") mDump += " build " + std::to_string(mBench.buildEnd - mBench.buildStart);
  mDump += "\n";
  mBench.kind.clear();
  mWaitFrames = 0;
}

// "draw <texture> <w>x<h> <alpha mode> <has alpha> <vertices>" and then
// " <x> <y> <u> <v> <colour>" for each vertex; texture 0 is none, the others
// numbered in order of first use, with their uploaded size.
void CHogProbeMain::drawRecord(const krCRenderer::DrawRecord& draw, void* context) {
  auto* probe = static_cast<CHogProbeMain*>(context);
  size_t texture = 0;
  if (draw.texture) texture = probe->mRecordedTextures.emplace(draw.texture, probe->mRecordedTextures.size() + 1).first->second;
  char text[96];
  std::snprintf(text, sizeof text, "draw %zu %ux%u %u %d %d", texture,
                unsigned(draw.texture ? draw.texture->mImage.mWidth : 0),
                unsigned(draw.texture ? draw.texture->mImage.mHeight : 0), unsigned(draw.alphaMode),
                draw.texture && (draw.texture->mFlags & KV_TEX_HAS_ALPHA) ? 1 : 0, draw.vertices);
  std::string line = text;
  for (s32 i = 0; i < draw.vertices; ++i) {
    const float u = draw.uvs ? draw.uvs[2 * i] : 0.0f, v = draw.uvs ? draw.uvs[2 * i + 1] : 0.0f;
    std::snprintf(text, sizeof text, " %.2f %.2f %.5f %.5f %08x", double(draw.positions[2 * i]),
                  double(draw.positions[2 * i + 1]), double(u), double(v), unsigned(draw.colours[i]));
    line += text;
  }
  probe->mDump += line + "\n";
}

void CHogProbeMain::pointerSend(const std::string& kind, s32 x, s32 y, u32 index) {
  krPointerMessageData pointer;
  pointer.pos = krPoint{x, y};
  pointer.index = index;
  pointer.down = kind != "up";
  const krCUniqueId* type = kind == "down" ? &krNIds::pointerDown : kind == "up" ? &krNIds::pointerUp : &krNIds::pointerMove;
  krIInputManager::instanceGet()->messageDispatch(*type, &pointer);
}

void CHogProbeMain::spriteDump(const std::string& name) {
  krCEntity* entity = mAppDisplay->entityFind(krStr(name));
  auto* sprite = entity ? static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent)) : nullptr;
  if (!sprite) {
    mDump += "sprite " + name + " none\n";
    return;
  }
  char colour[16];
  std::snprintf(colour, sizeof colour, "%08x", sprite->spriteGet().renderDataGet().colourWordGet());
  mDump += "sprite " + name + " " + (entity->isVisible() ? "1" : "0") + " " + colour + " " +
           std::to_string(sprite->widthGet()) + "x" + std::to_string(sprite->heightGet());
  if (auto* navigate = static_cast<krCNavigateComponent*>(entity->componentGet(krNIds::krCNavigateComponent)))
    mDump += std::string(" navigate ") + (navigate->enabledGet() ? "1" : "0") + " " + navigate->targetGet().c_str();
  mDump += "\n";
}

namespace {
// Every entity with a button below the node, in tree order (plain nodes are
// walked through).
void ButtonsCollect(krINode* node, std::vector<krCEntity*>& found) {
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (entity && entity->componentGet(krNIds::krCButtonComponent)) found.push_back(entity);
  for (krINode* child : node->childrenGet()) ButtonsCollect(child, found);
}

std::string ButtonTextGet(krCEntity* entity) {
  auto* text = static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent));
  return text ? std::string(text->textGet()) : std::string();
}
}  // namespace

void CHogProbeMain::buttonsDump(const std::string& name) {
  krCEntity* below = mAppDisplay->entityFind(krStr(name));
  if (!below) {
    mDump += "button " + name + " none\n";
    return;
  }
  std::vector<krCEntity*> buttons;
  ButtonsCollect(below, buttons);
  for (krCEntity* entity : buttons) {
    auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
    char colour[16];
    std::snprintf(colour, sizeof colour, "%08x", sprite ? sprite->spriteGet().renderDataGet().colourWordGet() : 0u);
    const krPoint pos = entity->posGet();
    mDump += "button " + std::string(entity->nameGet()) + " " + std::to_string(pos.x) + "," + std::to_string(pos.y) +
             " " + colour + " " + ButtonTextGet(entity) + "\n";
  }
}

krCButtonComponent* CHogProbeMain::labelledButtonFind(const std::string& text) {
  std::vector<krCEntity*> buttons;
  ButtonsCollect(mAppDisplay, buttons);
  for (krCEntity* entity : buttons)
    if (ButtonTextGet(entity) == text)
      return static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent));
  return nullptr;
}

void CHogProbeMain::messageSend(const std::string& route, const std::string& name, const std::string& entity) {
  krIMessageDispatcher* dispatcher = nullptr;
  if (route == "hog") dispatcher = krCHogMessageDispatcher::instanceGet();
  else if (route == "gui") dispatcher = krCGuiMessageDispatcher::instanceGet();
  else if (route == "input") dispatcher = krIInputManager::instanceGet();
  if (!dispatcher) {
    krLog("hogprobe::action", "no dispatcher %s", route.c_str());
    return;
  }
  // A payload of the kind the catalogue gives the message: zeros, an empty
  // text, or the named entity.
  krPointerMessageData pointer;
  s32 number = 0;
  krStr text;
  void* payload = krNHogMessages::emptyPayloadGet();
  const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(krStr(name));
  if (entry) {
    if (entry->payload == krEMessagePayload::Pointer) payload = &pointer;
    else if (entry->payload == krEMessagePayload::S32) payload = &number;
    else if (entry->payload == krEMessagePayload::Text) payload = &text;
  }
  // A message that carries a text gets the word itself: its listeners read
  // the payload as a text, never as an entity.
  if (!entity.empty() && entry && entry->payload == krEMessagePayload::Text)
    text = krStr(entity.c_str());
  else if (!entity.empty())
    payload = mAppDisplay->entityFind(entity);
  const bool handled = dispatcher->messageDispatch(krCUniqueId(krStr(name)), payload);
  krLog("hogprobe::action", "%s handled %d", name.c_str(), handled ? 1 : 0);
}

void CHogProbeMain::frameRead(const std::string& file) {
  GLint viewport[4] = {};
  glGetIntegerv(kGlViewport, viewport);
  const s32 width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return;
  std::vector<u8> pixels(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, kGlRgba, kGlUnsignedByte, pixels.data());
  HostFileWrite(mOut + file, pixels.data(), pixels.size());
  mDump += "read " + file + " " + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

// The page's brushes by the names its lines give (after the picture's line).
void CHogProbeMain::brushesDump(const std::string& page) {
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  brushes->texturePageLoad(krCResourceName(krStr(page), 0), true);
  const std::vector<std::string> lines = Lines(FileText(krCResourceName(krStr(page), 0)));
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string name = lines[i].substr(0, lines[i].find(','));
    if (name.empty()) continue;
    std::shared_ptr<krCBrush> brush = brushes->brushGet(krCResourceName(krStr(name), 0), true);
    if (!brush) {
      mDump += "brush " + name + " none\n";
      continue;
    }
    const s32 w = brush->widthGet(), h = brush->heightGet();
    mDump += "brush " + name + " " + std::to_string(w) + "x" + std::to_string(h) + " hit " +
             (brush->hitTest(krPoint{w / 2, h / 2}) ? "1" : "0") + " " + (brush->hitTest(krPoint{0, 0}) ? "1" : "0") +
             "\n";
  }
}

void CHogProbeMain::textAdd(const std::vector<std::string>& words, const std::string& text) {
  auto* entity = new krCEntity(krStr("probeText"));
  entity->posXYSet(Number(words[1]), Number(words[2]));
  auto* sprite = static_cast<krCTextSpriteComponent*>(entity->componentAdd(krNIds::krCTextSpriteComponent));
  krCVariableTable settings;
  settings.strSet("name", "probeText");
  settings.strSet("font", words[4]);
  settings.strSet("fontSize", words[3]);
  settings.strSet("width", std::to_string(kTextBoxWidth));
  settings.strSet("height", std::to_string(kTextBoxHeight));
  settings.strSet("colourRGBA", "ffffffff");
  sprite->initialiseFromVariableTable(settings);
  sprite->textSet(krStr(text));
  mAppDisplay->childAdd(entity);
  mDump += "text " + std::to_string(sprite->textWidthGet()) + "\n";
}

void CHogProbeMain::soundRead(const std::string& file) {
  const krCResourceName name(krStr(file), 0);
  CKvResHandlerWAV reader;
  std::unique_ptr<CKvSoundData> data(static_cast<CKvSoundData*>(reader.Build(name.pathGet().c_str())));
  if (data)
    mDump += "sound " + file + " " + std::to_string(data->sampleCount) + " " + std::to_string(data->sampleRate) + "\n";
  else
    mDump += "sound " + file + " unread\n";
  krIAudioManager::instanceGet()->effectPlay(name, false);
}

bool CHogProbeMain::actionRun(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty() || words[0][0] == '#') return true;
  const std::string& verb = words[0];
  const std::string what = words.size() > 1 ? words[1] : std::string();
  if (verb == "quit") {
    quitSet(true);
    return false;
  }
  if (verb == "wait" && words.size() == 3) {
    if (what == "frames") mWaitFrames = Number(words[2]);
    else mWaitMs = Number(words[2]);
    return false;
  }
  if (verb == "waitgone" && words.size() == 2) {
    if (!appDisplayNodeFind(krStr(what))) return true;
    --mNextLine;  // asked again next frame
    mWaitFrames = 1;
    return false;
  }
  if (verb == "scene" && words.size() == 2) {
    sceneSet(krStr(what));
  } else if (verb == "levelscene" && words.size() == 2) {
    currentLevelSceneSet(krStr(what));
  } else if (verb == "newgame") {
    newGameStart();
  } else if (verb == "profile") {
    krCProfileManager* profiles = krCProfileManager::instanceGet();
    if (what == "create" || what == "create-casual") {
      profiles->profileCreate(Rest(line, 2));
      // A casual player gets the tutorial, which takes the scene's taps
      // until its steps are done: the scripts that tap items play without it.
      if (what == "create") {
        if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->boolSet(krNText::Casual, false);
        profiles->dataSave();
      }
    }
    else if (what == "select") profiles->profileSelect(Number(Rest(line, 2)));
    else if (what == "delete") profiles->profileDelete(Number(Rest(line, 2)));
    else krLog("hogprobe::action", "unknown profile action %s", what.c_str());
  } else if (verb == "pointer" && words.size() == 4) {
    pointerSend(what, Number(words[2]), Number(words[3]));
  } else if (verb == "finger" && words.size() == 5) {
    pointerSend(words[2], Number(words[3]), Number(words[4]), static_cast<u32>(Number(what)));
  } else if (verb == "dump" && what == "sprite" && words.size() == 3) {
    spriteDump(words[2]);
  } else if (verb == "dump" && what == "transform" && words.size() == 3) {
    if (krINode* node = mAppDisplay->descendantFind(words[2]))
      mDump += "transform " + words[2] + " " + std::to_string(static_cast<s32>(node->scaleXGet() * 100.0f + 0.5f)) +
               " " + std::to_string(static_cast<s32>(node->scaleYGet() * 100.0f + 0.5f)) + " " +
               std::to_string(node->posGet().x) + " " + std::to_string(node->posGet().y) + "\n";
  } else if (verb == "number" && what == "hog" && words.size() == 4) {
    s32 number = Number(words[3]);
    const bool handled = krCHogMessageDispatcher::instanceGet()->messageDispatch(krCUniqueId(krStr(words[2])), &number);
    krLog("hogprobe::action", "%s %d handled %d", words[2].c_str(), number, handled ? 1 : 0);
  } else if (verb == "char" && words.size() >= 2) {
    // One message a UTF-8 character, as the window turns typed text into them.
    const std::string text = Rest(line, 1);
    for (size_t at = 0; at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      const size_t extra = lead < 0x80 ? 0 : krNCoreUtils::unicodeExtraCharacterCountGet(lead);
      s32 code = extra == 0 ? lead : lead & (0x3f >> extra);
      for (size_t i = 1; i <= extra && at + i < text.size(); ++i) code = code << 6 | (text[at + i] & 0x3f);
      at += 1 + extra;
      krTypedCharMessageData typed;
      typed.character = code;
      krIInputManager::instanceGet()->messageDispatch(krNIds::typedChar, &typed);
    }
  } else if (verb == "message" && words.size() >= 3) {
    messageSend(what, words[2], words.size() > 3 ? words[3] : std::string());
  } else if (verb == "score" && words.size() == 2) {
    krCScoreMessage score;
    score.points = Number(what);
    krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::scoreCollectionEffectComplete, &score);
  } else if (verb == "listen" && words.size() == 2) {
    mListener.listen(what);
  } else if (verb == "watch" && words.size() == 3) {
    mWatches[what] = words[2];
    mListener.listen(what);
  } else if (verb == "build" && words.size() >= 2) {
    krINode* parent = words.size() > 2 ? mAppDisplay->descendantFind(words[2]) : mAppDisplay;
    krCEntity* entity = krCEntityFactory::instanceGet()->entityConstruct(words[1]);
    if (!entity) krLog("hogprobe::action", "no plan builds %s", words[1].c_str());
    else if (parent) parent->childAdd(entity);
    else delete entity;
  } else if (verb == "add" && words.size() == 3) {
    if (krCEntity* entity = mAppDisplay->entityFind(words[1])) entity->componentAdd(krCUniqueId(krStr(words[2])));
  } else if (verb == "destroy" && words.size() == 2) {
    if (krINode* node = mAppDisplay->descendantFind(what)) node->destroy();
  } else if (verb == "set" && words.size() >= 3) {
    if (krCVariableTable* entries = table(what)) entries->strSet(words[2], Rest(line, 3));
  } else if (verb == "dump" && what == "keys" && words.size() == 3) {
    if (const krCVariableTable* entries = table(words[2]))
      for (const auto& [name, value] : entries->entriesGet()) mDump += name + "=" + value + "\n";
  } else if (verb == "dump" && what == "key" && words.size() == 4) {
    if (const krCVariableTable* entries = table(words[2]))
      mDump += words[3] + (entries->exists(words[3]) ? "=" + entries->strGet(words[3]) : std::string(" absent")) + "\n";
  } else if (verb == "dump" && what == "node" && words.size() == 3) {
    if (krINode* node = mAppDisplay->descendantFind(words[2])) {
      krStr saved;
      node->treeSave(saved);
      mDump += "state " + saved + "\n";
      entitiesDump(node);
    }
  } else if (verb == "dump" && what == "tree" && words.size() == 3) {
    if (krINode* node = mAppDisplay->descendantFind(words[2])) treeDump(node, 0);
  } else if (verb == "prefix" && words.size() == 2) {
    mDump += "prefix " + what + " " + std::string(krCEntityFactory::instanceGet()->entityPrefixGet(krStr(what))) + "\n";
  } else if (verb == "identifier" && words.size() == 2) {
    const std::type_info* type = krCHogEntityFactory::instanceGet()->entityIdentifierIdGet(krStr(what));
    mDump += "identifier " + what + " " + (type ? "found" : "none") + "\n";
  } else if (verb == "dump" && what == "highscores") {
    const krCHogGlobalSavedData* global = krCHogGlobalSavedData::instanceGet();
    for (s32 i = 0; i < global->highScoreCountGet(); ++i)
      mDump += "high " + std::string(global->highScoreNameGet(i)) + " " + std::to_string(global->highScoreGet(i)) + "\n";
  } else if (verb == "dump" && what == "clock") {
    mDump += "clock " + std::to_string(mClockMs) + "\n";
  } else if (verb == "dump" && what == "scene") {
    mDump += "scene " + std::string(pendingSceneGet()) + " " + std::to_string(mClockMs) + " " + FadeState() + "\n";
  } else if (verb == "fadeout" && words.size() == 2) {
    krCScreenFade::instanceGet()->fadeOut(Number(what));
  } else if (verb == "read" && words.size() == 2) {
    frameRead(what);
  } else if (verb == "brushes" && words.size() == 2) {
    brushesDump(what);
  } else if (verb == "text" && words.size() >= 6) {
    textAdd(words, Rest(line, 5));
  } else if (verb == "sound" && words.size() == 2) {
    soundRead(what);
  } else if (verb == "activate" && words.size() == 2) {
    krICollectableComponent* collectable = krICollectableComponent::get(mAppDisplay->entityFind(what));
    if (collectable) collectable->activate();
    else krLog("hogprobe::action", "no collectable %s", what.c_str());
  } else if (verb == "dump" && what == "notifications") {
    if (const krCNotificationsGui* notifications = krCNotificationsGui::instanceGet()) {
      if (notifications->showingGet()) mDump += "notification " + notifications->shownTextGet() + "\n";
      for (const krStr& text : notifications->queuedTextsGet()) mDump += "notification " + text + "\n";
    }
  } else if (verb == "dump" && what == "priority") {
    const krIMessageListener* listener = krIInputManager::instanceGet()->priorityListenerGet();
    const auto* component = dynamic_cast<const krIComponent*>(listener);
    const std::string holder = !listener ? "none"
                               : component && component->entityGet() ? std::string(component->entityGet()->nameGet())
                                                                      : "other";
    mDump += "priority " + holder + "\n";
  } else if (verb == "bench" && what == "record" && words.size() == 2) {
    mRecording = true;
    krCRenderer::drawRecorderSet(&CHogProbeMain::drawRecord, this);
  } else if (verb == "bench" && words.size() == 3 && (what == "load" || (what == "frames" && Number(words[2]) > 0))) {
    if (!benchStart(words)) krLog("hogprobe::action", "no high-resolution timer");
    return false;
  } else if (verb == "music" && words.size() == 2) {
    krIAudioManager::instanceGet()->musicPlay(krCResourceName(krStr(what), 0));
  } else if (verb == "seed" && words.size() == 2) {
    krNCoreUtils::randomSeed(static_cast<u32>(Number(what)));
  } else if (verb == "dump" && what == "pieces") {
    piecesDump(mAppDisplay);
  } else if (verb == "gui" && words.size() >= 2) {
    krINode* parent = words.size() > 2 ? mAppDisplay->descendantFind(words[2]) : mAppDisplay;
    if (!parent || !krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(what), 0), parent, true))
      krLog("hogprobe::action", "no GUI from %s", what.c_str());
  } else if (verb == "dump" && what == "text" && words.size() == 3) {
    krCEntity* entity = mAppDisplay->entityFind(words[2]);
    auto* sprite = entity ? dynamic_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent))
                          : nullptr;
    mDump += "text " + words[2] + " " + (sprite ? std::string(sprite->textGet()) : std::string("none")) + "\n";
  } else if (verb == "dump" && what == "shown" && words.size() >= 3) {
    krINode* below = words.size() > 3 ? mAppDisplay->descendantFind(words[3]) : mAppDisplay;
    krINode* node = below ? below->descendantFind(words[2]) : nullptr;
    mDump += "shown " + words[2] + " " + (node && node->isVisible() ? "1" : "0") + "\n";
  } else if (verb == "tap" && what == "listed") {
    listedTap(words.size() > 2 ? static_cast<size_t>(Number(words[2])) : SIZE_MAX);
  } else if (verb == "awaitbuilt" && words.size() == 2) {
    if (mDump.find("built " + what + " ") == std::string::npos) {
      --mNextLine;
      return false;
    }
  } else if (verb == "awaitclear" && words.size() == 1) {
    if (!krCScreenFade::screenClearGet()) {
      --mNextLine;
      return false;
    }
  } else if (verb == "await" && (words.size() == 2 || (words.size() == 3 && words[2] == "shown"))) {
    const krINode* node = mAppDisplay->descendantFind(what);
    if (!node || (words.size() == 3 && !node->isVisible())) {
      --mNextLine;
      return false;
    }
  } else if (verb == "dump" && what == "buttons" && words.size() == 3) {
    buttonsDump(words[2]);
  } else if (verb == "press" && what == "label" && words.size() >= 3) {
    if (krCButtonComponent* button = labelledButtonFind(Rest(line, 2))) button->actionPerform();
    else krLog("hogprobe::action", "no button reads %s", Rest(line, 2).c_str());
  } else if (verb == "press" && words.size() == 2) {
    krCEntity* entity = mAppDisplay->entityFind(what);
    auto* button = entity ? dynamic_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent)) : nullptr;
    if (button) button->actionPerform();
    else krLog("hogprobe::action", "no button %s", what.c_str());
  } else if (verb == "dump" && what == "gui" && words.size() == 3) {
    krCEntity* entity = mAppDisplay->entityFind(words[2]);
    if (!entity) {
      mDump += "gui " + words[2] + " none\n";
    } else {
      std::string text;
      for (krIComponent* component : entity->componentsGet())
        if (auto* sprite = dynamic_cast<krCTextSpriteComponent*>(component)) text = std::string(sprite->textGet());
      const krPoint pos = entity->posGet();
      mDump += "gui " + words[2] + " " + (entity->isVisible() ? "1" : "0") + " " + std::to_string(pos.x) + "," +
               std::to_string(pos.y) + " " + text + "\n";
    }
  } else if (verb == "dump" && what == "control" && words.size() == 3) {
    krCEntity* entity = mAppDisplay->entityFind(words[2]);
    if (auto* box = entity ? dynamic_cast<krCCheckBoxComponent*>(entity->componentGet(krNIds::krCCheckBoxComponent)) : nullptr)
      mDump += "control " + words[2] + " checked " + (box->checkedGet() ? "1" : "0") + "\n";
    else if (auto* slider = entity ? dynamic_cast<krCSliderComponent*>(entity->componentGet(krNIds::krCSliderComponent)) : nullptr)
      mDump += "control " + words[2] + " value " + std::string(krStr::floatToStr(slider->valueGet())) + "\n";
    else
      mDump += "control " + words[2] + " none\n";
  } else if (verb == "open" && words.size() >= 2) {
    krINode* parent = words.size() > 2 ? mAppDisplay->descendantFind(words[2]) : mAppDisplay;
    if (!parent || !krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(what), 0), parent, true))
      krLog("hogprobe::action", "cannot open %s", what.c_str());
  } else if (verb == "dump" && what == "audio") {
    auto* audio = dynamic_cast<krCAudioManager*>(krIAudioManager::instanceGet());
    if (audio)
      mDump += "audio " + std::to_string(static_cast<s32>(audio->masterVolumeGet() * 100.0f + 0.5f)) + " " +
               std::string(audio->musicPathGet()) + " " + std::to_string(audio->cachedEffectCountGet()) + " " +
               std::to_string(audio->instanceRecordCountGet()) + "\n";
  } else {
    krLog("hogprobe::action", "cannot run: %s", line.c_str());
  }
  return true;
}

// The listed things' taps and drags, and the taps on the way to them, as a
// hand makes them, a frame a step: a tap pressed and let go; a drag pressed
// on the key, lifted, carried onto the lock and let go there. They play in
// their order after this action, before the script's next line.
void CHogProbeMain::listedTap(size_t most) {
  krCEntity* listEntity = mAppDisplay->entityFind(krStr("hogPickList"));
  if (!listEntity || !dynamic_cast<krCPickListGui*>(listEntity->componentGet(krNIds::krCPickListGui))) {
    mDump += "tapped none\n";
    return;
  }
  std::vector<std::string> steps;
  const auto step = [&steps](const char* kind, s32 x, s32 y) {
    steps.push_back("pointer " + std::string(kind) + " " + std::to_string(x) + " " + std::to_string(y));
    steps.push_back("wait frames 1");
  };
  const auto tap = [&step](krCEntity*, const krPoint& at) {
    step("down", at.x, at.y);
    step("up", at.x, at.y);
  };
  const auto drag = [&step](krCEntity*, const krPoint& from, const krPoint& to) {
    step("down", from.x, from.y);
    step("move", from.x, from.y + 20);
    step("move", to.x, to.y);
    step("up", to.x, to.y);
  };
  for (const listedtap::Listed& listed : listedtap::ListedTap(*mAppDisplay, "hogPickList", most, tap, drag)) {
    mDump += "tapped " + std::string(listed.item->nameGet()) + " " + std::string(listed.entry->nameGet());
    if (!listed.keys.empty()) {
      mDump += " by";
      for (const krCEntity* key : listed.keys) mDump += " " + std::string(key->nameGet());
    } else if (!listed.at) {
      mDump += " out of reach";
    } else if (dynamic_cast<const krCTaskComponent*>(krICollectableComponent::get(listed.item))) {
      mDump += " by its lock opening";
    }
    mDump += "\n";
  }
  mScript.insert(mScript.begin() + static_cast<std::ptrdiff_t>(mNextLine), steps.begin(), steps.end());
}

}  // namespace

void CGameSpecificMain::create() { start(new CHogProbeMain()); }

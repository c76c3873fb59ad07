/*
 * Plays a script of GUI actions, each at its update number, and records what the elements report.
 * The start function parses the script into a list of steps and registers the listener; update
 * then passes the steps of the current number to Run, and stop takes the listener off. Most
 * actions take effect at once, but "lift" only arms the listener, which creates the entity at the
 * next press. Every record goes through the function given to start, so start has to come before
 * the first update.
 */
#include "gui_script.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "krappcore/gui/krCButtonDelayComponent.h"
#include "krappcore/gui/krCCheckBoxComponent.h"
#include "krappcore/gui/krCDragDropComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/gui/krCSliderComponent.h"
#include "krappcore/gui/krCTextEntryComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"
#include "kvcrt/api/kv_api.h"

namespace guiscript {
namespace {

// The action is words[0] and its arguments follow. The list is never empty, because start drops
// lines with fewer than two words, and Run depends on that.
struct Step {
  s32 update;
  std::vector<std::string> words;
};

RecordFn g_record = nullptr;
std::vector<Step> g_steps;
// Set before the steps run, so messages they send at once carry this number. Those arriving
// between two updates carry the earlier one.
s32 g_update = 0;

krINode* AppDisplay() {
  krIDisplay* display = krIDisplay::instanceGet();
  return display ? display->descendantFind(krStr("AppDisplay")) : nullptr;
}

// Looks only under "AppDisplay". Null means that the node or the entity is absent; most actions
// then do nothing, while "show" records "none".
krCEntity* EntityFind(const std::string& name) {
  krINode* root = AppDisplay();
  return root ? root->entityFind(krStr(name.c_str())) : nullptr;
}

// A fixed four decimals keeps the records comparable as text: 0.5 becomes "0.5000".
std::string Fixed(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
  return text;
}

// The element messages with what they carry, and the lift on a press.
class Listener : public krIMessageListener {
 public:
  // Ahead of every element, so the press that lifts is not a button's too.
  Listener() : krIMessageListener(10) {}
  void messagesRegister() override {
    if (mRegistered) return;
    if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
      for (const krCUniqueId* id : Ids()) gui->listenerRegister(*id, this);
    if (krIInputManager* input = krIInputManager::instanceGet()) input->listenerRegister(krNIds::pointerDown, this);
    mRegistered = true;
  }
  void messagesDeregister() override {
    if (!mRegistered) return;
    mRegistered = false;
    // Each dispatcher is looked up again, so one that no longer exists is passed over.
    if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
      for (const krCUniqueId* id : Ids()) gui->listenerDeregister(*id, this);
    if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::pointerDown, this);
  }
  // The message type decides what the payload is cast to, so each branch must match the record its
  // element sends. A slider "vol" moved to 0.5 in update 12 gives
  // "element=SliderMoved:vol:0.5000@12".
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    const std::string at = "@" + std::to_string(g_update);
    if (type == krNIds::CheckBoxToggled) {
      auto* r = static_cast<krCCheckBoxComponent::ToggledRecord*>(payload);
      g_record("element=CheckBoxToggled:" + std::string(r->entityName) + ":" + (r->checked ? "1" : "0") + at);
    } else if (type == krNIds::SliderMoved || type == krNIds::SliderReleased) {
      auto* r = static_cast<krCSliderComponent::ValueRecord*>(payload);
      g_record(std::string("element=") + (type == krNIds::SliderMoved ? "SliderMoved:" : "SliderReleased:") +
               std::string(r->entityName) + ":" + Fixed(r->value) + at);
    } else if (type == krNIds::DragDropCompDragEnd) {
      // The payload is not read here, so the name and value fields stay empty but keep their
      // colons.
      g_record("element=DragDropCompDragEnd::" + at);
    } else if (type == krNIds::pointerDown && !liftName.empty()) {
      // Returning true keeps the lifting press from the listeners after this one. With no lift
      // armed, a press falls through to false and reaches them as usual.
      return lift(*static_cast<const krPointerMessageData*>(payload));
    }
    return false;
  }

  // A name that is not empty means a lift is armed; liftImage is read only then.
  std::string liftName;
  std::string liftImage;

 private:
  // As the game's draggable key does: make, hand the pointer over, attach.
  bool lift(const krPointerMessageData& data) {
    krINode* root = AppDisplay();
    krCBrushManager* brushes = krCBrushManager::instanceGet();
    // The name is not cleared on this path, so the lift stays armed for the next press.
    if (!root || !brushes) return false;
    krPoint local(0, 0);
    // The entity becomes a child of root, so its position has to be in root's space, while the
    // pointer reports world coordinates. The dragStart call below takes the world position.
    root->posWorldToLocal(data.pos, local);
    krCEntity* entity = krCDragDropComponent::dragEntityCreate(
        krStr(liftName.c_str()), brushes->brushGet(krCResourceName(krStr(liftImage.c_str()), 0), true), local);
    if (auto* drag = static_cast<krCDragDropComponent*>(entity->componentGet(krNIds::krCDragDropComponent)))
      drag->dragStart(data.pos, static_cast<s32>(data.index));
    root->childAdd(entity);
    // Disarms, so one "lift" step makes one entity.
    liftName.clear();
    return true;
  }
  // One list for registering and deregistering, so the two cannot drift apart.
  static std::vector<const krCUniqueId*> Ids() {
    return {&krNIds::CheckBoxToggled, &krNIds::SliderMoved, &krNIds::SliderReleased, &krNIds::DragDropCompDragEnd};
  }
  bool mRegistered = false;
} g_listener;

void Run(const std::vector<std::string>& w) {
  const std::string& action = w[0];
  // A missing argument reads as empty text, which strtol and strtof turn into 0: "fadeIn" alone
  // fades in with 0 ms.
  auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
  if (action == "windowed") {
    if (krIDisplay* display = krIDisplay::instanceGet()) display->screenModeSet(false);
  } else if (action == "fadeIn") {
    if (krCScreenFade* fade = krCScreenFade::instanceGet())
      fade->fadeIn(static_cast<s32>(std::strtol(arg(1).c_str(), nullptr, 10)));
  } else if (action == "load") {
    krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(arg(1).c_str()), 0), AppDisplay(), false);
  } else if (action == "valueSet") {
    if (krCEntity* e = EntityFind(arg(1)))
      if (auto* slider = static_cast<krCSliderComponent*>(e->componentGet(krNIds::krCSliderComponent)))
        slider->valueSet(std::strtof(arg(2).c_str(), nullptr));
  } else if (action == "fillRestart") {
    if (krCEntity* e = EntityFind(arg(1)))
      if (auto* delay = static_cast<krCButtonDelayComponent*>(e->componentGet(krNIds::krCButtonDelayComponent)))
        delay->fillRestart();
  } else if (action == "saved") {
    if (krCUserSavedData* data = krCUserSavedData::instanceGet())
      data->s32Set(krStr(arg(1).c_str()), static_cast<s32>(std::strtol(arg(2).c_str(), nullptr, 10)));
  } else if (action == "send") {
    if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
      gui->messageDispatch(krCUniqueId(krStr(arg(1).c_str())), krIMessageDispatcher::emptyPayloadGet());
  } else if (action == "lift") {
    // A second "lift" before any press replaces the first.
    g_listener.liftName = arg(1);
    g_listener.liftImage = arg(2);
  } else if (action == "show") {
    krCEntity* e = EntityFind(arg(1));
    if (!e) {
      g_record("shown=" + arg(1) + ":none");
      return;
    }
    std::string text;
    // The typed text wins when an entity has both components; with neither, the text stays empty.
    if (auto* entry = static_cast<krCTextEntryComponent*>(e->componentGet(krNIds::krCTextEntryComponent)))
      text = entry->textGet();
    else if (auto* label = static_cast<krCTextSpriteComponent*>(e->componentGet(krNIds::krCTextSpriteComponent)))
      text = label->textGet();
    // An entity "door" at 120,40, visible, with the text "Open" gives "shown=door:120,40:1:Open".
    g_record("shown=" + arg(1) + ":" + std::to_string(e->posGet().x) + "," + std::to_string(e->posGet().y) + ":" +
             (e->isVisible() ? "1" : "0") + ":" + text);
  } else if (action == "savedShow") {
    krCUserSavedData* data = krCUserSavedData::instanceGet();
    g_record("saved=" + arg(1) + ":" + (data ? std::string(data->strGet(krStr(arg(1).c_str()))) : std::string()));
  } else {
    // A misspelt action thus shows up in the records instead of being passed over silently.
    g_record("scriptError=" + action);
  }
}

}  // namespace

void start(RecordFn record) {
  g_record = record;
  char path[256] = {};
  if (vktConfigGetString("probe", "guiScript", path) != 0 || !path[0]) return;
  path[sizeof path - 1] = '\0';
  for (const krStr& line : krNCoreUtils::textFileReadToVector(krCResourceName(krStr(path), 0))) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
      // The carriage return counts as a separator, so a file with Windows line ends leaves none on
      // the last word. An argument cannot contain spaces.
      const size_t begin = line.find_first_not_of(" \t\r", at);
      if (begin == std::string::npos) break;
      size_t end = line.find_first_of(" \t\r", begin);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(begin, end - begin));
      at = end;
    }
    // Skips blank lines, lines that do not start with a digit, which can serve as remarks, and a
    // number without an action. "12 valueSet vol 0.5" becomes update 12 with the words "valueSet",
    // "vol" and "0.5".
    if (words.size() < 2 || !krNCoreUtils::isDigit(static_cast<u8>(words[0][0]))) continue;
    Step step{static_cast<s32>(std::strtol(words[0].c_str(), nullptr, 10)), {words.begin() + 1, words.end()}};
    g_steps.push_back(step);
  }
  g_listener.messagesRegister();
}

void update(s32 updateNumber) {
  g_update = updateNumber;
  // The whole list is searched each time, so the lines need not be sorted by number; those sharing
  // a number run in file order. A step numbered 0 never runs, as the harness counts from 1.
  for (const Step& step : g_steps)
    if (step.update == updateNumber) Run(step.words);
}

// Does nothing when no script was set, since start then registered nothing.
void stop() { g_listener.messagesDeregister(); }

}  // namespace guiscript

// The harness's GUI scenes: a layout file as the first GUI, a confirm box and
// notifications opened at chosen updates, watched nodes and confirm answers
// recorded (app_probe_gui.h).
#include "app_probe_gui.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "krappcore/gui/krCMessageBoxGui.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGuiComponent.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krINode.h"
#include "kvcrt/api/kv_api.h"

namespace probegui {
namespace {

constexpr size_t kSettingBytes = 256;

struct Notification {
  int update;
  std::string text;
};

// SettingsRead fills the settings here before the first GUI is made. The two entity pointers are
// set later and cleared by SceneDestroy, which deletes neither.
struct Scene {
  void (*record)(const std::string&) = nullptr;
  std::string gui;
  bool guiModal = true;
  int confirmAt = 0;
  std::vector<Notification> notify;
  std::vector<std::string> watch;
  // Runs parallel to watch: flag i tells whether watch[i] was found in the previous FrameUpdate,
  // so only a change is recorded.
  std::vector<bool> watchSeen;
  krCEntity* guiRoot = nullptr;  // the first GUI's entity while it lives
  krCEntity* box = nullptr;      // the confirm box opened, compared only
} g_scene;

std::string SettingText(const char* key) {
  char value[kSettingBytes] = {};
  if (vktConfigGetString("probe", key, value) != 0) return "";
  // Ends the text inside the buffer even when the value fills it, as the conversion to a string
  // stops at the first zero byte.
  value[sizeof(value) - 1] = '\0';
  return value;
}

// Cuts at commas and drops empty items, so "a,,b," gives "a" and "b". Spaces are kept as part of
// an item.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> items;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) items.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return items;
}

// The test layouts' GUI: a plain GUI that handles no click of its own.
struct ProbeGui : krIGuiComponent {
  explicit ProbeGui(krCEntity* owner) : krIGuiComponent(owner) {}
};

struct ProbeComponentFactory : krCComponentFactory {
  static void create() { install(new ProbeComponentFactory()); }
  void componentCreatorsRegister() override {
    // Keeps the framework's own component types available to the layouts; the line after only adds
    // to them.
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(krCUniqueId(krStr("TestGui")), creatorOf<ProbeGui>);
  }
};

// Hears the confirm answers on the GUI dispatcher and lets others have them.
class AnswerRecorder : public krIMessageListener {
 public:
  void messagesRegister() override {
    krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceFind();
    // Without a dispatcher the flag stays false, so a later call can still register.
    if (mRegistered || !dispatcher) return;
    dispatcher->listenerRegister(krNIds::confirmGuiYesResponse, this);
    dispatcher->listenerRegister(krNIds::confirmGuiNoResponse, this);
    mRegistered = true;
  }
  void messagesDeregister() override {
    krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceFind();
    if (!mRegistered || !dispatcher) return;
    dispatcher->listenerDeregister(krNIds::confirmGuiYesResponse, this);
    dispatcher->listenerDeregister(krNIds::confirmGuiNoResponse, this);
    mRegistered = false;
  }
  // Registered for two messages only, so a type that is not the yes answer is taken as the no
  // answer. A further message registered here would need its own case.
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    const char* name = type == krNIds::confirmGuiYesResponse ? "confirmGuiYesResponse" : "confirmGuiNoResponse";
    // The payload is compared as an address and not read, so it does not matter what it points to.
    // The null test keeps an answer without payload from matching a box that was never opened.
    g_scene.record(std::string("answer=") + name + "@" + std::to_string(mUpdate) + ":" +
                   (payload != nullptr && payload == g_scene.box ? "own" : "other"));
    return false;
  }
  // Set at the start of FrameUpdate. An answer that arrives before the next call carries the
  // number of the update last begun.
  int mUpdate = 0;

 private:
  bool mRegistered = false;
} g_answers;

}  // namespace

void SettingsRead(void (*record)(const std::string&)) {
  g_scene.record = record;
  g_scene.gui = SettingText("gui");
  s32 modal = 1;
  // A failed read leaves the default in place, which is modal.
  if (vktConfigGetInt("probe", "guiModal", &modal) == 0) g_scene.guiModal = modal != 0;
  s32 confirmAt = 0;
  if (vktConfigGetInt("probe", "confirmAt", &confirmAt) == 0) g_scene.confirmAt = confirmAt;
  for (const std::string& item : Split(SettingText("notify"))) {
    // "10:Find the key" gives update 10 and the text "Find the key": strtol stops at the colon,
    // and later colons stay in the text. An item without a colon is skipped. A text cannot hold a
    // comma, since Split has already cut there.
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    g_scene.notify.push_back({static_cast<int>(std::strtol(item.c_str(), nullptr, 10)), item.substr(colon + 1)});
  }
  g_scene.watch = Split(SettingText("watch"));
  // Starting from false makes a node that already exists at the first update count as newly found.
  g_scene.watchSeen.assign(g_scene.watch.size(), false);
}

void ComponentFactoryCreate() { ProbeComponentFactory::create(); }

bool FirstGuiCreate(krINode* appDisplay) {
  // Comes before the early return so that answers are recorded with the framework's own first GUI
  // too.
  g_answers.messagesRegister();
  if (g_scene.gui.empty()) return false;
  g_scene.guiRoot = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(g_scene.gui.c_str()), 0), appDisplay,
                                                       g_scene.guiModal);
  // The screen starts covered until something fades it in, as the splash
  // does; this GUI is shown at once.
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeIn(0);
  return true;
}

void FrameUpdate(int n) {
  g_answers.mUpdate = n;
  // Updates are counted from 1, so the default confirmAt of 0 never matches. The box needs the GUI
  // from the gui setting as its parent; with the default first GUI none is opened.
  if (n == g_scene.confirmAt && g_scene.guiRoot)
    g_scene.box = krCConfirmBoxGui::confirmBoxCreate(g_scene.guiRoot, krStr("Sure?"));
  for (const Notification& notification : g_scene.notify)
    if (notification.update == n && krCNotificationsGui::instanceGet())
      krCNotificationsGui::instanceGet()->notificationAdd(krStr(notification.text.c_str()));
  krINode* root = krIDisplay::instanceGet();
  // Records changes, not states: a node found in updates 5 to 8 gives one "node" line at 5 and one
  // "gone" line at 9. Without a display root the flags are left as they were.
  for (size_t i = 0; i < g_scene.watch.size() && root; ++i) {
    krINode* node = root->descendantFind(krStr(g_scene.watch[i].c_str()));
    if (node && !g_scene.watchSeen[i]) {
      const krINode* parent = node->parentGet();
      g_scene.record("node=" + g_scene.watch[i] + "@" + std::to_string(n) + ":" +
                     (parent ? std::string(parent->nameGet().c_str()) : std::string("none")));
    } else if (!node && g_scene.watchSeen[i]) {
      g_scene.record("gone=" + g_scene.watch[i] + "@" + std::to_string(n));
    }
    g_scene.watchSeen[i] = node != nullptr;
  }
}

// Must run while the GUI dispatcher still exists, or the listener cannot be taken off it. Clearing
// guiRoot also stops a later FrameUpdate from opening a box over a GUI that is gone.
void SceneDestroy() {
  g_answers.messagesDeregister();
  g_scene.guiRoot = nullptr;
  g_scene.box = nullptr;
}

}  // namespace probegui

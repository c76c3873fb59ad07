// The framework's test harness in the real host: the framework's main runs
// this module's application object (CGameSpecificMain.h). [probe] settings:
//   scenario    "run" (default): the framework's start, its frames until a quit
//               condition, its shut-down;
//               "steps": before that, an application of its own is started,
//               given update(201) and update(200), shut down and shut down
//               again (the second is refused on the runtime's debug output)
//   quitAt      the update at which the application asks to quit (0: never)
//   slowUpdate, slowMs  that update takes this long more (a frame a loaded
//               machine draws slowly)
//   stepMs, frames  when both are set, the probe runs that many frames itself
//               with this fixed step (yield, keyboard and pointer, update),
//               then asks the runtime to quit, so main's loop ends before it
//               runs a frame of its own
//   listen      messages to record, "FullScreenToggle,enterClient": offered by
//               the GUI dispatcher or the input manager, never handled
//   guiScript   a data file of GUI actions by update (gui_script.h)
//   readFrames  frames to read back, "3,10": frame n's picture is read at the
//               start of update n + 1 (or at the end) into ram://frame<n>.rgba
//               (rows bottom-up, 4 bytes a pixel)
// Everything recorded goes to ram://app.txt when the application object is
// deleted, as "name=value" lines:
//   hook=<name>:<services>  each hook in order with the services that exist
//                           as it runs (D debug, A audio, U user saved data,
//                           G GUI dispatcher, W display, N "AppDisplay",
//                           I input, C component and E entity factory,
//                           S software cursor)
//   renderer=<sprites>x<material changes>, autoTestNode=<0|1>  at the first GUI
//   steps=<dt>,<dt>         what frameUpdate saw of the "steps" updates
//   update=<ms>,<dt>        each frame: its time since the start, its step
//   read=<n>:<w>x<h>        each frame read back
//   message=<name>@<n>      each message listened for, after n updates had run
// The GUI scenes' settings and records are listed in app_probe_gui.h.
// Later tests add their scenarios to the table at the end of this file.
#include "CGameSpecificMain.h"
#include "gui_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krCSoftwareCursor.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAutoTestManager.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krCSavedData.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krIMessageListener.h"
#include "kvcrt/api/kv_api.h"

#include "app_probe_gui.h"

namespace {

constexpr GLenum kGlViewport = 0x0BA2, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401;
constexpr size_t kSettingBytes = 256;

struct Harness {
  std::string scenario = "run";
  s32 quitAt = 0;
  s32 slowUpdate = 0, slowMs = 0;
  s32 stepMs = 0;
  s32 frames = 0;
  std::vector<std::string> listen;
  std::vector<s32> readFrames;
  u64 startMs = 0;
  s32 updates = 0;  // updates run by the main loop so far
  std::vector<std::string> lines;
  bool countingSteps = false;
  std::vector<s32> steps;
} g_harness;

void Record(const std::string& line) { g_harness.lines.push_back(line); }

s32 SettingInt(const char* key, s32 fallback) {
  s32 value = fallback;
  if (vktConfigGetInt("probe", key, &value) != 0) value = fallback;
  return value;
}

std::string SettingText(const char* key, const char* fallback) {
  char value[kSettingBytes] = {};
  if (vktConfigGetString("probe", key, value) != 0) return fallback;
  value[sizeof(value) - 1] = '\0';
  return value;
}

std::vector<std::string> SettingList(const char* key) {
  std::vector<std::string> items;
  const std::string text = SettingText(key, "");
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) items.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return items;
}

void SettingsRead() {
  g_harness.scenario = SettingText("scenario", "run");
  g_harness.quitAt = SettingInt("quitAt", 0);
  g_harness.slowUpdate = SettingInt("slowUpdate", 0);
  g_harness.slowMs = SettingInt("slowMs", 0);
  g_harness.stepMs = SettingInt("stepMs", 0);
  g_harness.frames = SettingInt("frames", 0);
  g_harness.listen = SettingList("listen");
  for (const std::string& frame : SettingList("readFrames"))
    g_harness.readFrames.push_back(static_cast<s32>(std::strtol(frame.c_str(), nullptr, 10)));
  probegui::SettingsRead(Record);
}

// Records the messages it was asked for, on both dispatchers, and lets every
// other listener have them too.
class MessageRecorder : public krIMessageListener {
 public:
  void messagesRegister() override {
    if (mRegistered) return;
    forEach(&krIMessageDispatcher::listenerRegister);
    mRegistered = true;
  }
  void messagesDeregister() override {
    if (!mRegistered) return;
    forEach(&krIMessageDispatcher::listenerDeregister);
    mRegistered = false;
  }
  bool messageProcess(const krCUniqueId& type, void*) override {
    for (const std::string& name : g_harness.listen)
      if (krCUniqueId(krStr(name.c_str())) == type)
        Record("message=" + name + "@" + std::to_string(g_harness.updates));
    return false;
  }

 private:
  void forEach(void (krIMessageDispatcher::*change)(const krCUniqueId&, krIMessageListener*)) {
    krIMessageDispatcher* dispatchers[] = {krCGuiMessageDispatcher::instanceFind(), krIInputManager::instanceFind()};
    for (krIMessageDispatcher* dispatcher : dispatchers)
      if (dispatcher)
        for (const std::string& name : g_harness.listen) (dispatcher->*change)(krCUniqueId(krStr(name.c_str())), this);
  }
  bool mRegistered = false;
} g_recorder;

// Frames with a fixed step, as main's loop runs them but for the clock.
void FixedFramesRun(krCAppCoreMain* app) {
  for (s32 frame = 0; frame < g_harness.frames; ++frame) {
    vktDeviceYield(0);
    vktKeyboardUpdate();
    vktPointerUpdate();
    if (app->update(g_harness.stepMs)) break;
  }
  vktDeviceRequestQuit();
}

void RecordsWrite() {
  std::string text;
  for (const std::string& line : g_harness.lines) text += line + "\n";
  if (vktFile* file = vktFileOpen("ram://app.txt", "wb")) {
    vktFileWrite(text.data(), 1, text.size(), file);
    vktFileClose(file);
  }
}

bool ReadWanted(s32 frame) {
  for (s32 wanted : g_harness.readFrames)
    if (wanted == frame) return true;
  return false;
}

// The picture the last present showed, as it stands in the surface.
void FrameRead(s32 frame) {
  GLint viewport[4] = {};
  glGetIntegerv(kGlViewport, viewport);
  const s32 width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return;
  std::vector<u8> pixels(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, kGlRgba, kGlUnsignedByte, pixels.data());
  char path[64];
  std::snprintf(path, sizeof path, "ram://frame%d.rgba", frame);
  if (vktFile* file = vktFileOpen(path, "wb")) {
    vktFileWrite(pixels.data(), 1, pixels.size(), file);
    vktFileClose(file);
  }
  Record("read=" + std::to_string(frame) + ":" + std::to_string(width) + "x" + std::to_string(height));
}

// The singletons' quiet existence tests, which their classes keep for themselves.
struct UserDataSeen : krCUserSavedData {
  using krCUserSavedData::instanceExists;
};
struct ComponentFactorySeen : krCComponentFactory {
  using krCComponentFactory::instanceExists;
};
struct EntityFactorySeen : krCEntityFactory {
  using krCEntityFactory::instanceExists;
};

std::string Services(const krINode* appDisplay) {
  std::string s;
  if (krIDebug::instanceFind()) s += 'D';
  if (krIAudioManager::instanceFind()) s += 'A';
  if (UserDataSeen::instanceExists()) s += 'U';
  if (krCGuiMessageDispatcher::instanceFind()) s += 'G';
  if (krIDisplay::instanceGet()) s += 'W';
  // The node dies with the display root; after that the pointer is stale.
  if (appDisplay && krIDisplay::instanceGet()) s += 'N';
  if (krIInputManager::instanceFind()) s += 'I';
  if (ComponentFactorySeen::instanceExists()) s += 'C';
  if (EntityFactorySeen::instanceExists()) s += 'E';
  if (krCSoftwareCursor::instanceGet()) s += 'S';
  return s;
}

// "steps": a whole life before the real one, with the two long steps and a
// second shut-down.
void StepsScenario() {
  auto* app = new CGameSpecificMain();
  krCAppCoreMain::instanceSet(app);
  app->initialise();
  if (!krCAppCoreMain::instanceGet()) return;
  g_harness.countingSteps = true;
  app->update(201);
  app->update(200);
  g_harness.countingSteps = false;
  std::string steps;
  for (s32 dt : g_harness.steps) steps += (steps.empty() ? "" : ",") + std::to_string(dt);
  Record("steps=" + steps);
  krCAppCoreMain::destroy();
  krCAppCoreMain::destroy();
  Record("secondDestroyDone=1");
}

}  // namespace

void CGameSpecificMain::create() {
  SettingsRead();
  g_harness.startMs = vktTimerGetMs();
  if (g_harness.scenario == "steps") StepsScenario();
  auto* app = new CGameSpecificMain();
  krCAppCoreMain::instanceSet(app);
  app->initialise();
  if (!krCAppCoreMain::instanceGet()) return;
  g_recorder.messagesRegister();
  guiscript::start(&Record);
  if (g_harness.stepMs > 0 && g_harness.frames > 0) FixedFramesRun(app);
}

CGameSpecificMain::~CGameSpecificMain() {
  // The last frame drawn has not been read back by a following update.
  if (ReadWanted(g_harness.updates)) FrameRead(g_harness.updates);
  Record("deleted=1");
  RecordsWrite();
}

void CGameSpecificMain::hookNote(const char* hook) { Record(std::string("hook=") + hook + ":" + Services(mAppDisplay)); }

void CGameSpecificMain::savedDataCreate() {
  hookNote("savedDataCreate");
  krCAppCoreMain::savedDataCreate();
}

void CGameSpecificMain::appDisplayCreate() {
  hookNote("appDisplayCreate");
  krCAppCoreMain::appDisplayCreate();
}

void CGameSpecificMain::extraServicesCreate() { hookNote("extraServicesCreate"); }

void CGameSpecificMain::factoriesCreate() {
  hookNote("factoriesCreate");
  probegui::ComponentFactoryCreate();
  krCEntityFactory::create();
}

void CGameSpecificMain::messageDispatchersCreate() { hookNote("messageDispatchersCreate"); }

void CGameSpecificMain::notificationsGuiCreate() {
  hookNote("notificationsGuiCreate");
  krCAppCoreMain::notificationsGuiCreate();
}

void CGameSpecificMain::screenFadeCreate() {
  hookNote("screenFadeCreate");
  krCAppCoreMain::screenFadeCreate();
}

void CGameSpecificMain::extraSingletonsCreate() { hookNote("extraSingletonsCreate"); }

void CGameSpecificMain::softwareCursorCreate() {
  hookNote("softwareCursorCreate");
  krCAppCoreMain::softwareCursorCreate();
}

void CGameSpecificMain::firstGuiCreate() {
  hookNote("firstGuiCreate");
  // The renderer and the automatic tests are made just before: both exist.
  const krIRenderer* renderer = krIRenderer::instanceGet();
  Record("renderer=" + std::to_string(renderer->maxSpritesGet()) + "x" +
         std::to_string(renderer->maxMaterialChangesGet()));
  Record(std::string("autoTestNode=") +
         (krCAutoTestManager::instanceGet()->appDisplayGet() == mAppDisplay && mAppDisplay ? "1" : "0"));
  if (!probegui::FirstGuiCreate(mAppDisplay)) krCAppCoreMain::firstGuiCreate();
}

void CGameSpecificMain::shutdownPrepare() {
  hookNote("shutdownPrepare");
  probegui::SceneDestroy();
  g_recorder.messagesDeregister();
  guiscript::stop();
}

void CGameSpecificMain::extraFactoriesDestroy() { hookNote("extraFactoriesDestroy"); }

void CGameSpecificMain::extraServicesDestroy() { hookNote("extraServicesDestroy"); }

void CGameSpecificMain::messageDispatchersDestroy() {
  hookNote("messageDispatchersDestroy");
  krCAppCoreMain::messageDispatchersDestroy();
}

void CGameSpecificMain::frameUpdate(s32 dtMs) {
  if (g_harness.countingSteps) {
    g_harness.steps.push_back(dtMs);
    return;
  }
  // Frame n was presented by the update before this one.
  if (ReadWanted(g_harness.updates)) FrameRead(g_harness.updates);
  ++g_harness.updates;
  probegui::FrameUpdate(g_harness.updates);
  Record("update=" + std::to_string(vktTimerGetMs() - g_harness.startMs) + "," + std::to_string(dtMs));
  guiscript::update(g_harness.updates);
  if (g_harness.quitAt != 0 && g_harness.updates == g_harness.quitAt) quitSet(true);
  if (g_harness.slowUpdate != 0 && g_harness.updates == g_harness.slowUpdate)
    for (const u64 end = vktTimerGetMs() + u64(g_harness.slowMs); vktTimerGetMs() < end;) {
    }
}

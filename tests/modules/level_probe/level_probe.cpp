// A game module for the level tests: its application object runs the
// framework's start sequence with the hidden-object saved data, dispatcher,
// factories and collection-effect factory, then builds the level named by
// [probe] level and runs fixed 16 ms updates ([probe] updates). At update
// [probe] hint it sends "ghostHintButtonPressed". Frames listed in [probe]
// read are read back into ram://frame<N>.rgba (rows from the top, RGBA).
// ram://report.txt gets "key=value" lines: the scenes the level asked for,
// how many items were announced collected and the state of [probe] item.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_state.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIMessageListener.h"
#include "krhogcore/components/krCCollectionEffectFactory.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krIHogLevel.h"
#include "kvcrt/api/kv_api.h"
#include "tests/support/probe_support.h"

namespace {

using probe::IntSetting;
using probe::Setting;
using probe::WriteFile;

std::string g_report;

void FrameSave(s32 update) { probe::FrameSave(update); }

class ProbeApp : public krCAppCoreMain {
 protected:
  void savedDataCreate() override {
    krCHogGlobalSavedData::create();
    krCHogUserSavedData::create();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
  }
  void factoriesCreate() override {
    krCHogComponentFactory::create();
    krCHogEntityFactory::create();
    krCCollectionEffectFactory::create();
  }
  void messageDispatchersCreate() override { krCHogMessageDispatcher::create(); }
  void extraFactoriesDestroy() override { krCCollectionEffectFactory::destroy(); }
  void messageDispatchersDestroy() override {
    krCAppCoreMain::messageDispatchersDestroy();
    krCHogMessageDispatcher::destroy();
  }
  void firstGuiCreate() override {}
};

struct Collections : krIMessageListener {
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void*) override {
    ++count;
    return false;
  }
  int count = 0;
};

}  // namespace

int main(int, char**) {
  if (!probe::RendererStart()) return 0;
  krCAppCoreMain::instanceSet(new ProbeApp());
  krCAppCoreMain::instanceGet()->initialise();
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app) return 0;
  krIHogLevel::sceneCallsSet({[](const krStr& scene) { g_report += "scene=" + scene + "\n"; }, nullptr});
  Collections collections;
  krCHogMessageDispatcher::instanceGet()->listenerRegister(krNIds::CollectableEntityCollected, &collections);

  krIHogLevel* level = krIHogLevel::create(Setting("level").c_str());
  g_report += std::string("level=") + (level ? "built" : "none") + "\n";
  const std::string reads = "," + Setting("read") + ",";
  const s32 updates = IntSetting("updates", 5);
  const s32 hint = IntSetting("hint", -1);
  app->update(16);
  krCScreenFade::instanceGet()->fadeIn(1);  // clear from the next update on
  for (s32 update = 1; update <= updates; ++update) {
    vktDeviceYield(0);
    if (update == hint)
      krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::ghostHintButtonPressed,
                                                              krIMessageDispatcher::emptyPayloadGet());
    app->update(16);
    if (reads.find("," + std::to_string(update) + ",") != std::string::npos) FrameSave(update);
  }
  g_report += "collected=" + std::to_string(collections.count) + "\n";
  if (krIHogLevel* shown = krIHogLevel::instanceGet()) {
    krCEntity* item = shown->entityFind(krStr(Setting("item").c_str()));
    if (krICollectableComponent* collectable = krICollectableComponent::get(item))
      g_report += "itemState=" + std::to_string(collectable->stateGet()) + "\n";
  }
  krCHogMessageDispatcher::instanceGet()->listenerDeregister(krNIds::CollectableEntityCollected, &collections);
  krCAppCoreMain::destroy();
  KvZrTerminate();
  WriteFile("ram://report.txt", g_report.data(), g_report.size());
  return 0;
}

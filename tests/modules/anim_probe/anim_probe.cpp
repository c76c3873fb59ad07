// A game module for the animation tests: its application object runs the
// framework's start sequence, hides the screen fade, then puts one entity
// with an animating sprite component per [probe] entity setting on the
// canvas and runs [probe] updates steps of [probe] step ms.
//   entities   "xml,x,y|xml,x,y|..." (positions from the canvas centre);
//              entities1 to entities9 go on with the list, as a setting's
//              value holds 127 characters at most
//   emitters   "particle file,x,y|..." entities with a particle emitter
//              component; their live count goes to "count<N>=" per update
//   move       an update number before which the first emitter's entity
//              moves 100 px right
//   seed       the framework's random seed (default 1)
//   read       comma-separated update numbers whose frame is read back into
//              ram://frame<N>.rgba (rows from the top, RGBA); 0 is the frame
//              drawn as the entities appear
//   long       an update number whose step is 2500 ms instead
//   reset      an update number before which the first entity is reset
// Per update the first entity's frame, key index and playing flag go to
// ram://report.txt ("frame<N>=", "key<N>=", "playing<N>="), then "looping",
// "shared" (every entity plays the first one's data) and "cursor"/"caret"
// (frames and timelines of the software cursor's and the caret's files).
// The framework's reports go to ram://log.txt.
//   bench      tools/spritebench --particles: [probe] bench emitters of
//              particles/bench.txt on a 5-wide grid, [probe] frames frames of
//              16 ms updated and drawn, a pixel read back after each; writes
//              ram://particles.txt with the nanoseconds and the live count
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_state.h"
#include "krappcore/animation/krCAnimatingSprite.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/particles/krCParticleEmitter.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"
#include "kvcrt/api/kv_api.h"
#include "tests/support/probe_support.h"

namespace {

using probe::IntSetting;
using probe::Setting;
using probe::WriteFile;

std::string g_report;
void Report(const std::string& key, long value) { g_report += key + "=" + std::to_string(value) + "\n"; }

void FrameSave(s32 update) { g_report += probe::FrameSave(update); }

class ProbeApp : public krCAppCoreMain {
 protected:
  void savedDataCreate() override {
    krCAppCoreMain::savedDataCreate();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
  }
};

krCAnimatingSpriteComponent* AnimationAdd(const std::string& xml, s32 x, s32 y) {
  auto* entity = new krCEntity(krStr("anim"));
  entity->posXYSet(x, y);
  auto* component =
      static_cast<krCAnimatingSpriteComponent*>(entity->componentAdd(krNIds::krCAnimatingSpriteComponent));
  krCVariableTable settings;
  settings.strSet("xml", xml);
  component->initialiseFromVariableTable(settings);
  krCAppCoreMain::instanceGet()->appDisplayChildAdd(entity);
  return component;
}

krCParticleEmitterComponent* EmitterAdd(const std::string& file, s32 x, s32 y) {
  auto* entity = new krCEntity(krStr("emitter"));
  entity->posXYSet(x, y);
  auto* component =
      static_cast<krCParticleEmitterComponent*>(entity->componentAdd(krNIds::krCParticleEmitterComponent));
  krCAppCoreMain::instanceGet()->appDisplayChildAdd(entity);
  krCVariableTable settings;
  settings.strSet("particleFile", file);
  component->initialiseFromVariableTable(settings);
  return component;
}

// "xml,x,y|..." with its continuations key1 to key9, each entry handed on.
template <typename Add>
void ListRead(const char* key, Add add) {
  std::string list = Setting(key);
  for (int more = 1; more <= 9; ++more) {
    const std::string next = key + std::to_string(more), rest = Setting(next.c_str());
    if (!rest.empty()) list += "|" + rest;
  }
  while (!list.empty()) {
    const size_t end = list.find('|');
    const std::string one = list.substr(0, end);
    list = end == std::string::npos ? "" : list.substr(end + 1);
    const size_t c1 = one.find(','), c2 = one.find(',', c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) continue;
    add(one.substr(0, c1), std::atoi(one.substr(c1 + 1, c2 - c1 - 1).c_str()), std::atoi(one.substr(c2 + 1).c_str()));
  }
}

// Frames and timelines of a data file, read through the persistent cache as
// the software cursor and the caret do.
void DataReport(const char* key, const char* path) {
  krCAnimationDataInstance* data =
      krCAnimationDataManager::instanceGet()->persistentAnimationDataGet(krCResourceName(path, 0), false);
  g_report += std::string(key) + "=" + std::to_string(data->mFrames.size()) + "," +
              std::to_string(data->mTimelines.size()) + "\n";
}

using HighResTimerFn = u64 (*)();

void Bench(krCAppCoreMain* app, s32 emitterCount) {
  const s32 frames = IntSetting("frames", 300);
  HighResTimerFn timer[1] = {nullptr};
  if (vktExtGet("vktHighResTimer", timer, s32(sizeof timer)) != 0) return;
  // Room for every particle in one batch (the application's renderer keeps 1,023).
  krIRenderer::create(16384, 1024);
  const s32 width = s32(g_kvZr->logicalWidth), height = s32(g_kvZr->logicalHeight);
  std::vector<krCParticleEmitterComponent*> emitters;
  for (s32 i = 0; i < emitterCount; ++i)
    emitters.push_back(EmitterAdd("particles/bench.txt", (i % 5) * width / 5 + width / 10 - width / 2,
                                  (i / 5) * height / 4 + height / 8 - height / 2 + 40));
  auto frame = [&] {
    app->update(16);
    u8 pixel[4];  // one pixel read back, as the bare loop does, so both wait for the frame
    ::glReadPixels(0, 0, 1, 1, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixel);
  };
  frame();  // outside the timing
  const u64 start = timer[0]();
  for (s32 n = 1; n <= frames; ++n) frame();
  const u64 elapsed = timer[0]() - start;
  s32 alive = 0;
  for (auto* emitter : emitters) alive += emitter->emitterGet() ? emitter->emitterGet()->particleCountGet() : 0;
  char text[160];
  const int length = std::snprintf(text, sizeof text, "frames=%d\nparticles=%d\nsprites=%d\nnanoseconds=%llu\n",
                                   frames, alive, krIRenderer::instanceGet()->spriteCountGet(),
                                   (unsigned long long)elapsed);
  WriteFile("ram://particles.txt", text, size_t(length));
}

}  // namespace

int main(int, char**) {
  if (!probe::RendererStart()) return 0;
  krCAppCoreMain::instanceSet(new ProbeApp());
  krCAppCoreMain::instanceGet()->initialise();
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app) return 0;
  krCScreenFade::instanceGet()->visibleSet(false);
  app->update(16);
  if (const s32 bench = IntSetting("bench", 0); bench > 0) {
    krNCoreUtils::randomSeed(1);
    Bench(app, bench);
    krCAppCoreMain::destroy();
    KvZrTerminate();
    return 0;
  }

  const std::string reads = "," + Setting("read") + ",";
  const s32 updates = IntSetting("updates", 10), step = IntSetting("step", 20);
  const s32 longAt = IntSetting("long", -1), resetAt = IntSetting("reset", -1);
  krNCoreUtils::randomSeed(u32(IntSetting("seed", 1)));
  const s32 moveAt = IntSetting("move", -1);
  std::vector<krCAnimatingSpriteComponent*> anims;
  ListRead("entities", [&](const std::string& xml, s32 x, s32 y) { anims.push_back(AnimationAdd(xml, x, y)); });
  std::vector<krCParticleEmitterComponent*> emitters;
  ListRead("emitters", [&](const std::string& file, s32 x, s32 y) { emitters.push_back(EmitterAdd(file, x, y)); });
  app->update(0);
  if (reads.find(",0,") != std::string::npos) FrameSave(0);
  for (s32 update = 1; update <= updates; ++update) {
    vktDeviceYield(0);
    if (update == resetAt && !anims.empty()) anims[0]->reset();
    if (update == moveAt && !emitters.empty()) {
      krCEntity* entity = emitters[0]->entityGet();
      entity->posXYSet(entity->posGet().x + 100, entity->posGet().y);
    }
    app->update(update == longAt ? 2500 : step);
    if (!anims.empty() && anims[0]->animatingSpriteGet()) {
      const krCAnimatingSprite& sprite = *anims[0]->animatingSpriteGet();
      Report("frame" + std::to_string(update), sprite.frameGet());
      Report("key" + std::to_string(update), sprite.keyIndexGet());
      Report("playing" + std::to_string(update), sprite.isPlaying());
    }
    if (!emitters.empty() && emitters[0]->emitterGet())
      Report("count" + std::to_string(update), emitters[0]->emitterGet()->particleCountGet());
    if (reads.find("," + std::to_string(update) + ",") != std::string::npos) FrameSave(update);
  }
  if (!anims.empty() && anims[0]->animatingSpriteGet()) {
    Report("looping", anims[0]->animatingSpriteGet()->isLooping());
    bool shared = true;
    for (auto* anim : anims) shared = shared && anim->animationDataGet() == anims[0]->animationDataGet();
    Report("shared", shared);
  }
  DataReport("cursor", "cursors/software/default.xml");
  DataReport("caret", "gui/misc/caret.xml");
  krCAppCoreMain::destroy();
  KvZrTerminate();
  WriteFile("ram://report.txt", g_report.data(), g_report.size());
  return 0;
}

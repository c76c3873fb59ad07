// A game module for the sprite tests: its application object runs the
// framework's start sequence, then [probe] scene builds a scene from the data
// folder, and the frame loop runs fixed 16 ms steps. Frames listed in [probe]
// read (comma-separated update numbers, 0 the frame before the scene acts)
// are read back with glReadPixels into ram://frame<N>.rgba (rows from the top,
// RGBA). What the scene sees goes to ram://report.txt as "key=value" lines;
// the framework's reports to ram://log.txt. The report ends with the last
// batch: sprites taken, jobs, sprite run sizes and draw calls.
//   sprite     one sprite entity, "image" at (posX, posY)
//   page       [probe] page loaded as a texture page; "left" and "right" drawn
//              at (-64, 0) and (64, 0)
//   blend      a white full-canvas sprite under a half-transparent red one
//   runs       sprites of materials A, A, B, A (the fade hidden)
//   add        an opaque (0x30, 0x20, 0x10) sprite in add mode over 0x40 grey
//   many       [probe] count 2 x 2 sprites on a grid, the material changing
//              every 100 sprites (the fade hidden)
//   fade       a white full-canvas sprite under the screen fade, fadeIn(500):
//              per update the alpha, the master volume and the messages
//   lights     an ambient and a directional light added, a third refused,
//              then removed: the engine's light slots and lighting flags; a
//              projection set
//   text       a red text sprite, [probe] text in fonts/dejavusans.ttf at 12,
//              formatting rectangle 160 x 60, centred on (0, 0)
//   layers     a red 128 x 64 sprite, a white text sprite ("HHHH", 16) and a
//              blue 32 x 64 sprite at (0, 0), added in that order
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_state.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krappcore/impl/velmorand/krCRenderer.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krCLight.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIMessageListener.h"
#include "kvcrt/api/kv_api.h"

namespace {

std::string Setting(const char* key, const char* fallback = "") {
  char value[512] = "";
  if (vktConfigGetString("probe", key, value) != 0) return fallback;
  return value;
}

s32 IntSetting(const char* key, s32 fallback) {
  s32 value = fallback;
  if (vktConfigGetInt("probe", key, &value) != 0) value = fallback;
  return value;
}

std::string g_report;
void Report(const char* format, double a = 0, double b = 0, double c = 0) {
  char line[256];
  std::snprintf(line, sizeof line, format, a, b, c);
  g_report += line;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  if (vktFile* file = vktFileOpen(path.c_str(), "wb")) {
    vktFileWrite(data, 1, size, file);
    vktFileClose(file);
  }
}

// The frame on screen, rows from the top.
void FrameSave(s32 update) {
  const s32 width = s32(g_kvZr->deviceWidth), height = s32(g_kvZr->deviceHeight);
  std::vector<u8> pixels(size_t(width) * size_t(height) * 4), rows(pixels.size());
  ::glReadPixels(0, 0, width, height, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixels.data());
  const size_t pitch = size_t(width) * 4;
  for (s32 y = 0; y < height; ++y) std::memcpy(&rows[size_t(y) * pitch], &pixels[size_t(height - 1 - y) * pitch], pitch);
  WriteFile("ram://frame" + std::to_string(update) + ".rgba", rows.data(), rows.size());
  Report("size=%.0fx%.0f\n", width, height);
}

class ProbeApp : public krCAppCoreMain {
 protected:
  // The test's canvas is the window: never full screen.
  void savedDataCreate() override {
    krCAppCoreMain::savedDataCreate();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
  }
};

struct Recorder : krIMessageListener {
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId& type, void*) override {
    if (type == krNIds::FadeInComplete) seen += "FadeInComplete;";
    if (type == krNIds::FadeOutComplete) seen += "FadeOutComplete;";
    return false;
  }
  std::string seen;
};

krCSpriteComponent* SpriteAdd(const char* name, const std::string& image, s32 x, s32 y, const char* hitMap = "false") {
  auto* entity = new krCEntity(krStr(name));
  entity->posXYSet(x, y);
  auto* sprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent));
  krCVariableTable settings;
  settings.strSet("image", image);
  settings.strSet("hitMap", hitMap);
  sprite->initialiseFromVariableTable(settings);
  krCAppCoreMain::instanceGet()->appDisplayChildAdd(entity);
  return sprite;
}

void TextAdd(const char* name, const std::string& text, s32 size, const char* colour) {
  auto* entity = new krCEntity(krStr(name));
  auto* label = static_cast<krCTextSpriteComponent*>(entity->componentAdd(krNIds::krCTextSpriteComponent));
  krCVariableTable settings;
  settings.strSet("name", name);
  settings.strSet("font", "fonts/dejavusans.ttf");
  settings.strSet("fontSize", std::to_string(size));
  settings.strSet("width", "160");
  settings.strSet("height", "60");
  settings.strSet("colourRGBA", colour);
  label->initialiseFromVariableTable(settings);
  label->textSet(krStr(text.c_str()));
  krCAppCoreMain::instanceGet()->appDisplayChildAdd(entity);
}

// The last batch: sprites taken, jobs, each sprite run's size and draw calls.
void BatchReport() {
  auto* renderer = static_cast<krCRenderer*>(krIRenderer::instanceGet());
  std::string runs;
  for (s32 run = 0; run < renderer->spriteRunCountGet(); ++run)
    runs += (run ? "," : "") + std::to_string(renderer->spriteRunSizeGet(run));
  char line[256];
  std::snprintf(line, sizeof line, "sprites=%d\njobs=%d\nruns=%s\ndraws=%d\n", renderer->spriteCountGet(),
                renderer->jobCountGet(), runs.c_str(), renderer->drawCallsGet());
  g_report += line;
}

}  // namespace

// The engine's two light slots (type, colour, direction) and lighting flags.
void LightsReport(const char* when) {
  char line[256];
  for (int slot = 0; slot < 2; ++slot) {
    const KvZrLight& l = g_kvZr->lights[slot];
    std::snprintf(line, sizeof line, "%s.slot%d=%d;%d,%d,%d;%.3f,%.3f,%.3f\n", when, slot, l.type, l.colour[0],
                  l.colour[1], l.colour[2], l.direction[0], l.direction[1], l.direction[2]);
    g_report += line;
  }
  std::snprintf(line, sizeof line, "%s.flags=%x\n", when, (g_kvZr->renderFlags >> 11) & 0xF);
  g_report += line;
}

void Lights() {
  krIRenderer* renderer = krIRenderer::instanceGet();
  auto ambient = std::make_shared<krCLight>(0, krCColour(1, 0.5f, 0, 1));
  auto sun = std::make_shared<krCLight>(1, krCColour(0, 0, 1, 1), 0, 3, 4);
  auto third = std::make_shared<krCLight>(0, krCColour(1, 1, 1, 1));
  renderer->lightAdd(ambient);
  renderer->lightAdd(sun);
  LightsReport("added");
  renderer->lightAdd(third);
  char line[96];
  std::snprintf(line, sizeof line, "indices=%d,%d,%d\n", ambient->mLightIndex, sun->mLightIndex, third->mLightIndex);
  g_report += line;
  renderer->lightRemove(sun);
  LightsReport("sunless");
  renderer->lightRemove(ambient);
  LightsReport("removed");
  std::snprintf(line, sizeof line, "detached=%d\n", ambient->mLightIndex == krCLight::kDetached);
  g_report += line;
  // Near 1, far 3, a right-angle field of view.
  renderer->projectionSet(1.0f, 3.0f, 1.5707964f);
  const float* m = g_kvZr->userProjection;
  std::snprintf(line, sizeof line, "projection=%d;%.4f,%.4f,%.4f,%.4f,%.4f\n", g_kvZr->userProjectionValid, m[0], m[5],
                m[10], m[11], m[14]);
  g_report += line;
}

int main(int, char**) {
  if (!KvZrInit()) {
    g_report = "renderer=none\n";
    WriteFile("ram://report.txt", g_report.data(), g_report.size());
    return 0;
  }
  krCAppCoreMain::instanceSet(new ProbeApp());
  krCAppCoreMain::instanceGet()->initialise();
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app) return 0;

  const std::string scene = Setting("scene");
  const std::string reads = "," + Setting("read") + ",";
  const s32 updates = IntSetting("updates", 5);
  Recorder recorder;
  krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::FadeInComplete, &recorder);
  krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::FadeOutComplete, &recorder);
  krCScreenFade* fade = krCScreenFade::instanceGet();
  auto* audio = dynamic_cast<krCAudioManager*>(krIAudioManager::instanceGet());

  if (scene == "sprite") {
    SpriteAdd("sprite", Setting("image"), IntSetting("posX", 0), IntSetting("posY", 0));
  } else if (scene == "page") {
    krCBrushManager::instanceGet()->texturePageLoad(krCResourceName(Setting("page"), 0), true);
    SpriteAdd("left", "left", -64, 0);
    SpriteAdd("right", "right", 64, 0);
  } else if (scene == "blend") {
    SpriteAdd("white", "pics/white.png", 0, 0);
    SpriteAdd("half", "pics/halfred.png", 0, 0);
  } else if (scene == "runs") {
    fade->visibleSet(false);  // the batch holds the scene's sprites only
    SpriteAdd("a1", "pics/red.png", -120, 0);
    SpriteAdd("a2", "pics/red.png", -40, 0);
    SpriteAdd("b", "pics/green.png", 40, 0);
    SpriteAdd("a3", "pics/red.png", 120, 0);
  } else if (scene == "add") {
    SpriteAdd("grey", "pics/grey40.png", 0, 0);
    SpriteAdd("added", "pics/dark.png", 0, 0)->alphaModeSet(2);
  } else if (scene == "many") {
    fade->visibleSet(false);
    const s32 count = IntSetting("count", 1024);
    for (s32 i = 0; i < count; ++i) {
      const s32 column = i % 80, row = i / 80;
      SpriteAdd("dot", (i / 100) % 2 ? "pics/dotb.png" : "pics/dota.png", -160 + 4 * column + 1, -120 + 4 * row + 1);
    }
  } else if (scene == "lights") {
    Lights();
  } else if (scene == "text") {
    fade->visibleSet(false);
    TextAdd("label", Setting("text", "HHHH"), 12, "ff0000ff");
  } else if (scene == "layers") {
    fade->visibleSet(false);
    SpriteAdd("under", "pics/red128x64.png", 0, 0);
    TextAdd("label", "HHHH", 16, "ffffffff");
    SpriteAdd("over", "pics/blue32x64.png", 0, 0);
  } else if (scene == "fade") {
    SpriteAdd("white", "pics/white.png", 0, 0);
    if (IntSetting("muteAll", 0)) krCUserSavedData::instanceGet()->boolSet(krNText::MuteAll, true);
  }
  // Update 0: the scene as it starts (the fade covers it until a fade-in).
  app->update(16);
  if (reads.find(",0,") != std::string::npos) FrameSave(0);
  if (scene == "fade")
    fade->fadeIn(500);
  else
    fade->fadeIn(1);  // clear from the next update on
  for (s32 update = 1; update <= updates; ++update) {
    vktDeviceYield(0);
    recorder.seen.clear();
    app->update(16);
    if (scene == "fade") {
      Report("alpha%.0f=%.4f\n", update, fade->alphaGet());
      if (audio) Report("volume%.0f=%.4f\n", update, audio->masterVolumeGet());
      if (!recorder.seen.empty()) g_report += "message" + std::to_string(update) + "=" + recorder.seen + "\n";
    }
    if (reads.find("," + std::to_string(update) + ",") != std::string::npos) FrameSave(update);
  }
  BatchReport();
  krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::FadeInComplete, &recorder);
  krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::FadeOutComplete, &recorder);
  krCAppCoreMain::destroy();
  KvZrTerminate();
  WriteFile("ram://report.txt", g_report.data(), g_report.size());
  return 0;
}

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
//              every [probe] every (100) sprites (the fade hidden)
//   fade       a white full-canvas sprite under the screen fade, fadeIn(500):
//              per update the alpha, the master volume and the messages
//              With [probe] sound a looping effect plays from update 1 on and
//              the updates keep to real time, so that what the null sound
//              device records shows the master volume.
//   lights     an ambient and a directional light added, a third refused,
//              then removed: the engine's light slots and lighting flags; a
//              projection set
//   text       a red text sprite, [probe] text in fonts/dejavusans.ttf at 12,
//              formatting rectangle 160 x 60, centred on (0, 0)
//   layers     a red 128 x 64 sprite, a white text sprite ("HHHH", 16) and a
//              blue 32 x 64 sprite at (0, 0), added in that order
//   texts      white "H" text sprites side by side, one per [probe] textsizes
//              entry (font sizes of fonts/dejavusans.ttf apart by blanks)
//   manytexts  [probe] count white "." text sprites at size 8 on a grid
//   longtext   one white text sprite of [probe] count capital H at size 6
//              over the whole canvas, bottom-aligned; the vertices of each
//              draw of the last update as drawnvertices=
//   pages      a white "ab" text sprite in a bitmap font of two pages: 'a'
//              on the first, 'b' on the second, 10 x 20 pixels each
//   reveal     a white revealing text sprite ([probe] text, msPerChar 100,
//              "delayedStart" from [probe] delayed), left-aligned; triggered
//              at update [probe] trigger (0: never); per update the shown
//              text as shown<N>=, running<N>= and complete<N>=
//   hit        a parent at (0, 0) scaled x2 and turned 90 degrees holding
//              pics/hitme.png with its hit map, and a hidden opaque sprite
//              over it; every pointer press (the host's InputScript) goes
//              to the report as down<N>=x,y,<hits the picture>,<hits the
//              hidden one>
// [probe] step sets the update's milliseconds (16).
//   bench      tools/spritebench's framework side: [probe] count sprite
//              entities of brush "sprite" from pics/benchpage.txt, moved
//              every frame and drawn through the application's frame for
//              [probe] frames frames, a pixel read back after each; writes
//              ram://sprites.txt with the nanoseconds of the frames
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
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krCLight.h"
#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_charmap.h"
#include "krappcore/impl/velmorand/krCTexture.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/text/krCFont.h"
#include "krappcore/text/krCRevealingTextSpriteComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIMessageListener.h"
#include "kvcrt/api/kv_api.h"
#include "tests/support/probe_support.h"

namespace {

using probe::IntSetting;
using probe::Setting;
using probe::WriteFile;

std::string g_report;
void Report(const char* format, double a = 0, double b = 0, double c = 0) {
  char line[256];
  std::snprintf(line, sizeof line, format, a, b, c);
  g_report += line;
}

// The frame on screen into ram://frame<N>.rgba, its size into the report.
void FrameSave(s32 update) { g_report += probe::FrameSave(update); }

class ProbeApp : public krCAppCoreMain {
 protected:
  // The test's canvas is the window: never full screen.
  void savedDataCreate() override {
    krCAppCoreMain::savedDataCreate();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
  }
};

// Pointer presses tested against the pictures under them.
struct PressTester : krIMessageListener {
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId& type, void* data) override {
    if (type != krNIds::pointerDown || !data) return false;
    const krPointerMessageData& press = *static_cast<const krPointerMessageData*>(data);
    char line[128];
    std::snprintf(line, sizeof line, "down%d=%d,%d,%d,%d\n", ++presses, press.pos.x, press.pos.y,
                  shown && shown->pointHitTest(press.pos, true) ? 1 : 0,
                  hidden && hidden->pointHitTest(press.pos, false) ? 1 : 0);
    g_report += line;
    return false;
  }
  krCSpriteComponent* shown = nullptr;
  krCSpriteComponent* hidden = nullptr;
  int presses = 0;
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

krCTextSpriteComponent* TextAdd(const char* name, const std::string& text, s32 size, const char* colour, s32 x = 0,
                                s32 y = 0, const krCUniqueId& kind = krNIds::krCTextSpriteComponent,
                                const char* extra = nullptr, const krCVariableTable* more = nullptr) {
  auto* entity = new krCEntity(krStr(name));
  entity->posXYSet(x, y);
  auto* label = static_cast<krCTextSpriteComponent*>(entity->componentAdd(kind));
  krCVariableTable settings;
  settings.strSet("name", name);
  settings.strSet("font", "fonts/dejavusans.ttf");
  settings.strSet("fontSize", std::to_string(size));
  settings.strSet("width", "160");
  settings.strSet("height", "60");
  settings.strSet("colourRGBA", colour);
  if (extra) settings.strSet("alignmentH", "left");
  if (extra) settings.strSet("msPerChar", "100");
  if (extra) settings.strSet("delayedStart", extra);
  if (more) {
    for (const char* key : {"width", "height", "alignmentH", "alignmentV"}) {
      const krStr value = more->strGet(krStr(key));
      if (!value.empty()) settings.strSet(key, value.c_str());
    }
  }
  label->initialiseFromVariableTable(settings);
  label->textSet(krStr(text.c_str()));
  krCAppCoreMain::instanceGet()->appDisplayChildAdd(entity);
  return label;
}

std::vector<s32> IntList(const std::string& text) {
  std::vector<s32> values;
  s32 value = 0;
  bool any = false;
  for (char c : text + ",") {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (any) {
      values.push_back(value);
      value = 0;
      any = false;
    }
  }
  return values;
}

// A bitmap font of two pages over the white picture: glyph 0 ('a') on the
// first page, glyph 1 ('b') and the blank on the second; every glyph 10
// pixels wide, lines 20 high. The font owns its materials, not the texture.
CKvZrFont* TwoPageFontMake() {
  auto* font = new CKvZrFont();
  auto* map = new CKvZrFontCharMap();
  map->Add('a', 0);
  map->Add('b', 1);
  font->charMap = map;
  for (int glyph = 0; glyph < 3; ++glyph) font->glyphs.Append({u8(glyph < 2 ? 10 : 0), 0, 64, 0, 0});
  font->blankGlyph = 2;
  font->lineHeight = 20;
  font->flags = kKvZrFontUtf8;
  std::shared_ptr<krCBrush> white = krCBrushManager::instanceGet()->brushGet(krCResourceName(krStr("pics/white.png"), 0), false);
  CKvTexture* texture = white && white->textureGet() ? white->textureGet()->engineTextureGet() : nullptr;
  font->pages.Append({nullptr, KvZrFontPageMaterialNew(texture, false), 1, 64});
  font->pages.Append({nullptr, KvZrFontPageMaterialNew(texture, false), 3, 64});
  return font;
}

// The vertices of each engine draw of the frame being drawn.
std::string g_drawnVertices;
void DrawnVerticesRecord(const krCRenderer::DrawRecord& draw, void*) {
  g_drawnVertices += (g_drawnVertices.empty() ? "" : ",") + std::to_string(draw.vertices);
}

// The last batch: sprites taken, jobs, each sprite run's size and draw calls.
void BatchReport() {
  auto* renderer = static_cast<krCRenderer*>(krIRenderer::instanceGet());
  std::string runs;
  for (s32 run = 0; run < renderer->spriteRunCountGet(); ++run)
    runs += (run ? "," : "") + std::to_string(renderer->spriteRunSizeGet(run));
  char line[256];
  std::snprintf(line, sizeof line, "sprites=%d\njobs=%d\nruns=%s\ndraws=%d\ntexts=%d\ntextruns=%d\n",
                renderer->spriteCountGet(), renderer->jobCountGet(), runs.c_str(), renderer->drawCallsGet(),
                renderer->textCountGet(), renderer->textRunCountGet());
  g_report += line;
}

using HighResTimerFn = u64 (*)();

// The sprites at the places the bench's bare loop draws them: top-left
// corners walking across the canvas, the entities at their centres.
void BenchPlace(const std::vector<krCEntity*>& sprites, s32 frame, s32 width, s32 height) {
  const s32 spanX = width - 32, spanY = height - 32;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const s32 x = (s32(i) * 37 + frame * 3) % spanX, y = (s32(i) * 53 + frame * 2) % spanY;
    sprites[i]->posXYSet(x + 16 - width / 2, y + 16 - height / 2);
  }
}

void Bench(krCAppCoreMain* app) {
  const s32 count = IntSetting("count", 2000), frames = IntSetting("frames", 300);
  HighResTimerFn timer[1] = {nullptr};
  if (vktExtGet("vktHighResTimer", timer, s32(sizeof timer)) != 0 || count <= 0) return;
  // Room for every sprite in one batch (the application's renderer keeps 1,023).
  krIRenderer::create(count + 1, 1024);
  krCScreenFade::instanceGet()->visibleSet(false);
  krCBrushManager::instanceGet()->texturePageLoad(krCResourceName(krStr("pics/benchpage.txt"), 0), true);
  std::vector<krCEntity*> sprites;
  for (s32 i = 0; i < count; ++i) sprites.push_back(SpriteAdd("s", "sprite", 0, 0)->entityGet());
  const s32 width = s32(g_kvZr->logicalWidth), height = s32(g_kvZr->logicalHeight);
  auto frame = [&](s32 n) {
    BenchPlace(sprites, n, width, height);
    app->update(16);
    // One pixel read back, as the bare loop does, so both wait for the frame.
    u8 pixel[4];
    ::glReadPixels(0, 0, 1, 1, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixel);
  };
  frame(0);  // outside the timing
  const u64 start = timer[0]();
  for (s32 n = 1; n <= frames; ++n) frame(n);
  const u64 elapsed = timer[0]() - start;
  auto* renderer = static_cast<krCRenderer*>(krIRenderer::instanceGet());
  // How much of the last frame the sprites cover, to show they were drawn.
  const s32 deviceWidth = s32(g_kvZr->deviceWidth), deviceHeight = s32(g_kvZr->deviceHeight);
  std::vector<u8> pixels(size_t(deviceWidth) * size_t(deviceHeight) * 4);
  ::glReadPixels(0, 0, deviceWidth, deviceHeight, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixels.data());
  long lit = 0;
  for (size_t at = 0; at < pixels.size(); at += 4) lit += pixels[at] || pixels[at + 1] || pixels[at + 2];
  char text[200];
  const int length = std::snprintf(text, sizeof text, "frames=%d\nsprites=%d\ndraws=%d\nsize=%dx%d\nlit=%ld\nnanoseconds=%llu\n",
                                   frames, renderer->spriteCountGet(), renderer->drawCallsGet(), deviceWidth,
                                   deviceHeight, lit, (unsigned long long)elapsed);
  WriteFile("ram://sprites.txt", text, size_t(length));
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
  if (!probe::RendererStart()) return 0;
  krCAppCoreMain::instanceSet(new ProbeApp());
  krCAppCoreMain::instanceGet()->initialise();
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app) return 0;

  const std::string scene = Setting("scene");
  const std::string reads = "," + Setting("read") + ",";
  const s32 updates = IntSetting("updates", 5);
  Recorder recorder;
  PressTester presses;
  krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::FadeInComplete, &recorder);
  krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::FadeOutComplete, &recorder);
  krCScreenFade* fade = krCScreenFade::instanceGet();
  auto* audio = dynamic_cast<krCAudioManager*>(krIAudioManager::instanceGet());
  std::unique_ptr<krCFont> twoPages;
  krCRevealingTextSpriteComponent* revealing = nullptr;
  const s32 step = IntSetting("step", 16), trigger = IntSetting("trigger", 0);

  if (scene == "bench") {
    Bench(app);
    krCAppCoreMain::destroy();
    KvZrTerminate();
    return 0;
  }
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
    const s32 count = IntSetting("count", 1024), every = IntSetting("every", 100);
    for (s32 i = 0; i < count; ++i) {
      const s32 column = i % 80, row = i / 80;
      SpriteAdd("dot", (i / every) % 2 ? "pics/dotb.png" : "pics/dota.png", -160 + 4 * column + 1, -120 + 4 * row + 1);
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
  } else if (scene == "texts") {
    fade->visibleSet(false);
    s32 x = -120;
    for (s32 size : IntList(Setting("textsizes", "12 12"))) {
      TextAdd("label", "H", size, "ffffffff", x, 0);
      x += 60;
    }
  } else if (scene == "manytexts") {
    fade->visibleSet(false);
    const s32 count = IntSetting("count", 1100);
    for (s32 i = 0; i < count; ++i) TextAdd("dot", ".", 8, "ffffffff", -150 + 8 * (i % 38), -110 + 6 * (i / 38));
  } else if (scene == "longtext") {
    // [probe] count capital H in one text item over the whole canvas, its
    // last line at the bottom: the end of a long text is what shows.
    fade->visibleSet(false);
    krCVariableTable whole;
    whole.strSet("width", "320");
    whole.strSet("height", "240");
    whole.strSet("alignmentH", "left");
    whole.strSet("alignmentV", "bottom");
    TextAdd("long", std::string(size_t(IntSetting("count", 1100)), 'H'), 6, "ffffffff", 0, 0,
            krNIds::krCTextSpriteComponent, nullptr, &whole);
    krCRenderer::drawRecorderSet(&DrawnVerticesRecord, nullptr);
  } else if (scene == "pages") {
    fade->visibleSet(false);
    twoPages.reset(new krCFont(TwoPageFontMake()));
    TextAdd("label", "", 12, "ffffffff")->textFontSet(krStr("ab"), twoPages.get());
  } else if (scene == "reveal") {
    fade->visibleSet(false);
    revealing = static_cast<krCRevealingTextSpriteComponent*>(
        TextAdd("typed", Setting("text", "HHHH"), 12, "ffffffff", 0, 0, krNIds::krCRevealingTextSpriteComponent,
                IntSetting("delayed", 0) ? "true" : "false"));
  } else if (scene == "hit") {
    fade->visibleSet(false);
    auto* parent = new krCEntity(krStr("turned"));
    parent->scaleSet(2.0f);
    parent->angleSet(1.5707964f);
    app->appDisplayChildAdd(parent);
    presses.shown = SpriteAdd("shown", "pics/hitme.png", 0, 0, "true");
    presses.hidden = SpriteAdd("hidden", "pics/red.png", 0, 0);
    for (krCSpriteComponent* sprite : {presses.shown, presses.hidden}) {
      krCEntity* entity = sprite->entityGet();
      entity->parentGet()->childRemove(entity);
      parent->childAdd(entity);
    }
    presses.hidden->entityGet()->visibleSet(false);
    krIInputManager::instanceGet()->listenerRegister(krNIds::pointerDown, &presses);
  } else if (scene == "fade") {
    SpriteAdd("white", "pics/white.png", 0, 0);
    if (IntSetting("muteAll", 0)) krCUserSavedData::instanceGet()->boolSet(krNText::MuteAll, true);
  }
  // Update 0: the scene as it starts (the fade covers it until a fade-in).
  app->update(16);
  if (reads.find(",0,") != std::string::npos) FrameSave(0);
  // The sound starts once the fade has set the volume for its cover.
  if (scene == "fade" && !Setting("sound").empty() && krIAudioManager::instanceGet())
    krIAudioManager::instanceGet()->effectPlay(krCResourceName(krStr(Setting("sound").c_str()), 0), true);
  // The text to reveal starts with the first update's step.
  if (revealing) revealing->textSet(revealing->fullTextGet());
  if (scene == "fade")
    fade->fadeIn(500);
  else
    fade->fadeIn(1);  // clear from the next update on
  HighResTimerFn clock[1] = {nullptr};
  if (!Setting("sound").empty()) vktExtGet("vktHighResTimer", clock, s32(sizeof clock));
  u64 lastUpdate = clock[0] ? clock[0]() : 0;
  const u64 loopStart = lastUpdate;
  for (s32 update = 1; update <= updates; ++update) {
    vktDeviceYield(0);
    // In real time: the sound device plays on while the frames wait.
    while (clock[0] && clock[0]() - lastUpdate < u64(step) * 1000000u) vktDeviceYield(1);
    lastUpdate = clock[0] ? clock[0]() : 0;
    recorder.seen.clear();
    g_drawnVertices.clear();
    if (revealing && update == trigger) revealing->trigger();
    app->update(step);
    if (revealing) {
      const std::string n = std::to_string(update);
      g_report += "shown" + n + "=" + revealing->textGet().c_str() + "\nrunning" + n + "=" +
                  (revealing->isRunning() ? "1" : "0") + "\ncomplete" + n + "=" + (revealing->isComplete() ? "1" : "0") +
                  "\n";
    }
    if (scene == "fade") {
      Report("alpha%.0f=%.4f\n", update, fade->alphaGet());
      if (audio) Report("volume%.0f=%.4f\n", update, audio->masterVolumeGet());
      if (!recorder.seen.empty()) g_report += "message" + std::to_string(update) + "=" + recorder.seen + "\n";
    }
    if (reads.find("," + std::to_string(update) + ",") != std::string::npos) FrameSave(update);
  }
  if (clock[0]) g_report += "loopms=" + std::to_string((clock[0]() - loopStart) / 1000000u) + "\n";
  BatchReport();
  if (scene == "longtext") {
    krCRenderer::drawRecorderSet(nullptr, nullptr);
    g_report += "drawnvertices=" + g_drawnVertices + "\n";
  }
  if (scene == "hit") krIInputManager::instanceGet()->listenerDeregister(krNIds::pointerDown, &presses);
  krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::FadeInComplete, &recorder);
  krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::FadeOutComplete, &recorder);
  krCAppCoreMain::destroy();
  twoPages.reset();
  KvZrTerminate();
  WriteFile("ram://report.txt", g_report.data(), g_report.size());
  return 0;
}

// A game module that shows one text sprite, set up from the variable table in
// "sprite.txt" (its texts from "strings.txt"), on an entity at the origin of a
// 320x240 canvas whose origin is the middle of the 320x240 window, as the
// display root places it. The text is drawn as the renderer's text runs draw
// an item: the font's page material, texture coordinates from the font
// library and the item's world corners in the order of its indices, here
// tinted by the item's colour word through the colour stream. From the pixels
// read back it writes ram://report.txt:
//   characters=<laid out>, drawn=<quads drawn>, width=<textWidthGet>
//   ink=<pixels with ink>, inkother=<ink that is not the text's colour>
//   inkleft=, inkright=, inktop=, inkbottom= (the ink's box, right and bottom exclusive)
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "krappcore/text/krCFontManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"

namespace {

constexpr s32 kWidth = 320, kHeight = 240;
constexpr u32 kMostDrawn = 256;

void Append(std::string& report, const char* name, long value) {
  char line[96];
  std::snprintf(line, sizeof line, "%s=%ld\n", name, value);
  report += line;
}

void Write(const std::string& report) {
  vktFile* file = vktFileOpen("ram://report.txt", "wb");
  if (!file) return;
  vktFileWrite(report.data(), 1, report.size(), file);
  vktFileClose(file);
}

void Draw(const krCTextRenderData& text, std::string& report) {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
  u32 drawn = 0;
  CKvZrFont* font = text.engineFontGet();
  if (font && text.characterCountGet() > 0) {
    KvZrSetMaterial(font->GetPageMaterial(0));
    u32* indices = nullptr;
    u32 taken = KvZrFontDrawLayout(&text.layoutGet(), -1, 0, &indices);
    if (taken > kMostDrawn) taken = kMostDrawn;
    static float positions[kMostDrawn * 8];
    static u32 colours[kMostDrawn * 4];
    drawn = text.worldCornersCopy(positions, indices, taken);
    const u32 word = text.colourWordGet();  // red in the first byte, as the stream reads it
    for (u32 i = 0; i < 4 * drawn; ++i) colours[i] = word;
    KvZrSetVertStreamScreenSpaceFloat(positions, s32(4 * drawn));
    KvZrSetColourStream(reinterpret_cast<const u8*>(colours), s32(4 * drawn));
    KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, s32(4 * drawn));
  }
  KvZrFlush();
  Append(report, "drawn", long(drawn));

  static u8 pixels[kWidth * kHeight * 4];
  ::glReadPixels(0, 0, kWidth, kHeight, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixels);
  const u32 word = text.colourWordGet();
  const u8 want[3] = {u8(word), u8(word >> 8), u8(word >> 16)};
  long ink = 0, other = 0, left = kWidth, right = 0, top = kHeight, bottom = 0;
  for (s32 y = 0; y < kHeight; ++y)
    for (s32 x = 0; x < kWidth; ++x) {
      const u8* p = pixels + (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4;
      if (p[0] < 64 && p[1] < 64 && p[2] < 64) continue;
      ++ink;
      // Ink of the text's colour: no channel brighter than the colour allows.
      for (int c = 0; c < 3; ++c)
        if (p[c] > want[c] + 8) {
          ++other;
          break;
        }
      left = x < left ? x : left;
      right = x + 1 > right ? x + 1 : right;
      top = y < top ? y : top;
      bottom = y + 1 > bottom ? y + 1 : bottom;
    }
  Append(report, "ink", ink);
  Append(report, "inkother", other);
  Append(report, "inkleft", left);
  Append(report, "inkright", right);
  Append(report, "inktop", top);
  Append(report, "inkbottom", bottom);
  KvZrSwapBuffers();
}

}  // namespace

int main(int, char**) {
  if (!KvZrInit()) {
    Write("renderer=none\n");
    return 0;
  }
  KvZrFontInit();
  krINode::staticVectorsCreate();
  krCLocalisedStrings::create();
  krCFontManager::create();
  krCComponentFactory::create();
  std::string report;
  {
    krINode root(krStr("root"));
    root.posXYSet(kWidth / 2, kHeight / 2);
    auto* entity = new krCEntity(krStr("text"));
    root.childAdd(entity);
    auto* sprite = static_cast<krCTextSpriteComponent*>(entity->componentAdd(krNIds::krCTextSpriteComponent));
    krCVariableTable settings;
    settings.fileLoad(krCResourceName(krStr("sprite.txt"), 0));
    sprite->initialiseFromVariableTable(settings);
    root.update(0);
    const krCTextRenderData& text = sprite->renderDataGet();
    Append(report, "characters", text.characterCountGet());
    Append(report, "width", sprite->textWidthGet());
    Draw(text, report);
  }
  krCComponentFactory::destroy();
  krCFontManager::destroy();
  krCLocalisedStrings::destroy();
  krINode::staticVectorsDestroy();
  KvZrFontTerminate();
  KvZrTerminate();
  Write(report);
  return 0;
}

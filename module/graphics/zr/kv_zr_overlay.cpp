/*
 * Collects debug text and draws it as textured quads, and adds a pointer cross and a frame-rate
 * line before a swap. Strings are copied into a fixed pool; KvZrPrintStringsDraw turns them into
 * glyph quads in the free part of the data cache and sends them through the renderer's ordinary
 * drawing calls and flush. The pool must be created first, since with no room in it strings are
 * dropped. Drawing text discards batches still queued, so the scene has to be flushed before it. A
 * flag in the shared string state stops a flush made for text from starting the text again.
 */
#include "graphics/zr/kv_zr_overlay.h"

#include <cstdio>
#include <cstring>

#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"

namespace {

// One queued string. `text` points at the copy in the pool, so the caller's buffer may go away
// after queueing.
struct PrintString {
  s32 x, y;
  const char* text;
  u8 wrap;
};

// The pool is filled from the front and given back as a whole when the strings are drawn.
// `inverse` is switched on by an escape in the text and cleared between strings.
struct PrintStrings {
  char* text = nullptr;
  u32 textSize = 0, textUsed = 0;
  PrintString* table = nullptr;
  u32 tableSize = 0, tableUsed = 0;
  bool drawing = false;
  bool inverse = false;
};

PrintStrings g_strings;
CKvTexture* g_font = nullptr;
s32 g_drawCursor = 0;
s32 g_cursorSize = 3;

// Bytes of the data cache the flush that draws a glyph batch needs for itself.
constexpr u32 kFlushReserve = 5000;
// Data-cache bytes a glyph costs: its 64 bytes of batch plus the flush's share.
constexpr u32 kBytesPerGlyph = 112;
// Alpha-test fields: GL_GREATER for the normal style, GL_ALWAYS for boxes.
constexpr u32 kTestGreater = 5;
constexpr u32 kTestAlways = 8;

// The glyph batch under construction in the data cache.
struct GlyphBatch {
  u8* area = nullptr;  // 64 x capacity bytes at the data cache's cursor
  u32 capacity = 0;
  u32 count = 0;
  // Three arrays share the area, sized by capacity and not by count: per glyph 16 bytes of
  // positions, 32 of UVs and 16 of colours. At capacity 10 they start at bytes 0, 160 and 480 and
  // end at 640.
  s16* positions() const { return reinterpret_cast<s16*>(area); }
  float* uvs() const { return reinterpret_cast<float*>(area + 16 * capacity); }
  u8* colours() const { return area + 48 * capacity; }
};

// Builds a 128 x 64 sheet of 16 x 8 cells, 8 texels square, whose bottom row stays blank.
// Character 65 lands in column 1, row 4, at texel (8, 32).
void CreateFont() {
  auto* texels = static_cast<u16*>(kvcrt::calloc(128 * 64, 2));
  if (texels == nullptr) return;
  for (u32 c = 0; c < 128; ++c)
    for (u32 row = 0; row < 7; ++row)
      for (u32 bit = 0; bit < 8; ++bit)
        if (kKvZrDebugFontGlyphs[c][row] & (1u << bit)) texels[((c / 16) * 8 + row) * 128 + (c % 16) * 8 + bit] = 0xFFFF;
  g_font = new CKvTexture();
  const bool filled = g_font->CopyFromBuffer(128, 64, RGBA_4444, 256, nullptr, texels);
  kvcrt::free(texels);
  // g_font stays set although the fill failed. KvZrPrintStringsDraw then finds it not uploaded and
  // draws no text, and it does not build the font again.
  if (!filled) return;
  g_font->SetFiltering(false);
  g_font->SetMipmapping(false);
  g_font->Upload();
}

void SetStyle(CKvMaterial* material, u32 test) { material->SetAlphaTest(test); }

// The glyph colour of an `x` escape: the colour packed as the runtime's
// surface stores it, then unpacked from that same layout, so the text shows
// the colour at the surface's own depth.
void EscapeColour(u32 colour, u8 out[4]) {
  const u32 r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  const s32 type = vktSurfaceGetInt(3);
  out[3] = 255;
  // Fills the bits lost in packing with ones: the 4-bit value 8 becomes 143 and 15 becomes 255,
  // but 0 becomes 15, so black comes out as a very dark grey.
  auto widen = [](u32 value, u32 bits) { return u8((value << (8 - bits)) | ((1u << (8 - bits)) - 1)); };
  switch (type) {
    case 0x421: {  // 4 bits each: red 8-11, green 4-7, blue 0-3
      const u32 packed = ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
      out[0] = widen((packed >> 8) & 15, 4);
      out[1] = widen((packed >> 4) & 15, 4);
      out[2] = widen(packed & 15, 4);
      return;
    }
    case 0x423: {  // 5-5-5: red 10-14, green 5-9, blue 0-4
      const u32 packed = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      out[0] = widen((packed >> 10) & 31, 5);
      out[1] = widen((packed >> 5) & 31, 5);
      out[2] = widen(packed & 31, 5);
      return;
    }
    case 0x445:  // 32 bits: every channel whole
      out[0] = u8(r);
      out[1] = u8(g);
      out[2] = u8(b);
      return;
    default: {  // 5-6-5 (0x422); other types pack as 0
      const u32 packed = type == 0x422 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : 0;
      out[0] = widen((packed >> 11) & 31, 5);
      // Green has six bits from bit 5 up; starting at bit 6 drops its lowest one, so the three
      // channels are widened from five bits alike.
      out[1] = widen((packed >> 6) & 31, 5);
      out[2] = widen(packed & 31, 5);
      return;
    }
  }
}

// Draws the glyphs gathered so far: one pass, or for inverse text coloured
// boxes first and black glyphs over them.
void DrawBatch(GlyphBatch& batch, CKvMaterial* material) {
  const u32 k = batch.count;
  if (k == 0) return;
  KvZrState& s = *g_kvZr;
  const u32 savedLighting = s.renderFlags & (KVZR_RF_LIGHT_EMISSIVE | KVZR_RF_LIGHT_AMBIENT | KVZR_RF_LIGHT_DIFFUSE);
  s.renderFlags &= ~(KVZR_RF_LIGHT_EMISSIVE | KVZR_RF_LIGHT_AMBIENT | KVZR_RF_LIGHT_DIFFUSE);
  KvZrClipReset();
  s.screenOrigin[0] = s.screenOrigin[1] = 0;
  const u8 savedAmbient[4] = {material->mAmbient[0], material->mAmbient[1], material->mAmbient[2],
                              material->mAmbient[3]};
  const u32 passes = g_strings.inverse ? 2 : 1;
  for (u32 pass = 0; pass < passes; ++pass) {
    // The flush's own allocations go after the batch.
    s.dataCacheCursor = batch.area + 64 * batch.capacity;
    KvZrSetVertStreamScreenSpace(batch.positions(), s32(k * 4), 3);
    KvZrSetAttribStream(batch.uvs(), 0);
    KvZrSetNormStream(nullptr, 0);
    // The last pass carries the font texture. For inverse text the pass before it draws the same
    // quads untextured in the text colour, and the last one draws black glyphs from the material's
    // ambient colour.
    const bool last = pass + 1 == passes;
    if (!last) {
      material->mStages[0] = nullptr;
      KvZrSetColourStream(batch.colours(), s32(k * 4));
    } else {
      material->mStages[0] = g_font;
      if (g_strings.inverse) {
        KvZrSetColourStream(nullptr, 0);
        const u8 black[4] = {0, 0, 0, 255};
        std::memcpy(material->mAmbient, black, 4);
      } else {
        KvZrSetColourStream(batch.colours(), s32(k * 4));
      }
    }
    KvZrSetMaterial(material);
    KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, s32(k * 4));
    KvZrFlush();
  }
  std::memcpy(material->mAmbient, savedAmbient, 4);
  // Gives the area back, so the next batch is built in the same place.
  s.dataCacheCursor = batch.area;
  s.renderFlags |= savedLighting;
  batch.count = 0;
}

// Adds one quad of 8 x 8 pixels. Codes above 127 use cell 0, and a batch without capacity takes
// nothing.
void AppendGlyph(GlyphBatch& batch, CKvMaterial* material, s32 x, s32 y, u8 code, const u8 colour[4]) {
  if (batch.capacity == 0) return;
  const u32 c = code > 127 ? 0 : code;
  const u32 i = batch.count;
  const s16 corners[8] = {s16(x), s16(y), s16(x), s16(y + 8), s16(x + 8), s16(y + 8), s16(x + 8), s16(y)};
  std::memcpy(batch.positions() + i * 8, corners, sizeof corners);
  // The cell's corner in the sheet: code 65 gives u = 8/128 = 0.0625 and v = 32/64 = 0.5. A cell
  // is 1/16 wide and 1/8 high.
  const float u = float((c % 16) * 8) / 128.0f, v = float((c / 16) * 8) / 64.0f;
  const float coords[8] = {u, v, u, v + 0.125f, u + 0.0625f, v + 0.125f, u + 0.0625f, v};
  std::memcpy(batch.uvs() + i * 8, coords, sizeof coords);
  for (u32 corner = 0; corner < 4; ++corner) std::memcpy(batch.colours() + (i * 4 + corner) * 4, colour, 4);
  // A full batch is drawn at once, so there is room for the next glyph on entry.
  if (++batch.count == batch.capacity) DrawBatch(batch, material);
}

// '0'-'9' are 0-9; every other byte b counts as b - 87 (so 'a'-'f' are 10-15).
u32 HexDigit(u8 byte) { return byte >= '0' && byte <= '9' ? u32(byte - '0') : u32(byte) - 87u; }

// `colour` belongs to the caller and is changed in place, so a colour escape also holds for the
// strings drawn after this one.
void DrawString(const PrintString& string, GlyphBatch& batch, CKvMaterial* material, u8 colour[4]) {
  const KvZrState& s = *g_kvZr;
  const s32 width = s32(s.logicalWidth), height = s32(s.logicalHeight);
  s32 x = string.x, y = string.y;
  auto glyph = [&](u8 code) {
    // A cell is 8 pixels wide, so on a 480-wide screen 472 is the last column that fits. Past it,
    // wrapping text continues 8 pixels lower and 2 pixels in from its start, and other text is cut
    // off. Glyphs advance by 6, less than a cell.
    if (x >= width - 7) {
      if (!string.wrap) return;
      x = string.x + 2;
      y += 8;
    }
    if (y < height) {
      if (x >= 0 && x < width - 7) AppendGlyph(batch, material, x, y, code, colour);
      x += 6;
    }
  };
  for (const u8* p = reinterpret_cast<const u8*>(string.text); *p != 0; ++p) {
    const u8 byte = *p;
    if (byte == 9) {
      // Moves to the next multiple of 32: both 32 and 40 go to 64.
      x = (x / 32 + 1) * 32;
    } else if (byte == 10) {
      y += 8;
      x = string.x;
    } else if (byte == '`') {
      const u8 escape = p[1];
      if (escape == 0) {
        glyph('`');
        continue;
      }
      ++p;
      if (escape == 'x') {
        u32 value = 0;
        // Takes up to six digits and stops at the end of the string. EscapeColour reads red from
        // the low byte, so the digits are blue, green, red: 0000ff is red.
        for (u32 n = 0; n < 6 && p[1] != 0; ++n, ++p) value = value * 16 + HexDigit(p[1]);
        EscapeColour(value & 0xFFFFFF, colour);
      } else if (escape == '1') {
        std::memset(colour, 255, 4);
      } else if (escape == 'a') {
        // The alpha test applies to a whole batch, so glyphs gathered under the old style are
        // drawn before it changes.
        DrawBatch(batch, material);
        SetStyle(material, kTestAlways);
      } else if (escape == 'i') {
        DrawBatch(batch, material);
        SetStyle(material, kTestGreater);
        g_strings.inverse = true;
      } else if (escape == '`') {
        glyph('`');
      } else {
        glyph('`');
        --p;  // the byte after it is read normally
      }
    } else {
      glyph(byte);
    }
  }
}

}  // namespace

bool KvZrPrintStringsCreate(s32 chars, s32 strings) {
  // Overwrites the pointers without freeing them, so KvZrOverlaysTerminate has to come before a
  // second call. Sizes of zero or less count as success and leave the pool without room.
  g_strings = PrintStrings{};
  if (chars <= 0 || strings <= 0) return true;
  g_strings.text = static_cast<char*>(kvcrt::malloc(size_t(chars)));
  g_strings.table = static_cast<PrintString*>(kvcrt::calloc(size_t(strings), sizeof(PrintString)));
  if (g_strings.text == nullptr || g_strings.table == nullptr) {
    kvcrt::free(g_strings.text);
    kvcrt::free(g_strings.table);
    g_strings = PrintStrings{};
    return false;
  }
  g_strings.textSize = u32(chars);
  g_strings.tableSize = u32(strings);
  return true;
}

void KvZrOverlaysTerminate() {
  delete g_font;
  g_font = nullptr;
  kvcrt::free(g_strings.text);
  kvcrt::free(g_strings.table);
  g_strings = PrintStrings{};
}

void KvZrCursorReadKeys() {
  g_drawCursor = 0;
  g_cursorSize = 3;
  vktConfigGetInt("ZR", "DrawCursor", &g_drawCursor);
  vktConfigGetInt("ZR", "CursorSize", &g_cursorSize);
}

CKvTexture* KvZrDebugFont() { return g_font; }

void KvZrPrintString(s32 x, s32 y, const char* text, s32 wrap) {
  if (g_kvZr == nullptr || text == nullptr) return;
  const size_t length = std::strlen(text) + 1;
  // `length` includes the terminating zero, and textUsed does not exceed textSize, so the
  // subtraction cannot wrap. With 4 bytes left, "abc" fits and "abcd" is dropped whole.
  if (g_strings.tableUsed >= g_strings.tableSize || length > g_strings.textSize - g_strings.textUsed) return;
  char* copy = g_strings.text + g_strings.textUsed;
  std::memcpy(copy, text, length);
  g_strings.textUsed += u32(length);
  g_strings.table[g_strings.tableUsed++] = PrintString{x, y, copy, u8(wrap != 0)};
  g_kvZr->queued = 1;
}

void KvZrPrintStringsDraw() {
  // Flushing a glyph batch can lead back here; `drawing` ends that inner call.
  if (g_kvZr == nullptr || g_strings.tableUsed == 0 || g_strings.drawing) return;
  KvZrState& s = *g_kvZr;
  CKvMaterial* const savedOverride = s.overrideMaterial;
  const u32 savedFlags = s.renderFlags;
  g_strings.drawing = true;
  if (g_font == nullptr) CreateFont();
  const bool fontReady = g_font != nullptr && (g_font->mFlags & KV_TEX_UPLOADED) && g_font->mGLName != kKvTextureNoName;

  CKvMaterial* material = nullptr;
  if (fontReady) {
    // The batches still in the lists have been drawn by the flush that led here. Without dropping
    // them, the first glyph flush would draw them again.
    KvZrDiscard();
    material = KvZrScratchMaterialNew();
  }
  if (material != nullptr) {
    material->mStages[0] = g_font;
    material->mAlphaRef = 128;
    material->mFlags &= ~((1u << 0) | (1u << 1) | (1u << 7) | (1u << 26) | (1u << 28));
    SetStyle(material, kTestGreater);
    s.overrideMaterial = nullptr;
    s.renderFlags &= ~KVZR_RF_LIGHTING;
    KvZrSetMaterial(material);

    GlyphBatch batch;
    batch.area = s.dataCacheCursor;
    const u32 left = batch.area != nullptr ? u32(s.dataCacheBase + s.dataCacheSize - batch.area) : 0;
    // Too little room left: nothing is drawn this time rather than a batch
    // that would overrun the cache.
    batch.capacity = left > kFlushReserve ? (left - kFlushReserve) / kBytesPerGlyph : 0;
    // A glyph takes four vertices, so the renderer's limit for unindexed vertices caps the batch
    // too. With 16200 bytes left, the line above gives (16200 - 5000) / 112 = 100 glyphs.
    if (batch.capacity > s.unIndexedStreamMax / 4) batch.capacity = s.unIndexedStreamMax / 4;
    u8 colour[4] = {255, 255, 255, 255};
    for (u32 i = 0; i < g_strings.tableUsed; ++i) {
      // Style and inverse end with the string that set them. Its glyphs are drawn first, while
      // `inverse` still decides on their two passes.
      if (material->AlphaTest() != kTestGreater || g_strings.inverse) {
        DrawBatch(batch, material);
        SetStyle(material, kTestGreater);
        g_strings.inverse = false;
      }
      DrawString(g_strings.table[i], batch, material, colour);
    }
    DrawBatch(batch, material);
    g_strings.inverse = false;
    // The streams point into the glyph area, which is free for other use from here on.
    KvZrSetAttribStream(nullptr, 0);
    KvZrSetColourStream(nullptr, 0);
    KvZrSetNormStream(nullptr, 0);
  }
  s.overrideMaterial = savedOverride;
  s.renderFlags = savedFlags;
  g_strings.drawing = false;
  // The strings are dropped even when the font or the material was not available, so the pool
  // cannot stay full.
  g_strings.tableUsed = 0;
  g_strings.textUsed = 0;
}

// Works in hundredths of a frame per second, with time in 1/4096 ms: 65536 is 16 ms, and 100000 /
// 16 = 6250 prints as 62.50. A time of 0 prints 0.00. The leading escape draws the text as solid
// boxes.
void KvZrFrameRateFormat(u32 frameTime, char out[32]) {
  u32 h = 0;
  if (frameTime != 0) h = frameTime % 4096 == 0 ? 100000u / (frameTime / 4096) : u32(u64(100000) * 4096 / frameTime);
  std::snprintf(out, 32, "`aFPS: %u.%02u", h / 100, h % 100);
}

void KvZrCursorDraw() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  CKvMaterial* material = KvZrScratchMaterialNew();
  if (material == nullptr) return;
  const u8 colour[4] = {0, 0, 255, 100};
  std::memcpy(material->mAmbient, colour, 4);
  material->SetAlphaMode(KV_ALPHA_HALF);
  KvZrSetMaterial(material);
  // The size is a percentage of the logical width: 3 at width 480 gives arms reaching 14 pixels,
  // with a gap of 3 around the pointer and a thickness of 1.
  const s32 size = g_cursorSize * s32(s.logicalWidth) / 100;
  const s32 gap = size / 4, thickness = size / 10, half = thickness / 2;
  const s32 px = vktPointerGetX(), py = vktPointerGetY();
  KvZrScreenRectDrawFull(s16(px - size), s16(py - half), s16(size - gap), s16(thickness), nullptr);
  KvZrScreenRectDrawFull(s16(px + gap), s16(py - half), s16(size - gap), s16(thickness), nullptr);
  KvZrScreenRectDrawFull(s16(px - half), s16(py - size), s16(thickness), s16(size - gap), nullptr);
  KvZrScreenRectDrawFull(s16(px - half), s16(py + gap), s16(thickness), s16(size - gap), nullptr);
  KvZrFlush();
}

// The cursor comes first because it is flushed on its own, while drawing the text would discard it
// if it were still queued.
void KvZrOverlaysBeforeSwap() {
  if (g_kvZr == nullptr) return;
  if (g_drawCursor != 0) KvZrCursorDraw();
  if (g_kvZr->renderFlags & KVZR_RF_FRAME_RATE) {
    char text[32];
    KvZrFrameRateFormat(g_kvZr->frameTime, text);
    KvZrPrintString(0, 0, text, 1);
    KvZrPrintStringsDraw();
  }
}

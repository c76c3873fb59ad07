// The TrueType renderer: faces, metrics, glyph records, kerning and glyph
// rasterising behind one interface, with its implementation on FreeType.
// Faces are always made from memory: the file is read through the runtime's
// file calls, so drives and archives work, and the bytes live as long as the
// face. FreeType allocates through the module's allocator.
#pragma once

#include "vkt/vkt_types.h"

// One glyph of a font's glyph array, 8 bytes. Bitmap glyphs keep their width
// and page position (1/4096 of the page texture) in the three words; TrueType
// glyphs keep the cache slot they were last found in and the character code
// (0: no glyph); cached bitmap glyphs the slot and their atlas position.
struct KvZrFontGlyph {
  u8 advance;
  u8 kerning;  // the glyph takes part in kerning pairs
  u16 word0;   // bitmap: width; cached: cache slot
  u16 word1;   // bitmap: u; TrueType: code, low half; cached bitmap: atlas x
  u16 word2;   // bitmap: v; TrueType: code, high half; cached bitmap: atlas y

  u16 Slot() const { return word0; }
  void SlotSet(u16 slot) { word0 = slot; }
  u32 Code() const { return word1 | (static_cast<u32>(word2) << 16); }
  void CodeSet(u32 code) {
    word1 = static_cast<u16>(code);
    word2 = static_cast<u16>(code >> 16);
  }
};
static_assert(sizeof(KvZrFontGlyph) == 8, "glyph records are 8 bytes in files and arrays");

struct KvZrFontCellSize {
  u16 width;
  u16 height;
};

// A face and the font file bytes it reads from.
struct KvZrFontFace;

class CKvZrFontTTFontRenderer {
 public:
  virtual ~CKvZrFontTTFontRenderer() = default;
  // The file read through the runtime's file calls; null when it cannot be
  // read or is no font (reported).
  virtual KvZrFontFace* CreateFace(const char* fileName, s32 size) = 0;
  // A face over a copy of the bytes; null when they are no font.
  virtual KvZrFontFace* CreateFaceFromMemory(const void* data, u32 length, s32 size) = 0;
  virtual void DestroyFace(KvZrFontFace* face) = 0;
  virtual void GetCellSize(KvZrFontCellSize* out, KvZrFontFace* face) = 0;
  virtual s32 GetLineHeight(KvZrFontFace* face) = 0;
  virtual void GetGlyph(KvZrFontGlyph* out, KvZrFontFace* face, u32 character) = 0;
  virtual s16 GetKerning(KvZrFontFace* face, const KvZrFontGlyph* first, const KvZrFontGlyph* second) = 0;
  // Clears the cell at (x, y) of a texel buffer of the pitch (bytes a row)
  // and draws the glyph into it, clipped to the cell. RGBA_4444 and
  // PALETTE4_ABGR_4444 only.
  virtual bool RenderGlyph(const KvZrFontGlyph* glyph, KvZrFontFace* face, u32 pixelFormat, u8* texels, s32 x, s32 y,
                           s32 pitch, s32 cellWidth, s32 cellHeight) = 0;
};

// The FreeType implementation; its library lives as long as it does.
CKvZrFontTTFontRenderer* KvZrFontTTFontRendererCreate();

// The engine's font library: bitmap fonts whose glyphs sit on pre-made texture
// pages, and TrueType fonts whose glyphs are rasterised on first use into a
// glyph cache. Both are one resource class, CKvZrFont, kept in resource groups
// and made by the class factory. The library is started and stopped with a
// count, like the other engine libraries.
#pragma once

#include "engine/util/kv_array.h"
#include "engine/util/kv_resource.h"
#include "graphics/font/kv_zr_font_charmap.h"
#include "graphics/font/kv_zr_font_ttf.h"

class CKvImage;
class CKvTexture;
class CKvMaterial;
struct KvZrFontGlyphCache;

// One texture page of a bitmap font: the glyphs from the previous page's end
// glyph (0 for the first) up to but excluding its own.
struct KvZrFontPage {
  CKvTexture* texture;
  CKvMaterial* material;
  u16 endGlyph;
  u16 glyphHeight;  // 1/4096 of the texture
};

struct KvZrFontKerningPair {
  u16 first;
  u16 second;
  s16 adjustment;
};

// Font flags.
constexpr u8 kKvZrFontUtf8 = 0x04;        // the font takes UTF-8 text
constexpr u8 kKvZrFontUnfiltered = 0x08;  // pages are drawn without filtering

// A TrueType file, named or embedded.
class CKvZrFontTTFont : public CKvResource {
 public:
  ~CKvZrFontTTFont() override;
  void Serialise() override;
  const char* GetClassName() const override { return "CKvZrFontTTFont"; }

  char* fileName = nullptr;  // owned
  u8* data = nullptr;        // owned
  u32 length = 0;
};

class CKvZrFont : public CKvResource {
 public:
  CKvZrFont() = default;
  ~CKvZrFont() override;
  CKvZrFont(const CKvZrFont&) = delete;
  CKvZrFont& operator=(const CKvZrFont&) = delete;

  void Serialise() override;
  void Resolve() override;
  const char* GetClassName() const override { return "CKvZrFont"; }

  u32 GetNumPages() const { return glyphCache ? 1 : pages.Count(); }
  CKvMaterial* GetPageMaterial(u32 page) const;

  // The glyph for a character: the map's answer; for a font with a face a
  // glyph made on the spot; else the default glyph.
  u16 GlyphFor(u32 character);
  // Extra advance between glyphs a and b, from the stored pairs or, for a
  // TrueType font with kerning switched on, from the face (then kept).
  s32 Kerning(u16 a, u16 b);
  u8 Advance(u16 glyph) const { return glyph < glyphs.Count() ? glyphs[glyph].advance : 0; }
  bool IsDerived() const { return parentFont != 0; }
  // Makes the face's metrics, map, blank glyph and cache into a TrueType font.
  bool SetUpTrueType();

  s8 reserved = 1;
  s8 characterSpacing = 0;
  u16 lineHeight = 1;
  u8 flags = 0;
  s32 lineSpacing = 0;
  u16 defaultGlyph = kKvZrNoGlyph;
  u16 blankGlyph = kKvZrNoGlyph;
  CKvArray<KvZrFontPage> pages;
  CKvZrFontTTFont* trueType = nullptr;  // name hash until resolved
  s32 size = 0;
  s32 cacheSlotRequest = 0;
  KvZrFontFace* face = nullptr;
  CKvZrFontCharMapBase* charMap = nullptr;
  CKvArray<KvZrFontGlyph> glyphs;
  KvZrFontGlyphCache* glyphCache = nullptr;
  CKvTexture* cacheTexture = nullptr;
  CKvMaterial* cacheMaterial = nullptr;
  CKvArray<KvZrFontKerningPair> kerningPairs;
  u32 parentFont = 0;
  u8 tint[4] = {};

 private:
  u16 MakeGlyph(u32 character);
  void BuildFromParent();
  // A derived font of a TrueType font follows the glyphs its parent makes.
  void FollowParent();
  // A copy of a parent page's material drawing the tinted texture.
  CKvMaterial* TintedMaterial(const CKvMaterial* from, CKvTexture* texture);
  // The stored pages' textures and, once the flags are known, their materials.
  bool SerialisePageTextures(u32 pageCount);
  void MakePageMaterials(u32 version);
  CKvZrFont* mParent = nullptr;
  void AppendBlankGlyph();
};

// The palette of a derived font's tinted page: each entry of the source
// palette read as RGBA 8888 bytes, byte k scaled by byte 3 - k of the tint
// (truncating), stored back in the source's format into `palette` (the
// source's palette size). False for an image without a palette.
bool KvZrFontTintPalette(const CKvImage& source, const u8 tint[4], u8* palette);

// The material a font page (or glyph cache) is drawn with: the texture on
// stage 0, white emissive, flat. Filtered pages blend and skip texels below
// alpha 64; unfiltered ones take the texture's own alpha, unfiltered.
CKvMaterial* KvZrFontPageMaterialNew(CKvTexture* texture, bool filtered);

// [ZrFont] settings, read once at start-up.
struct KvZrFontSettings {
  u32 cacheTextureMaxSize = 256;
  bool enableTTFKerning = false;
  u32 textureMaxSize = 0;
};

// The previous start-up count.
s32 KvZrFontInit();
void KvZrFontTerminate();
s32 KvZrFontRefCount();
bool KvZrFontStarted();
const KvZrFontSettings& KvZrFontSettingsGet();
CKvZrFontTTFontRenderer* KvZrFontRenderer();

// A TrueType font from a file at a size in points; null when no face could be
// made (reported). The framework passes -1 as the slot request.
CKvZrFont* KvZrFontCreateTTF(const char* fileName, s32 size, s32 cacheSlotRequest);

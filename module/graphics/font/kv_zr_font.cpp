/*
 * Reads, builds and saves fonts, and tells text code which glyph, kerning and material to use.
 * KvZrFontInit comes first: it creates the renderer, registers both resource classes and installs
 * the hook that page reading and tinting rely on. A bitmap font is complete once Serialise has
 * read it; a TrueType font becomes usable after Resolve or KvZrFontCreateTTF has given it a face
 * and run SetUpTrueType. GlyphFor then asks the character map and makes missing glyphs on first
 * request. A derived font borrows its parent's glyphs, map and cache, and holds its own textures
 * and materials.
 */
#include "graphics/font/kv_zr_font.h"

#include <cstring>
#include <new>

#include "engine/image/kv_image.h"
#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_serialise.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"

namespace {

s32 g_refCount = 0;
KvZrFontSettings g_settings;
// Null before start-up and after the last stop, which is why font code tests it before asking for
// a face.
CKvZrFontTTFontRenderer* g_renderer = nullptr;

// Each version part takes one byte, so plain integer comparison puts versions in order: 3.4.5 is
// 0x030405 and sorts below 3.5.3, which is 0x030503.
constexpr u32 kV3_1_1 = 0x030101;
constexpr u32 kV3_2_1 = 0x030201;
constexpr u32 kV3_4_5 = 0x030405;
constexpr u32 kV3_5_3 = 0x030503;
constexpr u32 kV3_6_5 = 0x030605;

// While a texture is read as page n of a font, or a tinted page is made: the
// shared-image lookup answers from these.
s32 g_readingPage = -1;
CKvTexture* g_tintSource = nullptr;

constexpr u32 kGlGequalTest = 7;  // the material's alpha-test index of GL_GEQUAL
constexpr u32 kPageMaterialBit7 = 1u << 7;

CKvZrFont* LoadedFont(u32 hash) {
  CKvResourceManager* manager = CKvResourceManager::Get();
  CKvResource* found = manager && hash ? manager->FindResource(hash, "CKvZrFont", 0) : nullptr;
  // The class name is compared before the cast, since static_cast checks nothing itself.
  return found && std::strcmp(found->GetClassName(), "CKvZrFont") == 0 ? static_cast<CKvZrFont*>(found) : nullptr;
}

// Old files let a page texture take its texels from the same page of another
// font, named in the texture; a tinted page takes them from its source.
CKvTexture* SharedImageLookup(CKvTexture* texture) {
  // A tint in progress takes precedence over a page being read.
  if (g_tintSource) return g_tintSource;
  if (g_readingPage < 0) return nullptr;
  CKvZrFont* lender = LoadedFont(texture->mSharedImageValue);
  // The lender must already be loaded and have a page of the same number: page 2 needs a lender
  // with at least three pages.
  if (!lender || static_cast<u32>(g_readingPage) >= lender->pages.Count()) return nullptr;
  CKvTexture* page = lender->pages[static_cast<u32>(g_readingPage)].texture;
  // A texture that names its own font would otherwise be handed itself as its source.
  return page != texture ? page : nullptr;
}

// A texture others may still hold is only let go.
void ReleaseTexture(CKvTexture* texture) {
  if (!texture) return;
  // Above zero, this undoes one RefCountRaise, such as the one TintedTexture makes for an untinted
  // page. At zero there is no further holder and the texture is deleted.
  if (texture->RefCount() > 0)
    texture->RefCountLower();
  else
    delete texture;
}

// The page texture itself for white, else a texture of the same size whose
// palette is the source's tinted and whose texels are the source's.
CKvTexture* TintedTexture(CKvTexture* source, const u8 tint[4], u32 fontHash) {
  if (!source) return nullptr;
  // White is handled apart because the palette scaling divides by 256: a tint of 255 would turn
  // 255 into 254, so the source is shared unchanged instead.
  const bool white = tint[0] == 255 && tint[1] == 255 && tint[2] == 255 && tint[3] == 255;
  const CKvImage& from = source->mImage;
  // Tinting rewrites palette entries and leaves texels alone, so it needs a palette still in
  // memory. Failing that, the source is shared as for white.
  if (!white && (CKvImage::FormatPaletteSize(from.mFormat) == 0 || !from.mPalette)) {
    KvErrorShow("Font %08x: a page without a palette kept in memory cannot be tinted; it is drawn untinted", fontHash);
  } else if (!white) {
    CKvTexture* tinted = new (std::nothrow) CKvTexture();
    if (!tinted) return nullptr;
    CKvImage& image = tinted->mImage;
    image.SetFormat(from.mFormat);
    image.SetWidth(from.mWidth);
    image.SetHeight(from.mHeight);
    image.RecomputePitch();
    image.mFlags |= from.mFlags & KV_IMAGE_NO_COLOUR_KEY;
    // The tinted palette is written straight into the new image, so the buffers must exist first;
    // the short-circuit keeps that order.
    if (!image.SetBuffers(nullptr, 0, nullptr) || !KvZrFontTintPalette(from, tint, image.mPalette)) {
      delete tinted;
      return nullptr;
    }
    std::memset(image.mTexels, 0, image.GetTexelsSize());
    tinted->mFlags |= KV_TEX_SHARED_TEXELS;
    tinted->SetMipmapping(!(source->mFlags & KV_TEX_NO_MIPMAPS));
    // SharedImageLookup answers with this source while Upload runs. Clearing it straight
    // afterwards keeps later textures from borrowing the wrong page.
    g_tintSource = source;
    tinted->Upload();
    g_tintSource = nullptr;
    return tinted;
  }
  // The raised count is given back by ReleaseTexture in the derived font's destructor, so either
  // font may let go of the texture first.
  source->RefCountRaise();
  return source;
}

// A number with a single bit set loses it here: 256 & 255 is 0, while 96 & 95 is 64. Zero and
// negative values are ruled out first.
bool PowerOfTwo(s32 v) { return v > 0 && (v & (v - 1)) == 0; }

// A missing key or a value that is not a power of two leaves the target as it was, so defaults
// must be set before the call.
void ReadSetting(const char* key, u32* out) {
  s32 value = 0;
  if (vktConfigGetInt("ZrFont", key, &value) == 0 && PowerOfTwo(value)) *out = static_cast<u32>(value);
}

void SerialiseKerningPairs(CKvArray<KvZrFontKerningPair>& pairs) {
  u32 count = pairs.Count();
  KvSerialiseUInt32(&count, 1, 32, 4);
  if (KvSerialiseIsReading()) {
    // A stored pair takes 6 bytes: two 16-bit glyph indices and a 16-bit adjustment. The count is
    // checked against the stream before the array is sized by it.
    if (KvSerialiseFailed() || !KvSerialiseCountFits(count, 6) || !pairs.Resize(count)) {
      pairs.Resize(0);
      return;
    }
  }
  for (u32 i = 0; i < count && !KvSerialiseFailed(); ++i) {
    KvSerialiseUInt16(&pairs[i].first, 1, 16, 2);
    KvSerialiseUInt16(&pairs[i].second, 1, 16, 2);
    KvSerialiseInt16(&pairs[i].adjustment, 1, 16, 2);
  }
}

}  // namespace

// ---- Start-up ----

s32 KvZrFontInit() {
  // Later calls only count. The result is the count before the call: 0 for the call that does the
  // work, 1 for the second.
  if (g_refCount++ > 0) return g_refCount - 1;
  g_settings = KvZrFontSettings();
  ReadSetting("CacheTextureMaxSize", &g_settings.cacheTextureMaxSize);
  ReadSetting("TextureMaxSize", &g_settings.textureMaxSize);
  s32 kerning = 0;
  g_settings.enableTTFKerning = vktConfigGetInt("ZrFont", "EnableTTFKerning", &kerning) == 0 && kerning != 0;
  KvZrFontLayoutGlobalsCreate();
  g_renderer = KvZrFontTTFontRendererCreate();
  KvClassFactoryRegister<CKvZrFont>("CKvZrFont");
  KvClassFactoryRegister<CKvZrFontTTFont>("CKvZrFontTTFont");
  // New glyphs reach their cells, and the cache texture, before anything of
  // the frame is drawn.
  KvZrFlushCallbackAdd(1, &KvZrFontGlyphCacheUpdate);
  KvTextureHooksGet().sharedLookup = &SharedImageLookup;
  return 0;
}

void KvZrFontTerminate() {
  // Surplus calls are ignored, so the count does not go below zero; the call that brings it to
  // zero does the tearing down.
  if (g_refCount <= 0 || --g_refCount > 0) return;
  delete g_renderer;
  g_renderer = nullptr;
  KvZrFontLayoutGlobalsDestroy();
  KvClassFactoryRemove(KvNameHash("CKvZrFont"));
  KvClassFactoryRemove(KvNameHash("CKvZrFontTTFont"));
  KvZrFlushCallbackRemove(1, &KvZrFontGlyphCacheUpdate);
  // If something else has taken over the hook since, its function is left in place.
  if (KvTextureHooksGet().sharedLookup == &SharedImageLookup) KvTextureHooksGet().sharedLookup = nullptr;
}

s32 KvZrFontRefCount() { return g_refCount; }
bool KvZrFontStarted() { return g_refCount > 0; }
const KvZrFontSettings& KvZrFontSettingsGet() { return g_settings; }
CKvZrFontTTFontRenderer* KvZrFontRenderer() { return g_renderer; }

CKvZrFont* KvZrFontCreateTTF(const char* fileName, s32 size, s32 cacheSlotRequest) {
  if (!g_renderer) return nullptr;
  CKvZrFont* font = new (std::nothrow) CKvZrFont();
  if (!font) return nullptr;
  font->size = size;
  // Must be set before SetUpTrueType, which passes it on to the glyph cache.
  font->cacheSlotRequest = cacheSlotRequest;
  font->face = g_renderer->CreateFace(fileName, size);
  // Without a face the renderer has told why already.
  if (!font->face || !font->SetUpTrueType()) {
    // The destructor also gives back a face that was made before set-up failed.
    delete font;
    return nullptr;
  }
  return font;
}

// ---- TrueType file resource ----

CKvZrFontTTFont::~CKvZrFontTTFont() {
  kvcrt::free(fileName);
  kvcrt::free(data);
}

// The header; a bool and, when set, the file name with its NUL (i32 length
// first); a bool and, when set, the embedded file (i32 length first).
void CKvZrFontTTFont::Serialise() {
  CKvManaged::Serialise();
  bool reading = KvSerialiseIsReading();
  bool hasName = fileName != nullptr;
  KvSerialiseBool(&hasName, 1, 1, 1);
  if (hasName) {
    // The length counts the terminating NUL, so a three-letter name is stored as 4. When reading,
    // the real value comes from the stream.
    s32 nameLength = reading ? 0 : static_cast<s32>(std::strlen(fileName) + 1);
    KvSerialiseInt32(&nameLength, 1, 32, 4);
    if (reading) {
      kvcrt::free(fileName);
      fileName = nullptr;
      // The old name is freed and cleared by now, so an early return leaves a null pointer and not
      // a dangling one.
      if (KvSerialiseFailed() || nameLength <= 0 || !KvSerialiseCountFits(static_cast<u32>(nameLength), 1)) return;
      fileName = static_cast<char*>(kvcrt::malloc(static_cast<size_t>(nameLength)));
      if (!fileName) return;
    }
    KvSerialiseChar(fileName, static_cast<u32>(nameLength), 8, 1);
    // The last byte is forced to NUL whatever the stream held, because later uses treat the block
    // as a C string.
    if (reading) fileName[nameLength - 1] = 0;
  }
  bool hasData = data != nullptr;
  KvSerialiseBool(&hasData, 1, 1, 1);
  if (!hasData) return;
  s32 dataLength = static_cast<s32>(length);
  KvSerialiseInt32(&dataLength, 1, 32, 4);
  if (reading) {
    kvcrt::free(data);
    data = nullptr;
    // The length stays 0 until the new block exists, so data and length agree on the early returns
    // below.
    length = 0;
    if (KvSerialiseFailed() || dataLength <= 0 || !KvSerialiseCountFits(static_cast<u32>(dataLength), 1)) return;
    data = static_cast<u8*>(kvcrt::malloc(static_cast<size_t>(dataLength)));
    if (!data) return;
    length = static_cast<u32>(dataLength);
  }
  KvSerialiseUInt8(data, length, 8, 1);
}

// ---- Font ----

CKvMaterial* KvZrFontPageMaterialNew(CKvTexture* texture, bool filtered) {
  CKvMaterial* material = new (std::nothrow) CKvMaterial();
  if (!material) return nullptr;
  material->mStages[0] = texture;
  // The legacy option gives the black ambient and diffuse colours full alpha instead of zero.
  const u8 legacy = g_kvZr && (g_kvZr->optionFlags & KVZR_OPT_LEGACY_MATERIALS) ? 255 : 0;
  const u8 emissive[4] = {255, 255, 255, 255}, dark[4] = {0, 0, 0, legacy};
  std::memcpy(material->mEmissive, emissive, 4);
  std::memcpy(material->mAmbient, dark, 4);
  std::memcpy(material->mDiffuse, dark, 4);
  material->mFlags &= ~(KV_MAT_INTENSITY_F | KV_MAT_UNMODULATE_F);
  material->mFlags |= KV_MAT_FLAT_F | kPageMaterialBit7;
  if (filtered) {
    material->SetAlphaMode(KV_ALPHA_BLEND);
    material->SetAlphaTest(kGlGequalTest);
    material->mAlphaRef = 64;
  } else {
    material->SetAlphaMode(KV_ALPHA_DEFAULT);
  }
  // Filtering is set on the texture, so a texture shared between materials follows the latest
  // material made for it.
  if (texture) texture->SetFiltering(filtered);
  return material;
}

CKvZrFont::~CKvZrFont() {
  for (KvZrFontPage& page : pages) {
    delete page.material;
    ReleaseTexture(page.texture);
    page.material = nullptr;
    page.texture = nullptr;
  }
  if (IsDerived()) {
    // The parent's cache, map and glyphs are only borrowed.
    delete cacheMaterial;
    ReleaseTexture(cacheTexture);
  } else {
    // The texture and material of an underived font came from this cache, so their pointers are
    // merely cleared below.
    KvZrFontGlyphCacheDestroy(glyphCache);
    delete charMap;
  }
  glyphCache = nullptr;
  charMap = nullptr;
  cacheMaterial = nullptr;
  cacheTexture = nullptr;
  // The current text state must not keep pointing at a destroyed font.
  if (KvZrFontState* state = KvZrFontStateGet())
    if (state->font == this) state->font = nullptr;
  if (g_renderer && face) g_renderer->DestroyFace(face);
  face = nullptr;
}

CKvMaterial* CKvZrFont::GetPageMaterial(u32 page) const {
  // With a glyph cache there is one page, so the page number is not looked at. Otherwise a page
  // past the end gives null.
  if (glyphCache) return cacheMaterial;
  return page < pages.Count() ? pages[page].material : nullptr;
}

bool CKvZrFont::SetUpTrueType() {
  if (!face || !g_renderer) {
    // Without a face the font has no metrics and makes no glyphs: it lays out
    // nothing rather than guessing.
    KvErrorShow("TrueType font %08x has no face: it keeps no glyphs", mNameHash);
    return false;
  }
  if (!IsDerived()) delete charMap;
  charMap = new (std::nothrow) CKvZrFontLinearMap();
  if (!charMap) return false;
  // Emptied together with the map: the linear map takes a glyph's index from the order of adding,
  // so both must start again from zero.
  glyphs.Resize(0);
  KvZrFontCellSize cell{};
  g_renderer->GetCellSize(&cell, face);
  // The cell height becomes the line height and the difference goes into the spacing: a face line
  // height of 20 with cells 18 high adds 2 to the stored value.
  lineSpacing += g_renderer->GetLineHeight(face) - cell.height;
  lineHeight = cell.height;
  flags = kKvZrFontUtf8;
  // The space must be requested before other characters: it takes index 0, which the linear map
  // later gives for characters the face lacks.
  defaultGlyph = blankGlyph = GlyphFor(' ');
  GlyphFor('\n');
  KvZrFontGlyphCacheDestroy(glyphCache);
  glyphCache = KvZrFontGlyphCacheCreate(this, cell.width, cacheSlotRequest);
  if (!glyphCache) return false;
  cacheTexture = glyphCache->texture;
  cacheMaterial = glyphCache->material;
  kerningPairs.Reserve(1024);
  return true;
}

u16 CKvZrFont::MakeGlyph(u32 character) {
  KvZrFontGlyph record{};
  g_renderer->GetGlyph(&record, face, character);
  u16 index = kKvZrNoGlyph;
  // Index 0xFFFF means none, so the list stops at 65535 glyphs, numbered 0 to 65534. A zero code
  // or a failed append also leaves the index at none.
  if (record.Code() != 0 && glyphs.Count() < kKvZrNoGlyph && glyphs.Append(record))
    index = static_cast<u16>(glyphs.Count() - 1);
  // Failures are added too, so that the map remembers them and the face is not asked again for the
  // same character.
  charMap->Add(character, index);
  // A character the face lacks is answered by the map from now on (the space
  // glyph); answering the same now keeps a text's first layout like its later ones.
  return index != kKvZrNoGlyph ? index : charMap->Lookup(character);
}

void CKvZrFont::FollowParent() {
  // Making a glyph may move or lengthen the parent's array, so pointer and count are borrowed
  // again when either differs.
  if (mParent && (glyphs.Data() != mParent->glyphs.Data() || glyphs.Count() != mParent->glyphs.Count()))
    glyphs.Borrow(mParent->glyphs.Data(), mParent->glyphs.Count());
}

u16 CKvZrFont::GlyphFor(u32 character) {
  if (mParent && mParent->face) {
    // The parent makes the glyph, which keeps one numbering for both fonts. FollowParent must run
    // before the index is used with this font's list.
    u16 glyph = mParent->GlyphFor(character);
    FollowParent();
    return glyph;
  }
  // A font without a map still answers, with its default glyph.
  if (!charMap) return defaultGlyph;
  u16 glyph = charMap->Lookup(character);
  if (glyph != kKvZrNoGlyph) return glyph;
  if (face && g_renderer) return MakeGlyph(character);
  return defaultGlyph;
}

s32 CKvZrFont::Kerning(u16 a, u16 b) {
  // Pairs obtained from the face are kept in the parent, where its derived fonts can share them.
  if (mParent && mParent->face) return mParent->Kerning(a, b);
  // A glyph not marked for kerning skips the pair search.
  if (a >= glyphs.Count() || !glyphs[a].kerning) return 0;
  for (const KvZrFontKerningPair& pair : kerningPairs)
    if (pair.first == a && pair.second == b) return pair.adjustment;
  if (face && g_renderer && g_settings.enableTTFKerning && b < glyphs.Count()) {
    s16 amount = g_renderer->GetKerning(face, &glyphs[a], &glyphs[b]);
    // An amount of 0 is kept as well, so the next query for this pair ends in the loop above
    // without asking the face.
    kerningPairs.Append({a, b, amount});
    return amount;
  }
  return 0;
}

void CKvZrFont::AppendBlankGlyph() {
  KvZrFontGlyph blank{};
  glyphs.Append(blank);
  blankGlyph = static_cast<u16>(glyphs.Count() - 1);
  // The last page has to cover the new glyph: after 95 stored glyphs the blank gets index 95 and
  // that page's end moves from 95 to 96.
  if (pages.Count()) ++pages[pages.Count() - 1].endGlyph;
}

// A derived font draws its parent's glyphs in its own tint: the parent's
// metrics, map and glyphs, borrowed, never owned.
void CKvZrFont::BuildFromParent() {
  CKvZrFont* parent = LoadedFont(parentFont);
  // The parent must be loaded before this font is read. A font naming itself is turned down, as it
  // would borrow from itself.
  if (!parent || parent == this) {
    KvErrorShow("Font %08x is derived from font %08x, which is not loaded: it keeps no glyphs", mNameHash, parentFont);
    return;
  }
  lineHeight = parent->lineHeight;
  // Needed before the materials are made, because TintedMaterial looks at the flags when the
  // parent page has no material.
  flags = parent->flags;
  defaultGlyph = parent->defaultGlyph;
  blankGlyph = parent->blankGlyph;
  charMap = parent->charMap;
  mParent = parent;
  glyphs.Borrow(parent->glyphs.Data(), parent->glyphs.Count());
  if (pages.Resize(parent->pages.Count()))
    for (u32 i = 0; i < pages.Count(); ++i) {
      const KvZrFontPage& from = parent->pages[i];
      // The texture is stored first because the material on the next line is built around it.
      pages[i] = {TintedTexture(from.texture, tint, mNameHash), nullptr, from.endGlyph, from.glyphHeight};
      pages[i].material = TintedMaterial(from.material, pages[i].texture);
    }
  glyphCache = parent->glyphCache;
  if (glyphCache) {
    cacheTexture = TintedTexture(parent->cacheTexture, tint, mNameHash);
    cacheMaterial = TintedMaterial(parent->cacheMaterial, cacheTexture);
  }
}

CKvMaterial* CKvZrFont::TintedMaterial(const CKvMaterial* from, CKvTexture* texture) {
  if (!from) return KvZrFontPageMaterialNew(texture, !(flags & kKvZrFontUnfiltered));
  CKvMaterial* material = new (std::nothrow) CKvMaterial();
  if (!material) return nullptr;
  material->CopyFrom(*from);
  // The copied material still names the parent's texture, so stage 0 is replaced to draw in this
  // font's tint.
  material->mStages[0] = texture;
  return material;
}

bool KvZrFontTintPalette(const CKvImage& source, const u8 tint[4], u8* palette) {
  u32 entries = CKvImage::FormatPaletteSize(source.mFormat);
  // Palettes of 16 and 256 entries have a 32-bit form to work in; other sizes are refused before
  // the buffer below is filled.
  u32 wide = entries == 16 ? PALETTE4_RGBA_8888 : entries == 256 ? PALETTE8_RGBA_8888 : FORMAT_UNDEFINED;
  if (wide == FORMAT_UNDEFINED || !source.mPalette || !palette) return false;
  u8 colours[256 * 4];
  CKvImage::ConvertRawPalette(source.mPalette, colours, source.mFormat, wide);
  // A colour byte of 200 with a tint byte of 128 gives 25600 / 256 = 100. The tint runs backwards:
  // byte 0 of an entry uses tint[3].
  for (u32 i = 0; i < entries * 4; ++i) colours[i] = static_cast<u8>(colours[i] * tint[3 - i % 4] / 256);
  CKvImage::ConvertRawPalette(colours, palette, wide, source.mFormat);
  return true;
}

void CKvZrFont::Resolve() {
  if (!trueType) return;
  // Until this call trueType holds a name hash and must not be dereferenced.
  KvResolveResource(&trueType, "CKvZrFontTTFont", 0);
  if (trueType && g_renderer) {
    // A file name takes precedence over embedded data.
    if (trueType->fileName)
      face = g_renderer->CreateFace(trueType->fileName, size);
    else if (trueType->data)
      face = g_renderer->CreateFaceFromMemory(trueType->data, trueType->length, size);
  }
  // Called even without a face, so that the failure is reported there.
  SetUpTrueType();
}

// The stored form, by the stream's file version V. From 3.6.5 a TrueType font
// keeps only its short form; its glyphs are made when it is resolved.
void CKvZrFont::Serialise() {
  CKvManaged::Serialise();
  const bool reading = KvSerialiseIsReading();
  const u32 v = KvSerialiseVersionGet();
  if (v >= kV3_6_5) {
    bool isTrueType = trueType != nullptr;
    KvSerialiseBool(&isTrueType, 1, 1, 1);
    if (isTrueType) {
      // The slot holds the resource's name hash until the font is resolved.
      CKvManaged* resource = reinterpret_cast<CKvManaged*>(trueType);
      KvSerialiseManagedPtr(&resource);
      trueType = reinterpret_cast<CKvZrFontTTFont*>(resource);
      KvSerialiseInt32(&size, 1, 32, 4);
      KvSerialiseInt32(&cacheSlotRequest, 1, 32, 4);
      KvSerialiseInt8(&reserved, 1, 8, 1);
      KvSerialiseInt8(&characterSpacing, 1, 8, 1);
      KvSerialiseInt32(&lineSpacing, 1, 32, 4);
      SerialiseKerningPairs(kerningPairs);
      return;
    }
  }
  if (v >= kV3_4_5) {
    KvSerialiseUInt32(&parentFont, 1, 32, 4);
    KvSerialiseUInt8(tint, 4, 8, 1);
  }
  // Writing leaves out the blank glyph that reading appends.
  const bool blankAppended = !reading && !IsDerived() && glyphs.Count() && blankGlyph == glyphs.Count() - 1;
  // A derived font skips the pages, map and glyphs, since BuildFromParent takes them from the
  // parent.
  if (!IsDerived()) {
    if (v >= kV3_5_3) KvSerialiseUInt8(&flags, 1, 8, 1);
    u32 pageCount = pages.Count();
    if (v >= kV3_2_1) KvSerialiseUInt32(&pageCount, 1, 32, 4);
    else pageCount = 1;
    if (reading) {
      for (KvZrFontPage& page : pages) {
        delete page.material;
        ReleaseTexture(page.texture);
      }
      pages.Resize(0);
      if (KvSerialiseFailed() || !KvSerialiseCountFits(pageCount, 4) || !pages.Resize(pageCount)) return;
      // Cleared before textures are read, so that the destructor finds null pointers if reading
      // stops half-way.
      for (KvZrFontPage& page : pages) page = {nullptr, nullptr, 0, 0};
    }
    if (!SerialisePageTextures(pageCount)) return;
    KvSerialiseUInt16(&lineHeight, 1, 16, 2);
    if (v < kV3_4_5) {
      // Older files carry a 16-bit value here. It is read to keep the stream in step and written
      // as 0.
      u16 dropped = 0;
      KvSerialiseUInt16(&dropped, 1, 16, 2);
    }
    for (u32 i = 0; i < pageCount; ++i) {
      KvSerialiseUInt16(&pages[i].glyphHeight, 1, 16, 2);
      if (v >= kV3_2_1) {
        u16 end = static_cast<u16>(pages[i].endGlyph - (blankAppended && i + 1 == pageCount ? 1 : 0));
        KvSerialiseUInt16(&end, 1, 16, 2);
        pages[i].endGlyph = reading ? end : pages[i].endGlyph;
      }
    }
    // Older files keep the flags behind the pages, so materials can be made only after this point.
    if (v < kV3_5_3) KvSerialiseUInt8(&flags, 1, 8, 1);
    if (reading && !KvSerialiseFailed()) MakePageMaterials(v);
  }
  KvSerialiseInt8(&reserved, 1, 8, 1);
  if (v >= kV3_1_1) KvSerialiseInt8(&characterSpacing, 1, 8, 1);
  if (v >= kV3_4_5) KvSerialiseInt32(&lineSpacing, 1, 32, 4);
  if (!IsDerived()) {
    KvSerialiseUInt16(&defaultGlyph, 1, 16, 2);
    // A fresh font reading a file older than 3.4.5 gets the paged kind, as no kind is stored
    // there.
    u32 kind = charMap ? charMap->GetKind() : KV_ZR_CHARMAP_PAGED;
    if (v >= kV3_4_5) KvSerialiseUInt32(&kind, 1, 32, 4);
    if (reading) {
      delete charMap;
      charMap = KvSerialiseFailed() ? nullptr : KvZrFontCharMapCreate(kind);
    }
    if (charMap) charMap->Serialise();
    else if (!reading) CKvZrFontCharMap().Serialise();  // an empty paged map

    u32 count = glyphs.Count() - (blankAppended ? 1 : 0);
    KvSerialiseUInt32(&count, 1, 32, 4);
    // One advance byte and three 16-bit words make 7 bytes; the kerning byte brings it to 8.
    const u32 bytesEach = v >= kV3_4_5 ? 8 : 7;
    if (reading) {
      glyphs.Resize(0);
      // Glyph indices are 16 bits and 0xFFFF means none.
      if (!KvSerialiseFailed() && count >= kKvZrNoGlyph) {
        KvErrorShow("Font %08x holds %u glyphs, more than a font can index", mNameHash, count);
        KvSerialiseGet().failed = true;
      }
      if (KvSerialiseFailed() || !KvSerialiseCountFits(count, bytesEach) || !glyphs.Resize(count)) return;
      if (count) std::memset(static_cast<void*>(glyphs.Data()), 0, count * sizeof(KvZrFontGlyph));
    }
    for (u32 i = 0; i < count && !KvSerialiseFailed(); ++i) {
      KvZrFontGlyph& g = glyphs[i];
      KvSerialiseUInt8(&g.advance, 1, 8, 1);
      KvSerialiseUInt16(&g.word0, 1, 16, 2);
      KvSerialiseUInt16(&g.word1, 1, 16, 2);
      KvSerialiseUInt16(&g.word2, 1, 16, 2);
      if (v >= kV3_4_5) KvSerialiseUInt8(&g.kerning, 1, 8, 1);
    }
    // These files store no page ends, so the first page covers the whole list.
    if (v < kV3_2_1 && pages.Count()) pages[0].endGlyph = static_cast<u16>(count);
    if (v < kV3_4_5) {
      u32 n = 0;
      KvSerialiseUInt32(&n, 1, 32, 4);
      if (reading && (KvSerialiseFailed() || !KvSerialiseCountFits(n, 2))) return;
      for (u32 i = 0; i < n && !KvSerialiseFailed(); ++i) {
        u16 dropped = 0;
        KvSerialiseUInt16(&dropped, 1, 16, 2);
      }
    }
    if (v >= kV3_2_1) {
      bool hasCache = glyphCache != nullptr;
      KvSerialiseBool(&hasCache, 1, 1, 1);
      if (hasCache && reading) {
        KvZrFontGlyphCacheDestroy(glyphCache);
        glyphCache = KvSerialiseFailed() ? nullptr : KvZrFontGlyphCacheSerialiseRead(this);
        if (glyphCache) {
          cacheTexture = glyphCache->texture;
          cacheMaterial = glyphCache->material;
        }
      } else if (hasCache) {
        KvZrFontGlyphCacheSerialiseWrite(glyphCache);
      }
    }
    if (v >= kV3_4_5) SerialiseKerningPairs(kerningPairs);
  }
  // A failed read stops here, without appending a blank or looking for a parent.
  if (!reading || KvSerialiseFailed()) return;
  if (IsDerived())
    BuildFromParent();
  else
    AppendBlankGlyph();
}

// Each page's texture as textures store themselves; a page without one is
// written as an empty texture so the record stays whole.
bool CKvZrFont::SerialisePageTextures(u32 pageCount) {
  const bool reading = KvSerialiseIsReading();
  for (u32 i = 0; i < pageCount && !KvSerialiseFailed(); ++i) {
    if (reading) {
      pages[i].texture = new (std::nothrow) CKvTexture();
      if (!pages[i].texture) {
        // The failed allocation is not the stream's own error, so the stream is marked by hand to
        // make the callers stop.
        KvSerialiseGet().failed = true;
        break;
      }
      // Set for this one call, so a texture that names another font finds the same page number
      // there; -1 switches that off again.
      g_readingPage = static_cast<s32>(i);
      pages[i].texture->Serialise();
      g_readingPage = -1;
    } else if (pages[i].texture) {
      pages[i].texture->Serialise();
    } else {
      CKvTexture empty;
      empty.Serialise();
    }
  }
  return !KvSerialiseFailed();
}

void CKvZrFont::MakePageMaterials(u32 version) {
  for (KvZrFontPage& page : pages) {
    const u32 format = page.texture ? page.texture->mImage.mFormat : FORMAT_UNDEFINED;
    bool unfiltered = (flags & kKvZrFontUnfiltered) != 0;
    // Before 3.5.3 the texture format decides in place of the flag. PALETTE4_ABGR_1555 is
    // unfiltered, and before 3.4.5 so is PALETTE4_RGBA_8888; a page without a texture is filtered.
    if (version < kV3_5_3) unfiltered = format == PALETTE4_ABGR_1555;
    if (version < kV3_4_5) unfiltered = unfiltered || format == PALETTE4_RGBA_8888;
    delete page.material;
    page.material = KvZrFontPageMaterialNew(page.texture, !unfiltered);
  }
}

// Texture handles: the layer hands out its own handles and keeps the GL name
// behind each, so that a texture keeps its handle across a context rebuild.
#include <algorithm>
#include <cstring>

#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// Stands between the engine and GL for textures, swapping the layer's handles for GL names and,
// while caching is on, keeping a copy of uploads and parameters so textures can be made again in a
// new context. The kvgl wrappers note each binding by handle and unit; uploads and parameters look
// up the bound handle to find the record they update, then go on to GL. KvGLTextureRebuild replays
// those records into fresh names and puts the bindings back. KvGLTextureTrackingSetUp has to run
// first, because without the table nothing is translated or recorded. The integer, float and
// boolean queries are here too, answered from the layer's own state where it has one.
constinit KvGLHandleTable* g_textures = nullptr;
constexpr s32 kBoundUnits = 32;
// Holds handles as the caller passed them, not GL names, because records are looked up by handle.
constinit u32 g_bound[kBoundUnits][2] = {};  // per unit: 2D, any other target
constinit u32 g_activeUnit = 0;
constexpr s32 kCubeFaces = 6;

// Needs both settings: records hang off handle entries, so caching without the layer's own handles
// has nowhere to keep them. KvGLTextureRebuild turns recording off by clearing KVGL_CACHE_TEXTURES
// alone.
bool Recording() { return g_textures != nullptr && KvGLGetInt(KVGL_CACHE_TEXTURES) != 0 && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }

// Bytes of one pixel, for the format and type pairs whose size is exact; 0
// for the others, which are not recorded: a rebuild from a block sized by
// guess could read past it.
u32 PixelBytes(GLenum format, GLenum type) {
  // With byte channels the size is the channel count. The packed types further down take two bytes
  // for the whole pixel and count only with the format they pack.
  if (type == GL_UNSIGNED_BYTE) {
    switch (format) {
      case GL_RGBA: return 4;
      case GL_RGB: return 3;
      case GL_LUMINANCE_ALPHA: return 2;
      case GL_ALPHA:
      case GL_LUMINANCE: return 1;
      default: return 0;
    }
  }
  if (format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5) return 2;
  if (format == GL_RGBA && (type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)) return 2;
  return 0;
}

// The row stride GL reads the caller's pixels at.
size_t SourceStride(size_t rowBytes) {
  GLint alignment = 4;
  if (KvGLStateRecord* r = KvGLShadow()) alignment = r->unpackAlignment;
  else ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // A value GL does not accept becomes 4, GL's default. It also keeps a zero from reaching the
  // division below.
  if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) alignment = 4;
  const size_t a = size_t(alignment);
  // Rounds up to the next multiple: three GL_RGB byte pixels make 9 bytes, and at alignment 4 that
  // is (9 + 3) / 4 * 4 = 12.
  return (rowBytes + a - 1) / a * a;
}

// The table's length is worked out from record->cube, so that flag must still describe the table
// being freed. Slot therefore calls this before it changes the flag.
void FreeLevels(KvGLTextureRecord* record) {
  if (record->levels == nullptr) return;
  KvGLHeapScope heap;
  const s32 slots = record->cube ? kKvGLLevels * kCubeFaces : kKvGLLevels;
  for (s32 i = 0; i < slots; ++i) vktFreeBase(record->levels[i].data);
  kvcrt::free(record->levels);
  record->levels = nullptr;
}

// Frees the copy but leaves the entry's GL name to the caller. Handle 0, handles past the table
// and entries without a record are ignored. Clearing the pointer at the end makes a rebuild skip
// the entry and lets KvGLTextureRecordOf start a new record.
void FreeRecord(u32 handle) {
  if (g_textures == nullptr || handle == 0 || handle >= g_textures->entries.Count()) return;
  auto* record = static_cast<KvGLTextureRecord*>(g_textures->entries[handle].record);
  if (record == nullptr) return;
  FreeLevels(record);
  {
    KvGLHeapScope heap;
    kvcrt::free(record);
  }
  g_textures->entries[handle].record = nullptr;
}

// The slot of a target's face and level, making the level table of the right
// kind first; null for levels and faces the record does not keep.
KvGLLevelSlot* Slot(KvGLTextureRecord* record, GLenum target, GLint level) {
  if (level < 0 || level >= kKvGLLevels) return nullptr;
  // Any target other than GL_TEXTURE_2D is taken for a cube face, and the range check on the face
  // then turns away targets that are not one.
  const bool cube = target != GL_TEXTURE_2D;
  s32 face = 0;
  if (cube) {
    face = s32(target) - s32(GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    if (face < 0 || face >= kCubeFaces) return nullptr;
  }
  // A record holds one kind of table at a time. An upload of the other kind throws away all levels
  // kept so far, since the slot count and layout differ.
  if (record->levels == nullptr || (record->cube != 0) != cube) {
    FreeLevels(record);
    const size_t slots = cube ? kKvGLLevels * kCubeFaces : kKvGLLevels;
    KvGLHeapScope heap;
    // Zeroed slots matter: a null block is harmless to free, and a size of 0 tells the rebuild
    // that the level has no image.
    record->levels = static_cast<KvGLLevelSlot*>(kvcrt::calloc(slots, sizeof(KvGLLevelSlot)));
    if (record->levels == nullptr) return nullptr;
    record->cube = cube ? 1 : 0;
  }
  // Levels of one face lie together, so face 2, level 3 is slot 2 * kKvGLLevels + 3.
  // RebuildTexture walks the table by the same formula.
  return &record->levels[face * kKvGLLevels + level];
}

// Replaces the block without keeping its contents. The size is set from the outcome, so after a
// failed allocation the slot reads as empty and not as a size with no data behind it. The new
// block is not cleared; the caller must fill all of it.
bool FillSlot(KvGLLevelSlot* slot, size_t size) {
  KvGLHeapScope heap;
  vktFreeBase(slot->data);
  slot->data = size ? vktMallocBase(size) : nullptr;
  slot->size = slot->data ? u32(size) : 0;
  return slot->data != nullptr;
}

// Makes the record on first use, yet can still return null: recording may be off, handle 0 may be
// bound, or the handle may have no GL name. Callers must check.
KvGLTextureRecord* BoundRecord(GLenum target) { return KvGLTextureRecordOf(KvGLTextureBound(target), true); }

void StoreAlignment(KvGLTextureRecord* record) {
  if (KvGLStateRecord* r = KvGLShadow()) record->unpackAlignment = u32(r->unpackAlignment);
}

void RecordLevel(GLenum target, GLint level, GLsizei w, GLsizei h, GLenum format, GLenum type, const void* pixels) {
  const u32 pixelBytes = PixelBytes(format, type);
  // The level is checked before any shift by it, and empty images are left out, so the sizes
  // multiplied below are positive.
  if (pixelBytes == 0 || w <= 0 || h <= 0 || level < 0 || level >= kKvGLLevels) return;
  KvGLTextureRecord* record = BoundRecord(target);
  if (record == nullptr) return;
  StoreAlignment(record);
  KvGLLevelSlot* slot = Slot(record, target, level);
  if (slot == nullptr) return;
  // Level 0 sets the texture's format and size. If a higher level arrives first, the base size is
  // worked back from it: a width of 64 at level 2 gives 64 << 2 = 256, and level 0 corrects it
  // when it comes.
  if (record->format == 0 || level == 0) {
    record->format = format;
    record->type = type;
    record->compressed = 0;
    record->width = w << level;
    record->height = h << level;
  }
  const size_t rowBytes = size_t(w) * pixelBytes;
  if (!FillSlot(slot, rowBytes * size_t(h))) return;
  auto* out = static_cast<u8*>(slot->data);
  // GL takes null pixels as a request for storage alone. Zeros are kept so that later partial
  // updates have a block to write into.
  if (pixels == nullptr) {
    std::memset(out, 0, slot->size);
    return;
  }
  // GL reads rows at the unpack alignment; the level keeps them tight.
  const size_t stride = SourceStride(rowBytes);
  const auto* in = static_cast<const u8*>(pixels);
  // For a 9-byte row read at a stride of 12, row 2 comes from byte 24 and goes to byte 18.
  for (GLsizei row = 0; row < h; ++row) std::memcpy(out + size_t(row) * rowBytes, in + size_t(row) * stride, rowBytes);
}

void RecordSubImage(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                    const void* pixels) {
  if (pixels == nullptr || level < 0 || level >= kKvGLLevels) return;
  // Asks for an existing record without making one: a partial update means nothing unless the
  // level beneath it has been recorded.
  KvGLTextureRecord* record = KvGLTextureRecordOf(KvGLTextureBound(target), false);
  if (record == nullptr || record->compressed || record->levels == nullptr) return;
  const u32 pixelBytes = PixelBytes(format, type);
  // The copy below moves whole pixels of one size, so the update's pixels must be as large as the
  // stored ones.
  if (pixelBytes == 0 || pixelBytes != PixelBytes(record->format, record->type)) return;
  KvGLLevelSlot* slot = Slot(record, target, level);
  if (slot == nullptr || slot->data == nullptr) return;
  const s64 W = s64(record->width >> level), H = s64(record->height >> level);
  // Clipped in signed arithmetic: a rectangle partly left of or below the
  // level starts inside it, one past its far edges is cut.
  const s64 x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
  // With x = -4, w = 16 and a level 8 wide, x0 is 0 and x1 is the smaller of 12 and 8, so columns
  // 0 to 7 are written.
  const s64 x1 = s64(x) + w < W ? s64(x) + w : W, y1 = s64(y) + h < H ? s64(y) + h : H;
  if (x1 <= x0 || y1 <= y0) return;
  // W and H are derived from the base size, while the block was sized by its own upload. If the
  // two disagree, the update is dropped before it could write past the block.
  if (size_t(W * H) * pixelBytes > slot->size) return;
  // Taken from the full width the caller passed, not the clipped one, since the caller's rows are
  // still that long.
  const size_t sourceStride = SourceStride(size_t(w) * pixelBytes);
  // Steps over the rows and pixels that were clipped away. For x = -4 with four-byte pixels the
  // first 16 bytes of each row are skipped.
  const auto* in = static_cast<const u8*>(pixels) + size_t(y0 - y) * sourceStride + size_t(x0 - x) * pixelBytes;
  auto* out = static_cast<u8*>(slot->data) + size_t(y0 * W + x0) * pixelBytes;
  const size_t copy = size_t(x1 - x0) * pixelBytes;
  // The two pointers advance by different amounts: the source by its aligned stride, the stored
  // level by one tight row of the whole level, not of the rectangle.
  for (s64 row = y0; row < y1; ++row, in += sourceStride, out += size_t(W) * pixelBytes) std::memcpy(out, in, copy);
}

void RecordCompressed(GLenum target, GLint level, GLenum internalFormat, GLsizei w, GLsizei h, GLsizei size,
                      const void* data) {
  if (size <= 0 || level < 0 || level >= kKvGLLevels) return;
  KvGLTextureRecord* record = BoundRecord(target);
  if (record == nullptr) return;
  StoreAlignment(record);
  KvGLLevelSlot* slot = Slot(record, target, level);
  if (slot == nullptr) return;
  if (record->format == 0) {
    record->format = internalFormat;
    record->compressed = 1;
    record->width = w << level;
    record->height = h << level;
  }
  // The size is the caller's byte count, not one computed from width and height, because the layer
  // does not interpret compressed data. The block goes back to GL as it came.
  if (!FillSlot(slot, size_t(size))) return;
  if (data != nullptr) std::memcpy(slot->data, data, size_t(size));
  else std::memset(slot->data, 0, size_t(size));
}

// Does not depend on KVGL_CACHE_TEXTURES, so handles are still translated when no pixels are kept,
// and also during a rebuild, which switches that setting off.
bool Handles() { return g_textures != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }

// A handle the table does not hold gets a GL name on the spot; one past the
// cap maps to 0.
u32 NameForBind(u32 handle) {
  // Handle 0 is GL's default texture and needs no entry in the table.
  if (handle == 0) return 0;
  const u32 name = KvGLHandleName(g_textures, handle);
  if (name != 0) return name;
  if (!KvGLHandleReserve(g_textures, handle)) return 0;
  GLuint made = 0;
  ::glGenTextures(1, &made);
  // Stored so that the next bind of the same handle finds this name instead of generating another.
  KvGLHandleSetName(g_textures, handle, made);
  return made;
}

}  // namespace

KvGLHandleTable* KvGLTextureHandles() { return g_textures; }

// Gives up the pixel blocks but keeps the record, its parameters and the slot table. A rebuild
// then still makes the texture and sets its filters and wrapping, with no images from these slots.
void KvGLTextureDropLevels(u32 handle) {
  KvGLTextureRecord* record = KvGLTextureRecordOf(handle, false);
  if (record == nullptr || record->levels == nullptr) return;
  KvGLHeapScope heap;
  const s32 slots = record->cube ? kKvGLLevels * kCubeFaces : kKvGLLevels;
  for (s32 i = 0; i < slots; ++i) {
    vktFreeBase(record->levels[i].data);
    // The table stays in use, so each slot is emptied; otherwise FreeLevels or FillSlot would free
    // the same block a second time.
    record->levels[i] = KvGLLevelSlot{nullptr, 0};
  }
}

u32 KvGLTexturePixelBytes(GLenum format, GLenum type) { return PixelBytes(format, type); }

// The single way from a handle to its record, and null whenever recording is off. That is how
// wrappers called during a rebuild leave the records alone.
KvGLTextureRecord* KvGLTextureRecordOf(u32 handle, bool create) {
  if (!Recording() || handle == 0 || handle >= g_textures->entries.Count()) return nullptr;
  KvGLHandleEntry& entry = g_textures->entries[handle];
  // An entry without a GL name is not a live texture, so it gets no new record even when one is
  // asked for.
  if (entry.record == nullptr && create && entry.glName != 0) {
    KvGLHeapScope heap;
    // Zeroed memory gives a null level table and format 0, which the recording functions read as
    // nothing uploaded yet.
    auto* record = static_cast<KvGLTextureRecord*>(kvcrt::calloc(1, sizeof(KvGLTextureRecord)));
    if (record != nullptr) {
      // These are GL's defaults for a new texture. The rebuild replays all four parameters, so
      // they must be right even if the caller never set them.
      record->magFilter = GL_LINEAR;
      record->minFilter = GL_NEAREST_MIPMAP_LINEAR;
      record->wrapS = record->wrapT = GL_REPEAT;
    }
    entry.record = record;
  }
  return static_cast<KvGLTextureRecord*>(entry.record);
}

// Returns the layer's handle on the active unit, or 0 for a unit beyond the array. Since 0 has no
// record, uploads on such a unit go unrecorded.
u32 KvGLTextureBound(GLenum target) {
  return g_activeUnit < u32(kBoundUnits) ? g_bound[g_activeUnit][target == GL_TEXTURE_2D ? 0 : 1] : 0;
}

// The subtraction is unsigned, so a value below GL_TEXTURE0 wraps to a huge index and fails the
// same range check as one that is too high.
void KvGLTextureSetActiveUnit(GLenum unit) { g_activeUnit = unit - GL_TEXTURE0; }

void KvGLTextureTrackingSetUp() {
  std::memset(g_bound, 0, sizeof g_bound);
  g_activeUnit = 0;
  // Calling this again clears the bindings but keeps the existing table, so handles already given
  // out remain valid.
  if (g_textures == nullptr) g_textures = KvGLHandleTableCreate("Texture");
}

// Deletes GL names, so the context that owns them must be current. Records are freed before the
// table is destroyed, because FreeRecord reaches them through it.
void KvGLTextureTrackingRelease() {
  if (g_textures == nullptr) return;
  for (u32 handle = 1; handle < g_textures->entries.Count(); ++handle) {
    GLuint name = g_textures->entries[handle].glName;
    if (name != 0) ::glDeleteTextures(1, &name);
    FreeRecord(handle);
  }
  KvGLHandleTableDestroy(g_textures);
  g_textures = nullptr;
}

void KvGLTextureRelease() {
  if (g_textures == nullptr) return;
  for (u32 handle = 1; handle < g_textures->entries.Count(); ++handle) {
    KvGLHandleEntry& entry = g_textures->entries[handle];
    // Textures with a record keep their entry as it is, for KvGLTextureRebuild to give them a new
    // name. The rest cannot be recreated; their handles stay in the table with no name, and
    // NameForBind makes an empty texture if one is bound again.
    if (entry.glName == 0 || entry.record != nullptr) continue;
    GLuint name = entry.glName;
    ::glDeleteTextures(1, &name);
    entry.glName = 0;
  }
}

namespace {

void RebuildTexture(KvGLHandleEntry& entry) {
  const auto* record = static_cast<const KvGLTextureRecord*>(entry.record);
  GLuint name = 0;
  ::glGenTextures(1, &name);
  // The previous name is overwritten without being deleted, so this must run in the new context,
  // where that name no longer refers to the texture.
  entry.glName = name;
  ::glPixelStorei(GL_UNPACK_ALIGNMENT, record->unpackAlignment != 0 ? GLint(record->unpackAlignment) : 4);
  const GLenum target = record->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  ::glBindTexture(target, name);
  // Set before the images, because GL builds the mipmaps when level 0 is specified while this
  // parameter is on.
  if (KvGLState().glVersion == 0x101) ::glTexParameterx(target, GL_GENERATE_MIPMAP, GLfixed(record->generateMipmap));
  if (record->levels != nullptr) {
    const s32 faces = record->cube ? kCubeFaces : 1;
    for (s32 face = 0; face < faces; ++face) {
      const GLenum faceTarget = record->cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
      for (s32 level = 0; level < kKvGLLevels; ++level) {
        const KvGLLevelSlot& slot = record->levels[face * kKvGLLevels + level];
        // Empty slots are levels never uploaded, dropped since, or lost to a failed allocation.
        if (slot.size == 0) continue;
        // A side that shifts down to nothing still counts as one pixel: an 8 x 2 base at level 2
        // gives 2 x 1, since 2 >> 2 is 0.
        const GLsizei w = std::max(1, record->width >> level), h = std::max(1, record->height >> level);
        if (record->compressed)
          ::glCompressedTexImage2D(faceTarget, level, record->format, w, h, 0, GLsizei(slot.size), slot.data);
        else
          ::glTexImage2D(faceTarget, level, GLint(record->format), w, h, 0, record->format, record->type, slot.data);
      }
    }
  }
  const GLenum names[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
  const u32 values[4] = {record->magFilter, record->minFilter, record->wrapS, record->wrapT};
  // These wrappers also store parameters, and would put them in the record of the handle noted as
  // bound, which need not be this texture. With recording off during the rebuild, they find no
  // record.
  for (s32 i = 0; i < 4; ++i) {
    if (KvGLState().programmable) kvgl::glTexParameteri(target, names[i], GLint(values[i]));
    else kvgl::glTexParameterx(target, names[i], GLfixed(values[i]));
  }
  // Comes after the uploads because the smaller levels are computed from the base image.
  if (record->mipmapsGenerated) kvgl::glGenerateMipmap(target);
}

}  // namespace

void KvGLTextureRebuild() {
  if (g_textures == nullptr) return;
  // Rebuilding replays uploads through GL; recording them again would free
  // the very blocks being read.
  const s32 cacheTextures = KvGLGetInt(KVGL_CACHE_TEXTURES);
  KvGLSetInt(KVGL_CACHE_TEXTURES, 0);
  for (u32 handle = 1; handle < g_textures->entries.Count(); ++handle)
    if (g_textures->entries[handle].record != nullptr) RebuildTexture(g_textures->entries[handle]);
  // Restored to the saved value, not simply to 1, since a rebuild can run with caching already
  // off.
  KvGLSetInt(KVGL_CACHE_TEXTURES, cacheTextures);
  // GL's bindings and unpack alignment back to what the engine last asked for.
  KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr;
  ::glPixelStorei(GL_UNPACK_ALIGNMENT, r != nullptr ? r->unpackAlignment : 4);
  ::glBindTexture(GL_TEXTURE_2D, KvGLHandleName(g_textures, KvGLTextureBound(GL_TEXTURE_2D)));
  if (KvGLState().programmable)
    ::glBindTexture(GL_TEXTURE_CUBE_MAP, KvGLHandleName(g_textures, KvGLTextureBound(GL_TEXTURE_CUBE_MAP)));
}

namespace kvgl {

void glGenTextures(GLsizei n, GLuint* textures) {
  if (!Handles()) {
    ::glGenTextures(n, textures);
    return;
  }
  // Names are generated one at a time so that each can be paired with its own handle.
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = 0;
    ::glGenTextures(1, &name);
    const u32 handle = KvGLHandleAllocate(g_textures, name);
    // When the table has no handle to give, the fresh name is deleted so it does not leak, and the
    // caller receives 0.
    if (handle == 0) ::glDeleteTextures(1, &name);
    textures[i] = handle;
  }
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  // A deleted texture is bound nowhere any more.
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr)
    for (GLsizei i = 0; i < n; ++i)
      for (KvGLTextureUnitRecord& unit : r->units)
        if (unit.texture2D == textures[i]) unit.texture2D = 0;
  if (!Handles()) {
    ::glDeleteTextures(n, textures);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = KvGLHandleName(g_textures, textures[i]);
    // Passes over handle 0, unknown handles and repeats in the list, since the first deletion
    // already set the name to 0.
    if (name == 0) continue;
    ::glDeleteTextures(1, &name);
    FreeRecord(textures[i]);
    KvGLHandleSetName(g_textures, textures[i], 0);
  }
}

void glBindTexture(GLenum target, GLuint texture) {
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) {
    const u32 unitIndex = r->activeTexture - GL_TEXTURE0;
    // The index is unsigned, so this one comparison also rejects an active unit below GL_TEXTURE0.
    if (unitIndex < u32(kKvGLMaxUnits)) {
      KvGLTextureUnitRecord& unit = r->units[unitIndex];
      u32* kept = target == GL_TEXTURE_2D ? &unit.texture2D : target == GL_TEXTURE_CUBE_MAP ? &unit.textureCube : nullptr;
      if (kept != nullptr) {
        // The shadow compares handles, and a repeated bind ends here without reaching GL.
        if (*kept == texture) return;
        *kept = texture;
      }
    }
  }
  if (g_activeUnit < u32(kBoundUnits)) g_bound[g_activeUnit][target == GL_TEXTURE_2D ? 0 : 1] = texture;
  ::glBindTexture(target, Handles() ? NameForBind(texture) : texture);
}

namespace {
// Keeps the raw bits. The parameters are enums and flags, which the fixed-point call takes
// unscaled, so both wrappers can share one field. Names not listed still go to GL but are not
// replayed.
void StoreParameter(GLenum target, GLenum pname, u32 value) {
  KvGLTextureRecord* record = BoundRecord(target);
  if (record == nullptr) return;
  switch (pname) {
    case GL_TEXTURE_MAG_FILTER: record->magFilter = value; break;
    case GL_TEXTURE_MIN_FILTER: record->minFilter = value; break;
    case GL_TEXTURE_WRAP_S: record->wrapS = value; break;
    case GL_TEXTURE_WRAP_T: record->wrapT = value; break;
    case GL_GENERATE_MIPMAP: record->generateMipmap = value; break;
    default: break;
  }
}
}  // namespace

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  StoreParameter(target, pname, u32(param));
  ::glTexParameteri(target, pname, param);
}

void glTexParameterx(GLenum target, GLenum pname, GLfixed param) {
  StoreParameter(target, pname, u32(param));
  ::glTexParameterx(target, pname, param);
}

namespace {

// The uploads after which the emulator raises its invalid-enum error: a 2D
// target or a cube face with the common formats and types.
bool EmulatorUploadQuirk(GLenum target, GLenum format, GLenum type) {
  const bool face = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target < GL_TEXTURE_CUBE_MAP_POSITIVE_X + 6;
  if (target != GL_TEXTURE_2D && !face) return false;
  const bool knownType = type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT_5_6_5 ||
                         type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1;
  const bool knownFormat = format == GL_ALPHA || format == GL_RGB || format == GL_RGBA || format == GL_LUMINANCE ||
                           format == GL_LUMINANCE_ALPHA;
  // Format and type are tested separately, so it does not matter whether the two form a valid
  // pair.
  return knownType && knownFormat;
}

}  // namespace

void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  // The internal format is not stored. RebuildTexture passes the pixel format for both, as ES
  // expects the two to match.
  if (Recording()) RecordLevel(target, level, width, height, format, type, pixels);
  ::glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
  // The emulator raises an invalid-enum error for uploads it carries out all
  // the same; the layer keeps it from the caller.
  if (KvGLState().gpuKind != 0 && EmulatorUploadQuirk(target, format, type)) KvGLErrorExpect(GL_INVALID_ENUM);
}

void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels) {
  if (Recording()) RecordSubImage(target, level, xoffset, yoffset, width, height, format, type, pixels);
  ::glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,
                            GLint border, GLsizei imageSize, const void* data) {
  if (Recording()) RecordCompressed(target, level, internalformat, width, height, imageSize, data);
  ::glCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data);
}

// A failed generation leaves the flag clear, so a rebuild never asks for
// mipmaps GL could not make. The error stays latched for the caller.
void glGenerateMipmap(GLenum target) {
  ::glGetError();
  // The error read just above clears one left by an earlier call, so that the error fetched below
  // belongs to this generation.
  if (KvGLState().programmable) ::glGenerateMipmap(target);
  else KvGLGenerateMipmapUntracked(target);
  const GLenum error = KvGLErrorFetch();
  if (KvGLTextureRecord* record = KvGLTextureRecordOf(KvGLTextureBound(target), true))
    record->mipmapsGenerated = error == GL_NO_ERROR ? 1 : 0;
}

namespace {

// The names the layer answers itself, in integers; the count written, 0 for
// names GL answers.
s32 LayerAnswer(GLenum pname, GLint* values) {
  // The shader side is asked first, and any count other than 0 ends the search.
  if (const s32 count = KvGLShaderQueryAnswer(pname, values)) return count;
  switch (pname) {
    case GL_VIEWPORT:
      // Returns the viewport as the application set it. GL holds the mapped surface box, which
      // would be wrong if the caller saved it and set it again.
      for (s32 i = 0; i < 4; ++i) values[i] = KvGLViewState().viewport[i];
      return 4;
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_CUBE_MAP:
      if (!Recording()) return 0;
      values[0] = GLint(KvGLTextureBound(pname == GL_TEXTURE_BINDING_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP));
      return 1;
    case GL_FRAMEBUFFER_BINDING:
    case GL_RENDERBUFFER_BINDING:
      // Once the layer hands out its own handles, GL would answer with a name the caller has never
      // seen.
      if (KvGLFramebufferHandles() == nullptr) return 0;
      values[0] = GLint(pname == GL_FRAMEBUFFER_BINDING ? KvGLFramebufferBound() : KvGLRenderbufferBound());
      return 1;
    case GL_ARRAY_BUFFER_BINDING:
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
      if (KvGLBufferHandles() == nullptr) return 0;
      values[0] = GLint(KvGLBufferBound(pname == GL_ARRAY_BUFFER_BINDING ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER));
      return 1;
    default: return 0;
  }
}

}  // namespace

void glGetIntegerv(GLenum pname, GLint* params) {
  // The viewport fills all four places. A name answered with more values would need larger arrays
  // in all three queries.
  GLint values[4];
  const s32 count = LayerAnswer(pname, values);
  if (count == 0) return ::glGetIntegerv(pname, params);
  for (s32 i = 0; i < count; ++i) params[i] = values[i];
}

void glGetFloatv(GLenum pname, GLfloat* params) {
  GLint values[4];
  const s32 count = LayerAnswer(pname, values);
  if (count == 0) return ::glGetFloatv(pname, params);
  for (s32 i = 0; i < count; ++i) params[i] = GLfloat(values[i]);
}

void glGetBooleanv(GLenum pname, GLboolean* params) {
  GLint values[4];
  const s32 count = LayerAnswer(pname, values);
  if (count == 0) return ::glGetBooleanv(pname, params);
  // Follows GL's own conversion, where any value other than zero reads as true.
  for (s32 i = 0; i < count; ++i) params[i] = values[i] != 0 ? GL_TRUE : GL_FALSE;
}

}  // namespace kvgl

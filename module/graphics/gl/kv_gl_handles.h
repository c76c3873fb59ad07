// The layer's object handles: a table from the handle the engine holds to the
// GL name behind it, so that an object keeps its handle when GL gives it a new
// name (after a context rebuild). Entry 0 is reserved: handle 0 is no object.
// An entry whose GL name is 0 is free.
#pragma once

#include "engine/util/kv_array.h"
#include "vkt/vkt_gl_types.h"
#include "vkt/vkt_types.h"

struct KvGLHandleEntry {
  u32 glName;
  void* record;  // the object's rebuild record, or null
};

struct KvGLHandleTable {
  CKvArray<KvGLHandleEntry> entries;
  const char* name;
};

// Handles past this are refused: a bind of a handle far beyond any the layer
// issued would otherwise grow the table without bound.
constexpr u32 kKvGLHandleCap = 1u << 16;

// Made and freed in the layer's bookkeeping heap.
KvGLHandleTable* KvGLHandleTableCreate(const char* name);
void KvGLHandleTableDestroy(KvGLHandleTable* table);

// The lowest free handle from 1 up (else a new one at the end) now naming glName; 0 when none could be had.
u32 KvGLHandleAllocate(KvGLHandleTable* table, u32 glName);
// The GL name of a handle; 0 for handle 0 and for handles the table does not hold.
u32 KvGLHandleName(const KvGLHandleTable* table, u32 handle);
// Makes room up to the handle (new entries free); false past the cap.
bool KvGLHandleReserve(KvGLHandleTable* table, u32 handle);
void KvGLHandleSetName(KvGLHandleTable* table, u32 handle, u32 glName);

// A texture's rebuild record: its parameters and a copy of every uploaded level.
constexpr s32 kKvGLLevels = 12;
struct KvGLLevelSlot {
  void* data;  // from the runtime's base heap
  u32 size;
};
struct KvGLTextureRecord {
  u32 magFilter, minFilter, wrapS, wrapT;
  u32 generateMipmap;
  u8 mipmapsGenerated, compressed, cube;
  s32 width, height;  // level 0
  u32 format, type;
  u32 unpackAlignment;
  u8 needsReadBack;
  KvGLLevelSlot* levels;  // 12 slots (2D) or 72 (cube: 6 faces x 12 levels)
};

// The record of a texture handle (null when none); made on demand with CacheTextures on.
KvGLTextureRecord* KvGLTextureRecordOf(u32 handle, bool create);
// The handle bound on the active unit for a target (2D, or the other column for any other).
u32 KvGLTextureBound(GLenum target);
void KvGLTextureSetActiveUnit(GLenum unit);

// The texture handle table; null while the layer is stopped or hands out GL's names.
KvGLHandleTable* KvGLTextureHandles();
void KvGLTextureTrackingSetUp();
void KvGLTextureTrackingRelease();
// Suspend: textures without a record lose their GL name; recorded ones stay.
void KvGLTextureRelease();
// Resume: each recorded texture gets a new GL name under its handle, its
// levels, parameters and mipmaps again (recording is off meanwhile).
void KvGLTextureRebuild();
// Empties a texture's recorded levels (the table stays): a texture drawn into
// through a framebuffer gets its contents from drawing, not from uploads, and
// its empty level 0 marks it for read-back before the context goes.
void KvGLTextureDropLevels(u32 handle);
// Bytes of one pixel of a format and type pair whose size is exact; 0 for others.
u32 KvGLTexturePixelBytes(GLenum format, GLenum type);

// Framebuffer and renderbuffer records, kept with CacheSurfaces on.
struct KvGLAttachment {
  u32 target;  // GL_RENDERBUFFER or the texture target given
  u32 handle;
};
struct KvGLFrameBufferRecord {
  KvGLAttachment attachments[3];  // colour 0, depth, stencil
};
struct KvGLRenderBufferRecord {
  u32 internalFormat, width, height;
};

KvGLHandleTable* KvGLFramebufferHandles();
KvGLHandleTable* KvGLRenderbufferHandles();
u32 KvGLFramebufferBound();
u32 KvGLRenderbufferBound();
void KvGLFramebufferTrackingSetUp();
// Looks up the framebuffer entries again (for a new context).
void KvGLFramebufferEntriesFill();
// GL's mipmap generation through the framebuffer entry table (core, or the
// extension's own entry under 1.x); false when there is none.
bool KvGLGenerateMipmapUntracked(GLenum target);
void KvGLFramebufferTrackingRelease();
// Suspend: framebuffers, then renderbuffers, without a record lose their GL name.
void KvGLFramebufferRelease();
// Resume (after the textures): recorded renderbuffers, then framebuffers with
// their attachments, get new GL names under their handles; the bindings follow.
void KvGLFramebufferRebuild();

// A buffer's rebuild record (CacheVBOs on): its data, size and usage.
struct KvGLBufferRecord {
  void* data;  // the record's copy from the base heap, or the caller's block (CacheVBOPointers)
  u32 size;
  u32 usage;
  u8 ownsData;
};

KvGLHandleTable* KvGLBufferHandles();
// The handle last bound to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
u32 KvGLBufferBound(GLenum target);
const KvGLBufferRecord* KvGLBufferRecordOf(u32 handle);
void KvGLBufferTrackingSetUp();
// Deletes every GL name and frees the records (and their copies).
void KvGLBufferTrackingRelease();
// Suspend: buffers without a record lose their GL name; recorded ones stay.
void KvGLBufferRelease();
// Resume: each recorded buffer gets a new GL name under its handle and its data again.
void KvGLBufferRebuild();

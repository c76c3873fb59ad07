// Framebuffer and renderbuffer handles: like textures, the engine holds the
// layer's handles, GL sees the names behind them, and with CacheSurfaces on
// each object keeps what is needed to make it again after a context rebuild.
#include <cstring>

#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// The GL entry points framebuffer calls go through: the core ones under 2.0,
// the extension's under 1.x.
struct FramebufferEntries {
  // Under 1.x a slot is null when the extension function was not found, which is why the layer's
  // functions test their slot before calling through it. Under 2.0 the slots hold the linked core
  // functions.
  GLboolean (*isRenderbuffer)(GLuint);
  void (*bindRenderbuffer)(GLenum, GLuint);
  void (*deleteRenderbuffers)(GLsizei, const GLuint*);
  void (*genRenderbuffers)(GLsizei, GLuint*);
  void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
  void (*getRenderbufferParameteriv)(GLenum, GLenum, GLint*);
  GLboolean (*isFramebuffer)(GLuint);
  void (*bindFramebuffer)(GLenum, GLuint);
  void (*deleteFramebuffers)(GLsizei, const GLuint*);
  void (*genFramebuffers)(GLsizei, GLuint*);
  GLenum (*checkFramebufferStatus)(GLenum);
  void (*framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
  void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
  void (*getFramebufferAttachmentParameteriv)(GLenum, GLenum, GLenum, GLint*);
  void (*generateMipmap)(GLenum);
};

// All null until the first fill, so calls made before set-up return without reaching GL.
constinit FramebufferEntries g_gl = {};
// Both tables stay null until KvGLFramebufferTrackingSetUp finds usable entry points. A null
// framebuffer table makes Handles() false, and names then pass through unchanged.
constinit KvGLHandleTable* g_framebuffers = nullptr;
constinit KvGLHandleTable* g_renderbuffers = nullptr;
// The bound objects as the engine names them, not GL's names, because RecordAttachment and
// glRenderbufferStorage use them to find the record to update. 0 means that no object is bound.
constinit u32 g_boundFramebuffer = 0;
constinit u32 g_boundRenderbuffer = 0;

// Under 1.x the scan's extension entries are GL's own at first; once taken
// into the table they are replaced by the layer's wrappers, so that a caller
// fetching the extension function gets the tracked one. A scan run again
// stores GL's entries anew; a table filled while the wrapper still stands
// there asks EGL for GL's entry itself.
template <typename F>
void Entry(F& slot, F core, F wrapper, const char* extensionName) {
  // The core functions are linked directly, so the extension table is neither read nor changed in
  // this case.
  if (KvGLState().programmable) {
    slot = core;
    return;
  }
  EGLProcAddress stored = KvGLExtensionEntry(extensionName);
  if (stored == nullptr) {
    slot = nullptr;
    return;
  }
  // Without this test a second fill with no scan in between would put the wrapper into its own
  // slot, and the wrapper would call itself without end. Traced: the first fill takes GL's
  // function and stores the wrapper in its place; the second finds the wrapper there and fetches
  // GL's function by name.
  if (stored == reinterpret_cast<EGLProcAddress>(wrapper)) stored = KvGLGetProcAddress(extensionName);
  slot = reinterpret_cast<F>(stored);
  // The wrapper is published only once there is a GL function for it to call.
  if (slot != nullptr) KvGLExtensionEntryReplace(extensionName, reinterpret_cast<EGLProcAddress>(wrapper));
}

// Each wrapper has the same name as the GL function it stands for, so the qualifier decides which
// is meant: the global one is GL's and goes into the slot, the kvgl one is the layer's and goes
// into the extension table. Swapping them would make a wrapper call itself.
void FillEntries() {
  Entry(g_gl.isRenderbuffer, &::glIsRenderbuffer, &kvgl::glIsRenderbuffer, "glIsRenderbufferOES");
  Entry(g_gl.bindRenderbuffer, &::glBindRenderbuffer, &kvgl::glBindRenderbuffer, "glBindRenderbufferOES");
  Entry(g_gl.deleteRenderbuffers, &::glDeleteRenderbuffers, &kvgl::glDeleteRenderbuffers,
        "glDeleteRenderbuffersOES");
  Entry(g_gl.genRenderbuffers, &::glGenRenderbuffers, &kvgl::glGenRenderbuffers, "glGenRenderbuffersOES");
  Entry(g_gl.renderbufferStorage, &::glRenderbufferStorage, &kvgl::glRenderbufferStorage,
        "glRenderbufferStorageOES");
  Entry(g_gl.getRenderbufferParameteriv, &::glGetRenderbufferParameteriv, &kvgl::glGetRenderbufferParameteriv,
        "glGetRenderbufferParameterivOES");
  Entry(g_gl.isFramebuffer, &::glIsFramebuffer, &kvgl::glIsFramebuffer, "glIsFramebufferOES");
  Entry(g_gl.bindFramebuffer, &::glBindFramebuffer, &kvgl::glBindFramebuffer, "glBindFramebufferOES");
  Entry(g_gl.deleteFramebuffers, &::glDeleteFramebuffers, &kvgl::glDeleteFramebuffers, "glDeleteFramebuffersOES");
  Entry(g_gl.genFramebuffers, &::glGenFramebuffers, &kvgl::glGenFramebuffers, "glGenFramebuffersOES");
  Entry(g_gl.checkFramebufferStatus, &::glCheckFramebufferStatus, &kvgl::glCheckFramebufferStatus,
        "glCheckFramebufferStatusOES");
  Entry(g_gl.framebufferTexture2D, &::glFramebufferTexture2D, &kvgl::glFramebufferTexture2D,
        "glFramebufferTexture2DOES");
  Entry(g_gl.framebufferRenderbuffer, &::glFramebufferRenderbuffer, &kvgl::glFramebufferRenderbuffer,
        "glFramebufferRenderbufferOES");
  Entry(g_gl.getFramebufferAttachmentParameteriv, &::glGetFramebufferAttachmentParameteriv,
        &kvgl::glGetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameterivOES");
  Entry(g_gl.generateMipmap, &::glGenerateMipmap, &kvgl::glGenerateMipmap, "glGenerateMipmapOES");
}

// The least that framebuffer tracking needs: without generating and binding, no tables are made
// and nothing is rebuilt.
bool Available() { return g_gl.genFramebuffers != nullptr && g_gl.bindFramebuffer != nullptr; }
// The framebuffer table stands for both, since set-up creates them together. The setting is read
// at each call, so it has to stay the same while objects exist; otherwise handles would be taken
// for GL names or the other way round.
bool Handles() { return g_framebuffers != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }
// Records hang on the entries of the handle tables, so surface caching has an effect only while
// handles are in use.
bool Surfaces() { return Handles() && KvGLGetInt(KVGL_CACHE_SURFACES) != 0; }

// The GL name of a handle; with ConsistentHandles off the engine holds GL's names.
u32 Mapped(KvGLHandleTable* table, u32 handle) { return Handles() ? KvGLHandleName(table, handle) : handle; }

// Null covers a missing table, handle 0, a handle past the end and an entry without a record, so
// callers need just one test. With a count of 5 the valid handles are 1 to 4.
void* Record(KvGLHandleTable* table, u32 handle) {
  if (table == nullptr || handle == 0 || handle >= table->entries.Count()) return nullptr;
  return table->entries[handle].record;
}

void FreeRecord(KvGLHandleTable* table, u32 handle) {
  if (void* record = Record(table, handle)) {
    // The record was allocated inside a KvGLHeapScope in Generate, so it is freed inside one as
    // well. Clearing the pointer afterwards keeps a second call from freeing it again.
    KvGLHeapScope heap;
    kvcrt::free(record);
    table->entries[handle].record = nullptr;
  }
}

// Shared by both kinds of object; the caller supplies the table, the GL functions and the size of
// the record. If GL returns name 7 and the table allots handle 3, the engine receives 3 and 7
// stays inside the table. Without a gen function the names array is left untouched.
void Generate(KvGLHandleTable* table, void (*gen)(GLsizei, GLuint*), void (*del)(GLsizei, const GLuint*),
              size_t recordSize, GLsizei n, GLuint* names) {
  if (gen == nullptr) return;
  if (!Handles()) {
    gen(n, names);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = 0;
    gen(1, &name);
    const u32 handle = name != 0 ? KvGLHandleAllocate(table, name) : 0;
    // When the table has no handle to give, the new GL object is deleted at once, since nothing
    // would refer to it any more, and the engine gets 0.
    if (handle == 0 && name != 0) del(1, &name);
    if (handle != 0 && KvGLGetInt(KVGL_CACHE_SURFACES) != 0) {
      KvGLHeapScope heap;
      // The zeroed memory is itself a valid record: no attachments, or a size of 0 by 0, both of
      // which the rebuild takes as nothing to restore. If the allocation fails the record is null
      // and the object is treated as one that cannot be rebuilt.
      table->entries[handle].record = kvcrt::calloc(1, recordSize);
    }
    names[i] = handle;
  }
}

// With handles in use, objects go one at a time, because each has its own name to look up, record
// to free and entry to clear.
void Delete(KvGLHandleTable* table, void (*del)(GLsizei, const GLuint*), GLsizei n, const GLuint* names) {
  if (del == nullptr) return;
  if (!Handles()) {
    del(n, names);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = KvGLHandleName(table, names[i]);
    // Skips handles without a GL object, 0 among them, much as GL itself ignores unknown names. A
    // handle listed twice is skipped the second time, its name having been cleared below.
    if (name == 0) continue;
    del(1, &name);
    FreeRecord(table, names[i]);
    KvGLHandleSetName(table, names[i], 0);
  }
}

// Takes the pointer by reference so that the caller's table variable becomes null and Handles()
// sees it gone. Records are freed even for entries without a GL name, and when del is null the
// table is still destroyed, only without GL calls.
void DeleteAll(KvGLHandleTable*& table, void (*del)(GLsizei, const GLuint*)) {
  if (table == nullptr) return;
  for (u32 handle = 1; handle < table->entries.Count(); ++handle) {
    GLuint name = table->entries[handle].glName;
    if (name != 0 && del != nullptr) del(1, &name);
    FreeRecord(table, handle);
  }
  KvGLHandleTableDestroy(table);
  table = nullptr;
}

// Slot numbers index the attachments array of a framebuffer record and must keep the order of
// kAttachments in RebuildFramebuffer. Other attachment points give -1: they still reach GL but are
// not recorded.
s32 AttachmentSlot(GLenum attachment) {
  switch (attachment) {
    case GL_COLOR_ATTACHMENT0: return 0;
    case GL_DEPTH_ATTACHMENT: return 1;
    case GL_STENCIL_ATTACHMENT: return 2;
    default: return -1;
  }
}

// Stores the engine's handle rather than GL's name, because names change in a rebuild and handles
// do not. Attaching handle 0 overwrites the slot, so a detached object is not attached again
// later. With no framebuffer object bound there is no record, and nothing is stored.
void RecordAttachment(GLenum attachment, GLenum target, u32 handle) {
  if (!Surfaces()) return;
  auto* record = static_cast<KvGLFrameBufferRecord*>(Record(g_framebuffers, g_boundFramebuffer));
  const s32 slot = AttachmentSlot(attachment);
  if (record != nullptr && slot >= 0) record->attachments[slot] = KvGLAttachment{target, handle};
}

}  // namespace

void KvGLFramebufferEntriesFill() { FillEntries(); }

KvGLHandleTable* KvGLFramebufferHandles() { return g_framebuffers; }

// Calls GL directly, past the layer's wrapper. The result says whether there was a function to
// call, not whether GL accepted the target.
bool KvGLGenerateMipmapUntracked(GLenum target) {
  if (g_gl.generateMipmap == nullptr) return false;
  g_gl.generateMipmap(target);
  return true;
}
KvGLHandleTable* KvGLRenderbufferHandles() { return g_renderbuffers; }
u32 KvGLFramebufferBound() { return g_boundFramebuffer; }
u32 KvGLRenderbufferBound() { return g_boundRenderbuffer; }

// The entries must be filled first, since Available() looks at them. When it fails the tables stay
// null and no handles are given out. Tables that already exist are kept, so calling this again
// does not lose objects.
void KvGLFramebufferTrackingSetUp() {
  g_boundFramebuffer = g_boundRenderbuffer = 0;
  FillEntries();
  if (!Available()) return;
  if (g_framebuffers == nullptr) g_framebuffers = KvGLHandleTableCreate("FrameBufferObject");
  if (g_renderbuffers == nullptr) g_renderbuffers = KvGLHandleTableCreate("RenderBufferObject");
}

// The objects are deleted through g_gl, so the slots are cleared last, and the context that owns
// the objects must still be current. Afterwards the layer's functions do nothing until the slots
// are filled again.
void KvGLFramebufferTrackingRelease() {
  DeleteAll(g_framebuffers, g_gl.deleteFramebuffers);
  DeleteAll(g_renderbuffers, g_gl.deleteRenderbuffers);
  g_boundFramebuffer = g_boundRenderbuffer = 0;
  g_gl = FramebufferEntries{};
}

namespace {

// An object without a record cannot be made again, so it is deleted and its handle is left without
// a GL name. Entries with a record are skipped and keep their old name until the rebuild replaces
// it.
void ReleaseUnrecorded(KvGLHandleTable* table, void (*del)(GLsizei, const GLuint*)) {
  if (table == nullptr || del == nullptr) return;
  for (u32 handle = 1; handle < table->entries.Count(); ++handle) {
    KvGLHandleEntry& entry = table->entries[handle];
    if (entry.glName == 0 || entry.record != nullptr) continue;
    GLuint name = entry.glName;
    del(1, &name);
    entry.glName = 0;
  }
}

// Puts a new GL name behind an unchanged handle, so the values the engine holds stay valid. The
// former name is simply overwritten, not deleted, as it belongs to the earlier context.
void RebuildRenderbuffer(KvGLHandleEntry& entry) {
  const auto* record = static_cast<const KvGLRenderBufferRecord*>(entry.record);
  GLuint name = 0;
  g_gl.genRenderbuffers(1, &name);
  entry.glName = name;
  g_gl.bindRenderbuffer(GL_RENDERBUFFER, name);
  // A zero size means storage was never asked for; the object then comes back without any, as it
  // was. Only the storage is restored, not the pixels.
  if (record->width != 0 && record->height != 0)
    g_gl.renderbufferStorage(GL_RENDERBUFFER, record->internalFormat, GLsizei(record->width), GLsizei(record->height));
  g_gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Generates the object, then attaches what its record lists, translating each handle to its
// present GL name. It leaves the new framebuffer bound; KvGLFramebufferRebuild sets the final
// binding once all are done.
void RebuildFramebuffer(KvGLHandleEntry& entry) {
  const auto* record = static_cast<const KvGLFrameBufferRecord*>(entry.record);
  GLuint name = 0;
  g_gl.genFramebuffers(1, &name);
  entry.glName = name;
  g_gl.bindFramebuffer(GL_FRAMEBUFFER, name);
  // In the order of the slots that AttachmentSlot returns.
  constexpr GLenum kAttachments[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
  for (s32 slot = 0; slot < 3; ++slot) {
    const KvGLAttachment& attachment = record->attachments[slot];
    if (attachment.handle == 0) continue;
    // The recorded target tells the two kinds apart: GL_RENDERBUFFER means the handle belongs to
    // the renderbuffer table, while any other value is a texture target such as GL_TEXTURE_2D,
    // with its handle in the texture table.
    if (attachment.target == GL_RENDERBUFFER)
      g_gl.framebufferRenderbuffer(GL_FRAMEBUFFER, kAttachments[slot], GL_RENDERBUFFER,
                                   KvGLHandleName(g_renderbuffers, attachment.handle));
    else
      g_gl.framebufferTexture2D(GL_FRAMEBUFFER, kAttachments[slot], attachment.target,
                                KvGLHandleName(KvGLTextureHandles(), attachment.handle), 0);
  }
}

}  // namespace

// Unlike KvGLFramebufferTrackingRelease, this keeps the tables, the records and the remembered
// bindings, all of which KvGLFramebufferRebuild needs.
void KvGLFramebufferRelease() {
  ReleaseUnrecorded(g_framebuffers, g_gl.deleteFramebuffers);
  ReleaseUnrecorded(g_renderbuffers, g_gl.deleteRenderbuffers);
}

void KvGLFramebufferRebuild() {
  if (g_framebuffers == nullptr || g_renderbuffers == nullptr) return;
  // The extension scan ran again for the new context: take its entry points.
  FillEntries();
  // Checks genRenderbuffers separately because Available() looks only at the framebuffer
  // functions.
  if (!Available() || g_gl.genRenderbuffers == nullptr) return;
  // Render buffers (and the textures, rebuilt before) first, so that the
  // attachments take their new names.
  for (u32 handle = 1; handle < g_renderbuffers->entries.Count(); ++handle)
    if (g_renderbuffers->entries[handle].record != nullptr) RebuildRenderbuffer(g_renderbuffers->entries[handle]);
  for (u32 handle = 1; handle < g_framebuffers->entries.Count(); ++handle)
    if (g_framebuffers->entries[handle].record != nullptr) RebuildFramebuffer(g_framebuffers->entries[handle]);
  // The bindings again through the layer's own entries; the shadow must not
  // take them as already in force.
  const u32 framebuffer = g_boundFramebuffer, renderbuffer = g_boundRenderbuffer;
  const bool inForce = KvGLShadowInForce();
  KvGLShadowSetInForce(false);
  // Cleared so that the bind below does not take the old value for a framebuffer being left and
  // call glFinish when KVGL_FLAG_FINISH_ON_FBO_BIND is set.
  g_boundFramebuffer = 0;
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  kvgl::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  // Puts the shadow back as it was found, which may have been off already.
  KvGLShadowSetInForce(inForce);
}

namespace kvgl {

// The size passed here must be that of the type RebuildFramebuffer casts the record to; the same
// holds for glGenRenderbuffers and RebuildRenderbuffer.
void glGenFramebuffers(GLsizei n, GLuint* framebuffers) {
  Generate(g_framebuffers, g_gl.genFramebuffers, g_gl.deleteFramebuffers, sizeof(KvGLFrameBufferRecord), n,
           framebuffers);
}

void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
  Generate(g_renderbuffers, g_gl.genRenderbuffers, g_gl.deleteRenderbuffers, sizeof(KvGLRenderBufferRecord), n,
           renderbuffers);
}

void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  Delete(g_framebuffers, g_gl.deleteFramebuffers, n, framebuffers);
}

void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
  Delete(g_renderbuffers, g_gl.deleteRenderbuffers, n, renderbuffers);
}

void glBindFramebuffer(GLenum target, GLuint framebuffer) {
  if (g_gl.bindFramebuffer == nullptr) return;
  // The shadow receives the engine's handle, before it is translated to GL's name.
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) r->framebuffer = framebuffer;
  // Some drivers lose drawing still queued for a framebuffer bound away from.
  if ((KvGLState().flagWord & KVGL_FLAG_FINISH_ON_FBO_BIND) && g_boundFramebuffer != 0) ::glFinish();
  g_boundFramebuffer = framebuffer;
  const u32 name = Mapped(g_framebuffers, framebuffer);
  KvGLViewSetFramebuffer(name);
  const GLint defaultName = KvGLState().extensions.defaultFramebuffer;
  // Name 0 is replaced by the framebuffer the extension scan found bound: if that was 2, binding 0
  // sends 2 to GL. A stored value of 0 or less sends 0.
  g_gl.bindFramebuffer(target, name != 0 ? name : GLuint(defaultName > 0 ? defaultName : 0));
  // The alpha write follows the binding: off on the frame, as asked on a framebuffer object.
  if (KvGLState().flagWord & KVGL_FLAG_ALPHA_IN_FRAMEBUFFER) {
    const u8* mask = KvGLViewState().requestedColourMask;
    kvgl::glColorMask(mask[0], mask[1], mask[2], mask[3]);
  }
}

// Here 0 goes to GL as it is, because renderbuffers have no default object to stand in for it.
void glBindRenderbuffer(GLenum target, GLuint renderbuffer) {
  if (g_gl.bindRenderbuffer == nullptr) return;
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) r->renderbuffer = renderbuffer;
  g_boundRenderbuffer = renderbuffer;
  g_gl.bindRenderbuffer(target, Mapped(g_renderbuffers, renderbuffer));
}

void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
  if (g_gl.framebufferTexture2D == nullptr) return;
  // Recorded before the translation below, so that the record holds the handle and not the current
  // GL name.
  RecordAttachment(attachment, textarget, texture);
  // Its contents now come from drawing; uploads no longer rebuild it.
  if (KvGLGetInt(KVGL_CACHE_TEXTURES) != 0) KvGLTextureDropLevels(texture);
  const u32 name = Handles() ? KvGLHandleName(KvGLTextureHandles(), texture) : texture;
  g_gl.framebufferTexture2D(target, attachment, textarget, name, level);
}

void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer) {
  if (g_gl.framebufferRenderbuffer == nullptr) return;
  RecordAttachment(attachment, renderbuffertarget, renderbuffer);
  g_gl.framebufferRenderbuffer(target, attachment, renderbuffertarget, Mapped(g_renderbuffers, renderbuffer));
}

void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) {
  if (g_gl.renderbufferStorage == nullptr) return;
  // The size belongs to whichever renderbuffer is bound, and each call replaces the whole record,
  // so the last storage request is the one rebuilt. After a call with 512 by 256, the rebuild asks
  // for 512 by 256 in the same format.
  if (Surfaces())
    if (auto* record = static_cast<KvGLRenderBufferRecord*>(Record(g_renderbuffers, g_boundRenderbuffer)))
      *record = KvGLRenderBufferRecord{internalformat, u32(width), u32(height)};
  g_gl.renderbufferStorage(target, internalformat, width, height);
}

// Answers GL_FALSE when GL has no such function, as it would for a name that is not a framebuffer.
GLboolean glIsFramebuffer(GLuint framebuffer) {
  return g_gl.isFramebuffer != nullptr ? g_gl.isFramebuffer(Mapped(g_framebuffers, framebuffer)) : GLboolean(0);
}

GLboolean glIsRenderbuffer(GLuint renderbuffer) {
  return g_gl.isRenderbuffer != nullptr ? g_gl.isRenderbuffer(Mapped(g_renderbuffers, renderbuffer)) : GLboolean(0);
}

// Without a GL function params is left as the caller set it, so callers should initialise it
// first; glGetRenderbufferParameteriv behaves the same way.
void glGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* params) {
  if (g_gl.getFramebufferAttachmentParameteriv != nullptr)
    g_gl.getFramebufferAttachmentParameteriv(target, attachment, pname, params);
}

void glGetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params) {
  if (g_gl.getRenderbufferParameteriv != nullptr) g_gl.getRenderbufferParameteriv(target, pname, params);
}

// 0 is not GL_FRAMEBUFFER_COMPLETE, so a caller comparing against that value sees a missing
// function as an unusable framebuffer.
GLenum glCheckFramebufferStatus(GLenum target) {
  return g_gl.checkFramebufferStatus != nullptr ? g_gl.checkFramebufferStatus(target) : GLenum(0);
}

}  // namespace kvgl

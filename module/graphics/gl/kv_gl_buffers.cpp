// Vertex and index buffer handles: the engine holds the layer's handles and GL
// sees the names behind them. With CacheVBOs on each buffer keeps its data, so
// that it can be made again after a context rebuild under the same handle.
#include <cstring>

#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;

namespace {

constinit KvGLHandleTable* g_buffers = nullptr;
constinit u32 g_boundArray = 0;
constinit u32 g_boundElements = 0;

bool Handles() { return g_buffers != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }
bool Recording() { return Handles() && KvGLGetInt(KVGL_CACHE_VBOS) != 0; }
// With CacheVBOPointers on the record keeps the caller's block, which the
// caller keeps alive; otherwise the record holds its own copy.
bool CallerBlocks() { return KvGLGetInt(KVGL_CACHE_VBO_POINTERS) != 0; }

u32 Mapped(u32 handle) { return Handles() ? KvGLHandleName(g_buffers, handle) : handle; }

u32* BoundSlot(GLenum target) {
  if (target == GL_ARRAY_BUFFER) return &g_boundArray;
  if (target == GL_ELEMENT_ARRAY_BUFFER) return &g_boundElements;
  return nullptr;
}

KvGLBufferRecord* RecordOf(u32 handle) {
  if (g_buffers == nullptr || handle == 0 || handle >= g_buffers->entries.Count()) return nullptr;
  return static_cast<KvGLBufferRecord*>(g_buffers->entries[handle].record);
}

void FreeData(KvGLBufferRecord* record) {
  if (record->data != nullptr && record->ownsData) vktFreeBase(record->data);
  record->data = nullptr;
  record->size = 0;
  record->ownsData = 0;
}

void FreeRecord(u32 handle) {
  KvGLBufferRecord* record = RecordOf(handle);
  if (record == nullptr) return;
  KvGLHeapScope heap;
  FreeData(record);
  kvcrt::free(record);
  g_buffers->entries[handle].record = nullptr;
}

// GL unbinds a deleted buffer: so do the remembered bindings and the shadow,
// else a later bind of the reused handle would be taken as already in force.
void ForgetBindings(u32 handle) {
  if (g_boundArray == handle) g_boundArray = 0;
  if (g_boundElements == handle) g_boundElements = 0;
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) {
    if (r->arrayBuffer == handle) r->arrayBuffer = 0;
    if (r->elementArrayBuffer == handle) r->elementArrayBuffer = 0;
  }
}

}  // namespace

KvGLHandleTable* KvGLBufferHandles() { return g_buffers; }
u32 KvGLBufferBound(GLenum target) {
  const u32* slot = BoundSlot(target);
  return slot != nullptr ? *slot : 0;
}
const KvGLBufferRecord* KvGLBufferRecordOf(u32 handle) { return RecordOf(handle); }

void KvGLBufferTrackingSetUp() {
  g_boundArray = g_boundElements = 0;
  if (g_buffers == nullptr) g_buffers = KvGLHandleTableCreate("VBO");
}

void KvGLBufferTrackingRelease() {
  if (g_buffers != nullptr) {
    for (u32 handle = 1; handle < g_buffers->entries.Count(); ++handle) {
      GLuint name = g_buffers->entries[handle].glName;
      if (name == 0 && RecordOf(handle) == nullptr) continue;
      ForgetBindings(handle);
      if (name != 0) ::glDeleteBuffers(1, &name);
      FreeRecord(handle);
    }
    KvGLHandleTableDestroy(g_buffers);
    g_buffers = nullptr;
  }
  g_boundArray = g_boundElements = 0;
}

void KvGLBufferRelease() {
  if (g_buffers == nullptr) return;
  for (u32 handle = 1; handle < g_buffers->entries.Count(); ++handle) {
    KvGLHandleEntry& entry = g_buffers->entries[handle];
    if (entry.glName == 0 || entry.record != nullptr) continue;
    GLuint name = entry.glName;
    ::glDeleteBuffers(1, &name);
    entry.glName = 0;
  }
}

void KvGLBufferRebuild() {
  if (g_buffers == nullptr) return;
  for (u32 handle = 1; handle < g_buffers->entries.Count(); ++handle) {
    KvGLHandleEntry& entry = g_buffers->entries[handle];
    const auto* record = static_cast<const KvGLBufferRecord*>(entry.record);
    if (record == nullptr) continue;
    GLuint name = 0;
    ::glGenBuffers(1, &name);
    entry.glName = name;
    ::glBindBuffer(GL_ARRAY_BUFFER, name);
    if (record->size != 0) ::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(record->size), record->data, record->usage);
  }
  // GL's bindings back to what the engine last bound.
  ::glBindBuffer(GL_ARRAY_BUFFER, Mapped(g_boundArray));
  ::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mapped(g_boundElements));
}

namespace kvgl {

void glGenBuffers(GLsizei n, GLuint* buffers) {
  if (!Handles()) {
    ::glGenBuffers(n, buffers);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = 0;
    ::glGenBuffers(1, &name);
    const u32 handle = name != 0 ? KvGLHandleAllocate(g_buffers, name) : 0;
    if (handle == 0 && name != 0) ::glDeleteBuffers(1, &name);
    if (handle != 0 && Recording()) {
      KvGLHeapScope heap;
      g_buffers->entries[handle].record = kvcrt::calloc(1, sizeof(KvGLBufferRecord));
    }
    buffers[i] = handle;
  }
}

void glDeleteBuffers(GLsizei n, const GLuint* buffers) {
  if (!Handles()) {
    for (GLsizei i = 0; i < n; ++i) ForgetBindings(buffers[i]);
    ::glDeleteBuffers(n, buffers);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = KvGLHandleName(g_buffers, buffers[i]);
    if (name == 0) continue;
    ForgetBindings(buffers[i]);
    ::glDeleteBuffers(1, &name);
    FreeRecord(buffers[i]);
    KvGLHandleSetName(g_buffers, buffers[i], 0);
  }
}

void glBindBuffer(GLenum target, GLuint buffer) {
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) {
    u32* kept = target == GL_ARRAY_BUFFER ? &r->arrayBuffer
                : target == GL_ELEMENT_ARRAY_BUFFER ? &r->elementArrayBuffer
                                                     : nullptr;
    if (kept != nullptr) {
      if (*kept == buffer) return;
      *kept = buffer;
    }
  }
  if (u32* slot = BoundSlot(target)) *slot = buffer;
  ::glBindBuffer(target, Mapped(buffer));
}

void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  KvGLBufferRecord* record = Recording() ? RecordOf(KvGLBufferBound(target)) : nullptr;
  if (record != nullptr && size >= 0) {
    KvGLHeapScope heap;
    FreeData(record);
    record->usage = usage;
    if (CallerBlocks()) {
      record->data = const_cast<void*>(data);
      record->size = u32(size);
    } else if (size > 0 && u64(size) <= 0xFFFFFFFFu) {
      // A failed copy leaves the buffer unrecorded: a rebuild then makes it empty.
      if (void* copy = vktMallocBase(size_t(size))) {
        if (data != nullptr) std::memcpy(copy, data, size_t(size));
        else std::memset(copy, 0, size_t(size));
        record->data = copy;
        record->size = u32(size);
        record->ownsData = 1;
      }
    }
  }
  ::glBufferData(target, size, data, usage);
}

void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  KvGLBufferRecord* record = Recording() ? RecordOf(KvGLBufferBound(target)) : nullptr;
  // Only a copy of the record's own is written; GL refuses a range past the
  // store, and so does the record.
  if (record != nullptr && record->ownsData && data != nullptr && offset >= 0 && size >= 0 &&
      u64(offset) + u64(size) <= record->size)
    std::memcpy(static_cast<u8*>(record->data) + offset, data, size_t(size));
  ::glBufferSubData(target, offset, size, data);
}

GLboolean glIsBuffer(GLuint buffer) { return ::glIsBuffer(Mapped(buffer)); }

}  // namespace kvgl

// Stream descriptors: GL pointer, attribute and draw calls, the descriptor of
// any stream of a batch, and the descriptor slots of the current state.
#include "graphics/zr/kv_zr_stream.h"

#include <cstdint>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"

using namespace kvgl;

namespace {

constexpr GLenum kGLByte = 0x1400;
constexpr GLenum kGLTriangleFan = 0x0006;
constexpr GLenum kGLLines = 0x0001;
constexpr GLenum kGLLineStrip = 0x0003;

// Descriptors hold 64-bit client pointers: the stored form's 32-bit field
// would cut them.
static_assert(sizeof(KvZrStreamDesc::pointer) == sizeof(void*));

// The pointer argument GL takes: the buffer offset, or the client memory.
const void* Source(const KvZrStreamDesc& d) {
  return d.buffer != 0 ? reinterpret_cast<const void*>(uintptr_t(d.offset)) : d.pointer;
}

// The stream's slot in the state and the batch (bit number of its flag).
s32 SlotOf(u32 stream) {
  for (s32 i = 0; i < 8; ++i)
    if (stream == (1u << i)) return i;
  return -1;
}

// Client memory the CPU-side builders (polygons, sprites, the half-alpha
// copy) can read as plain memory of the kind: tightly packed, the kind's own
// type and components.
const void* ReadableClient(const KvZrStreamDesc* d, u16 format, u16 size) {
  if (d == nullptr || d->buffer != 0 || d->format != format || (d->flags & kKvZrDescFloat)) return nullptr;
  return d->stride == 0 || d->stride == size ? d->pointer : nullptr;
}

KvZrStreamDesc Plain(const void* pointer, u16 format) {
  KvZrStreamDesc d{};
  d.format = format;
  d.pointer = pointer;
  return d;
}

}  // namespace

GLenum KvZrStreamGLType(const KvZrStreamDesc& desc) {
  if (desc.flags & kKvZrDescFloat) return GL_FLOAT;
  return kGLByte + (desc.format & 0xF);
}

void KvZrStreamBindPointer(const KvZrStreamDesc& desc, KvZrPointerFn pointer, GLenum overrideType) {
  GLenum type = KvZrStreamGLType(desc);
  if ((desc.format & 0xF) == 2 && overrideType != 0 && !(desc.flags & kKvZrDescFloat)) type = overrideType;
  if (desc.buffer != 0) kvgl::glBindBuffer(GL_ARRAY_BUFFER, desc.buffer);
  pointer(KvZrStreamComponents(desc), type, desc.stride, Source(desc));
  if (desc.buffer != 0) kvgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void KvZrStreamBindNormalPointer(const KvZrStreamDesc& desc, KvZrNormalPointerFn pointer) {
  if (desc.buffer != 0) kvgl::glBindBuffer(GL_ARRAY_BUFFER, desc.buffer);
  pointer(KvZrStreamGLType(desc), desc.stride, Source(desc));
  if (desc.buffer != 0) kvgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void KvZrStreamBindAttrib(const KvZrStreamDesc& desc, GLuint location, GLboolean normalised) {
  if (desc.buffer == 0 && desc.pointer == nullptr) return;
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, desc.buffer);
  kvgl::glVertexAttribPointer(location, KvZrStreamComponents(desc), KvZrStreamGLType(desc), normalised, desc.stride,
                              Source(desc));
}

void KvZrStreamDraw(const KvZrStreamDesc& indices, GLenum mode, s32 count) {
  if (indices.buffer == 0 && indices.pointer == nullptr) {
    kvgl::glDrawArrays(mode, 0, count);
    return;
  }
  if (indices.buffer != 0) kvgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
  kvgl::glDrawElements(mode, count, KvZrStreamGLType(indices), Source(indices));
  if (indices.buffer != 0) kvgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool KvZrBatchStream(const KvZrPrimBatch& b, u32 stream, KvZrStreamDesc* out) {
  *out = KvZrStreamDesc{};
  const void* plain = nullptr;
  u16 format = 0;
  switch (stream) {
    case KVZR_STREAM_POSITIONS:
      plain = b.positions;
      format = b.format == 3 ? KVZR_DESC_SHORT2 : b.format == 5 ? KVZR_DESC_FLOAT2 : KVZR_DESC_FLOAT3;
      break;
    case KVZR_STREAM_NORMALS: plain = b.normals; format = KVZR_DESC_FLOAT3; break;
    case KVZR_STREAM_COLOURS: plain = b.colours; format = KVZR_DESC_UBYTE4; break;
    case KVZR_STREAM_INDICES: plain = b.indices; format = KVZR_DESC_USHORT1; break;
    case KVZR_STREAM_UV0: plain = b.uvs[0]; format = KVZR_DESC_FLOAT2; break;
    case KVZR_STREAM_UV1: plain = b.uvs[1]; format = KVZR_DESC_FLOAT2; break;
    default: return false;
  }
  if (plain == nullptr) return false;
  *out = (b.streamFlags & stream) ? *static_cast<const KvZrStreamDesc*>(plain) : Plain(plain, format);
  return true;
}

GLenum KvZrBatchGLMode(u32 type) {
  switch (type) {
    case KVZR_PRIM_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case KVZR_PRIM_TRIANGLE_FAN: case KVZR_PRIM_POLYGONS: return kGLTriangleFan;
    case KVZR_PRIM_LINES: return kGLLines;
    case KVZR_PRIM_LINE_STRIP: return kGLLineStrip;
    default: return GL_TRIANGLES;
  }
}

// ---- Descriptor slots of the current state ----

void KvZrSetStreamDesc(u32 stream, const KvZrStreamDesc* desc, u32 positionFormat, s32 count) {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  const s32 slot = SlotOf(stream);
  if (slot < 0) return;
  s.streamDescs[slot] = desc;
  // The plain pointer of the kind is what the CPU-side builders read: the
  // client memory when they can, else none.
  switch (stream) {
    case KVZR_STREAM_POSITIONS: {
      const bool screen16 = positionFormat == 3, screenFloat = positionFormat == 5;
      s.positions = ReadableClient(desc, screen16 ? KVZR_DESC_SHORT2 : screenFloat ? KVZR_DESC_FLOAT2 : KVZR_DESC_FLOAT3,
                                   screen16 ? 4 : screenFloat ? 8 : 12);
      s.positionFormat = positionFormat;
      s.positionCount = count;
      if (KvZrScreenSpaceFormat(positionFormat)) s.subPixelShift = 3;
      break;
    }
    case KVZR_STREAM_NORMALS:
      s.normals = ReadableClient(desc, KVZR_DESC_FLOAT3, 12);
      s.normalCount = count;
      break;
    case KVZR_STREAM_COLOURS:
      s.colours = static_cast<const u8*>(ReadableClient(desc, KVZR_DESC_UBYTE4, 4));
      s.colourCount = 0;
      s.halfColours = nullptr;
      break;
    case KVZR_STREAM_UV0: s.uvStreams[0] = ReadableClient(desc, KVZR_DESC_FLOAT2, 8); break;
    case KVZR_STREAM_UV1: s.uvStreams[1] = ReadableClient(desc, KVZR_DESC_FLOAT2, 8); break;
    default: break;
  }
}

const KvZrStreamDesc* KvZrStreamDescGet(u32 stream) {
  const s32 slot = SlotOf(stream);
  return g_kvZr != nullptr && slot >= 0 ? g_kvZr->streamDescs[slot] : nullptr;
}

// Stream descriptors turned into GL pointer and draw calls, shared by both
// draw loops. A batch's stream is either plain memory in the layout its kind
// implies or a descriptor (`KvZrStreamDesc`) naming a GL buffer or client
// memory with its own type, component count and stride.
#pragma once

#include "graphics/gl/kv_gl_enums.h"
#include "graphics/zr/kv_zr_batch.h"

// The plain layouts as descriptor formats: type offset from GL_BYTE in bits
// 0-3, component count in bits 11-13.
enum : u16 {
  KVZR_DESC_SHORT2 = 0x1002,   // 16-bit screen positions
  KVZR_DESC_FLOAT2 = 0x1006,   // float screen positions, UVs
  KVZR_DESC_FLOAT3 = 0x1806,   // 3D positions, normals
  KVZR_DESC_UBYTE4 = 0x2001,   // colours
  KVZR_DESC_USHORT1 = 0x0803,  // indices
};
// Flag bit: the data is float whatever the type bits say.
constexpr u16 kKvZrDescFloat = 1u << 3;

GLenum KvZrStreamGLType(const KvZrStreamDesc& desc);
inline GLint KvZrStreamComponents(const KvZrStreamDesc& desc) { return GLint((desc.format >> 11) & 7); }

using KvZrPointerFn = void (*)(GLint components, GLenum type, GLsizei stride, const void* pointer);
using KvZrNormalPointerFn = void (*)(GLenum type, GLsizei stride, const void* pointer);

// The fixed-function pointer calls (glVertexPointer, glTexCoordPointer,
// glColorPointer): a buffer's offset or the client pointer; `overrideType`
// (GL_FIXED, say) replaces a short type when non-zero. GL_ARRAY_BUFFER is
// unbound again afterwards when a buffer was bound.
void KvZrStreamBindPointer(const KvZrStreamDesc& desc, KvZrPointerFn pointer, GLenum overrideType);
void KvZrStreamBindNormalPointer(const KvZrStreamDesc& desc, KvZrNormalPointerFn pointer);
// The programmable attribute call; the buffer (or 0) stays bound.
void KvZrStreamBindAttrib(const KvZrStreamDesc& desc, GLuint location, GLboolean normalised);
// Draws `count` elements: without an index buffer or pointer glDrawArrays
// from 0, otherwise glDrawElements through the index buffer or client memory.
void KvZrStreamDraw(const KvZrStreamDesc& indices, GLenum mode, s32 count);

// One of a batch's streams (a KVZR_STREAM_* bit) as a descriptor: the batch's
// own descriptor, or its plain memory described; false (and an empty
// descriptor) when the batch has no such stream. Both draw loops bind and
// draw through this.
bool KvZrBatchStream(const KvZrPrimBatch& batch, u32 stream, KvZrStreamDesc* out);
// The GL primitive of a batch's type.
GLenum KvZrBatchGLMode(u32 type);

// Makes a descriptor the current stream of one kind (KVZR_STREAM_POSITIONS
// with `positionFormat`, NORMALS, COLOURS, UV0, UV1 or INDICES); the
// descriptor stays the caller's and must live until the flush. Null returns
// the kind to plain memory (none). The plain setters drop the descriptor of
// their kind. `count` is the vertex count the position and normal streams
// carry.
void KvZrSetStreamDesc(u32 stream, const KvZrStreamDesc* desc, u32 positionFormat = 5, s32 count = 0);
// The current descriptor of a kind (null: plain memory).
const KvZrStreamDesc* KvZrStreamDescGet(u32 stream);

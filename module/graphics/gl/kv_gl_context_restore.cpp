// The context's loss and return: before EGL goes, every GL object the engine
// made is released (what has a record keeps it, textures drawn into are read
// back into theirs) and GL is put back to its defaults; when EGL is back, the
// objects are made again under the same handles, and the shadowed state and
// viewport are re-applied, so that the engine never sees the loss.
#include <algorithm>
#include <cstring>

#include "graphics/gl/kv_gl_blit.h"
#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;

namespace {

constexpr s32 kSurfaceWidth = 4, kSurfaceHeight = 5;

bool FramebuffersTracked() {
  return KvGLState().programmable || KvGLExtAvailable(KVGL_EXT_FRAMEBUFFER_OBJECT);
}

// Under 1.1 the engine builds matrices by multiplication too; the shadow only
// knows what was loaded, so GL is asked. (1.0 has no query for them.)
void ReadMatricesBack(KvGLStateRecord* shadow) {
  for (s32 i = 0; i < shadow->unitCount; ++i) {
    ::glActiveTexture(GL_TEXTURE0 + GLenum(i));
    kvgl::glGetFloatv(GL_TEXTURE_MATRIX, shadow->units[i].matrix);
  }
  kvgl::glGetFloatv(GL_MODELVIEW_MATRIX, shadow->modelview);
  kvgl::glGetFloatv(GL_PROJECTION_MATRIX, shadow->projection);
}

void ResetGLToDefaults() {
  KvGLStateRecord* record;
  {
    KvGLHeapScope heap;
    record = static_cast<KvGLStateRecord*>(kvcrt::malloc(sizeof(KvGLStateRecord)));
  }
  if (record == nullptr) return;
  KvGLStateRecordReset(record);
  KvGLStateRecordApply(record);
  KvGLHeapScope heap;
  kvcrt::free(record);
}

// Tiles are powers of two smaller than the device, covering the texture
// where the device allows.
s32 TileSide(s32 device, s32 texture) {
  s32 side = 1;
  while (2 * side < device && side < texture) side *= 2;
  return side;
}

bool Convertible(u32 format, u32 type) {
  return (format == GL_RGBA && (type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_BYTE)) ||
         (format == GL_RGB && (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_BYTE));
}

void StorePixel(u8* out, const u8* rgba, u32 format, u32 type) {
  const u32 r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  if (format == GL_RGBA && type == GL_UNSIGNED_SHORT_4_4_4_4) {
    const u16 v = u16((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
    std::memcpy(out, &v, 2);
  } else if (format == GL_RGBA) {
    std::memcpy(out, rgba, 4);
  } else if (type == GL_UNSIGNED_SHORT_5_6_5) {
    const u16 v = u16((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    std::memcpy(out, &v, 2);
  } else {
    std::memcpy(out, rgba, 3);
  }
}

// A texture drawn into through a framebuffer has no uploaded level 0: its
// pixels exist only in GL, so they are drawn tile by tile on the screen and
// read back into level 0 before the context goes.
void CaptureTexture(KvGLHandleEntry& entry) {
  auto* record = static_cast<KvGLTextureRecord*>(entry.record);
  if (record == nullptr || record->levels == nullptr) return;
  if (record->levels[0].size != 0 && !record->needsReadBack) return;
  record->needsReadBack = 1;  // it is drawn into: read it back at every suspend
  if (record->width <= 0 || record->height <= 0) return;

  const u32 pixelBytes = KvGLTexturePixelBytes(record->format, record->type);
  const u32 size = u32(record->width) * u32(record->height) * pixelBytes;
  const bool convertible = Convertible(record->format, record->type);
  KvGLLevelSlot& level0 = record->levels[0];
  if (level0.size != size) {
    // The old block goes before the new one is taken; a block that no pixels
    // will be converted into starts zeroed, so that nothing uninitialised is
    // uploaded when the texture is made again.
    vktFreeBase(level0.data);
    level0.data = size != 0 ? vktMallocBase(size) : nullptr;
    level0.size = level0.data != nullptr ? size : 0;
    if (level0.data != nullptr && !convertible) std::memset(level0.data, 0, size);
  }
  if (level0.data == nullptr || !convertible) return;

  const s32 tw = TileSide(vktSurfaceGetInt(kSurfaceWidth), record->width);
  const s32 th = TileSide(vktSurfaceGetInt(kSurfaceHeight), record->height);
  auto* scratch = static_cast<u8*>(vktMallocBase(size_t(tw) * size_t(th) * 4));
  if (scratch == nullptr) return;
  ::glBindTexture(GL_TEXTURE_2D, entry.glName);
  if (!KvGLState().programmable) ::glEnable(GL_TEXTURE_2D);

  const float u = float(tw) / float(record->width), v = float(th) / float(record->height);
  const s32 across = (record->width + tw - 1) / tw, down = (record->height + th - 1) / th;
  auto* out = static_cast<u8*>(level0.data);
  const size_t rowBytes = size_t(record->width) * pixelBytes;
  for (s32 ty = 0; ty < down; ++ty) {
    for (s32 tx = 0; tx < across; ++tx) {
      KvGLBlitQuad(0, 0, tw, th, float(tx) * u, float(ty) * v, u, v, 255, 255, 255, 255);
      ::glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, scratch);
      const s32 cw = std::min(tw, record->width - tx * tw), ch = std::min(th, record->height - ty * th);
      // The blit shows the texture upright with y up: the first row read (the
      // screen's bottom) is the tile's last row.
      for (s32 row = 0; row < ch; ++row) {
        const u8* in = scratch + size_t(th - 1 - row) * size_t(tw) * 4;
        u8* dest = out + size_t(ty * th + row) * rowBytes + size_t(tx * tw) * pixelBytes;
        for (s32 x = 0; x < cw; ++x) StorePixel(dest + size_t(x) * pixelBytes, in + size_t(x) * 4, record->format,
                                                record->type);
      }
    }
  }
  vktFreeBase(scratch);
}

void CaptureTextures() {
  KvGLHandleTable* textures = KvGLTextureHandles();
  if (textures == nullptr) return;
  KvGLHeapScope heap;
  for (u32 handle = 1; handle < textures->entries.Count(); ++handle) {
    KvGLHandleEntry& entry = textures->entries[handle];
    if (entry.glName != 0) CaptureTexture(entry);
  }
}

void BlankScreen() {
  if (KvGLState().angle) {
    kvgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  kvgl::glClear(GL_DEPTH_BUFFER_BIT);
  kvgl::glBindTexture(GL_TEXTURE_2D, 0);
  if (!KvGLState().programmable) kvgl::glDisable(GL_TEXTURE_2D);
  KvGLBlitQuad(0, 0, vktSurfaceGetInt(kSurfaceWidth), vktSurfaceGetInt(kSurfaceHeight), 0, 0, 0, 0, 0, 0, 0, 0);
}

}  // namespace

void KvGLSuspend() {
  KvGLLayer& layer = KvGLState();
  if (layer.suspended) return;
  KvGLStateRecord* shadow = KvGLShadow();
  if (shadow != nullptr && layer.glVersion >= 0x101 && !layer.programmable) ReadMatricesBack(shadow);
  KvGLShadowSetInForce(false);
  KvGLNotify(KVGL_CALLBACK_CONTEXT_LOST);
  if (layer.programmable) KvGLShaderRelease(KvGLBlitProgramUnrecorded());
  if (FramebuffersTracked()) KvGLFramebufferRelease();
  ResetGLToDefaults();
  CaptureTextures();
  KvGLTextureRelease();
  KvGLBufferRelease();
  BlankScreen();
  KvGLBlitRelease();
  if (layer.gpuKind != 0) KvGLSwapBuffers();  // the emulator shows the blank frame only when swapped
  KvGLEGLShutdown(true);
  layer.suspended = true;
}

void KvGLResume() {
  KvGLLayer& layer = KvGLState();
  if (!layer.suspended || layer.referenceCount <= 0) return;
  if (!KvGLEGLStart()) return;
  KvGLExtensionScan();
  KvGLFramebufferEntriesFill();
  if (layer.programmable) KvGLShaderRebuild();
  KvGLBlitRestore();
  KvGLTextureRebuild();
  KvGLBufferRebuild();
  // The scan read the new default framebuffer; the rebuild binds the engine's again.
  if (FramebuffersTracked()) KvGLFramebufferRebuild();
  KvGLNotify(KVGL_CALLBACK_CONTEXT_RESTORED);
  if (KvGLStateRecord* shadow = KvGLShadow()) {
    KvGLShadowSetInForce(false);
    KvGLStateRecordApply(shadow);
    // A viewport never asked for is GL's own default, which the new context has
    // already: sending the empty stored one would hide everything drawn.
    const s32* viewport = KvGLViewState().viewport;
    if (viewport[2] != 0 || viewport[3] != 0) kvgl::glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  layer.suspended = false;
  KvGLShadowSetInForce(KvGLShadow() != nullptr && KvGLGetInt(KVGL_CACHE_STATE) != 0);
}

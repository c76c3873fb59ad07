// The renderer's legacy context shadow: with [ZR] useGLContextShadow and
// useLegacyContextShadow it takes over from the GL layer's own caches. Every
// texture and shader technique gets an entry that saves what is needed before
// the GL context goes and rebuilds the GL copy after it comes back, in the
// order the entries were registered; the entries and saved images live in a
// memory area of the shadow's own.
#pragma once

#include "engine/image/kv_image.h"
#include "vkt/vkt_types.h"

class CKvTexture;
class CKvZrShaderTechnique;

class CKvZrContextShadowEntry {
 public:
  explicit CKvZrContextShadowEntry(void* object) : mObject(object) {}
  virtual ~CKvZrContextShadowEntry() = default;
  CKvZrContextShadowEntry(const CKvZrContextShadowEntry&) = delete;
  CKvZrContextShadowEntry& operator=(const CKvZrContextShadowEntry&) = delete;
  // Before the loss.
  virtual void Save() {}
  // After the loss, in list order.
  virtual void Restore() {}
  // After the loss, before any restore.
  virtual void Invalidate() {}

  CKvZrContextShadowEntry* mPrev = nullptr;
  CKvZrContextShadowEntry* mNext = nullptr;
  void* mObject;
};

class CKvZrContextShadowEntryTexture : public CKvZrContextShadowEntry {
 public:
  explicit CKvZrContextShadowEntryTexture(CKvTexture* texture);
  ~CKvZrContextShadowEntryTexture() override;
  void Save() override;
  void Restore() override;
  void Invalidate() override;

  // A copy of a texture that does not keep its image (null for one that does).
  CKvImage* mCopy = nullptr;
};

class CKvZrContextShadowEntryShader : public CKvZrContextShadowEntry {
 public:
  explicit CKvZrContextShadowEntryShader(CKvZrShaderTechnique* technique) : CKvZrContextShadowEntry(technique) {}
  void Save() override;
  void Restore() override;
};

// Start-up (the renderer's GL start) and end.
void KvZrContextShadowInit();
void KvZrContextShadowTerminate();
// Entries: a texture just before its upload, a technique when it builds its
// program; removed with their object, retargeted when a texture takes over
// another's identity. Nothing happens while the shadow is disabled or a
// restore runs.
void KvZrContextShadowAddTexture(CKvTexture* texture);
void KvZrContextShadowAddShader(CKvZrShaderTechnique* technique);
void KvZrContextShadowRemove(const void* object);
void KvZrContextShadowRetarget(const void* from, void* to);
// The GL layer's callbacks 0 (context about to go) and 1 (context back).
s32 KvZrContextShadowSuspend(s32 callbackId, void* userData);
s32 KvZrContextShadowResume(s32 callbackId, void* userData);

// The restore-progress callback (progress in 1/4096; null: none).
using KvZrRestoreProgressFn = void (*)(u32 progress);
void KvZrRestoreProgressSet(KvZrRestoreProgressFn function);
KvZrRestoreProgressFn KvZrRestoreProgressGet();
// The default one: a grey bar at the bottom of the screen, filled to the
// progress, drawn and swapped at most once a second.
void KvZrRestoreProgressDraw(u32 progress);
// Opaque black over the whole logical screen, flushed.
void KvZrScreenClearBlack();
// Reads a texture's GL contents back into `into` (allocated in the format it
// holds) by drawing it tile by tile at the screen's top-left corner; false
// when nothing could be read.
bool KvZrTextureReadBack(CKvTexture* texture, CKvImage* into);

// What the shadow holds, for tests and diagnostics.
struct KvZrContextShadowStatus {
  bool registered;
  bool enabled;
  bool bucket;  // its own memory bucket (else runtime heap 6)
  u32 entries;
  s32 nesting;
};
KvZrContextShadowStatus KvZrContextShadowQuery();
// The object of the entry at `index` in list order (null past the end).
void* KvZrContextShadowEntryObject(u32 index);

// The renderer's render target (at most one current): an object drawn into
// instead of the window, with the operations that bind it and keep its contents.
struct KvZrRenderTarget {
  void (*bind)(KvZrRenderTarget* target);
  void (*unbind)(KvZrRenderTarget* target);
  void (*saveContents)(KvZrRenderTarget* target);
  void (*restoreContents)(KvZrRenderTarget* target);
  u32 width, height;
  bool scaled;
  s32 scale[2];  // 4.12 fixed-point viewport factors
  u32 state;     // bit 0 usable, bit 1 contents saved, bit 2 current
  // Draws leave the target's alpha as its clears wrote it (the frame
  // buffer's alpha is kept for whoever reads the target).
  bool keepAlpha;
};
// Flushes and, when a target is current, saves it, unbinds it and returns
// drawing to the window.
void KvZrRenderTargetRelease();
void KvZrRenderTargetMakeCurrent(KvZrRenderTarget* target);

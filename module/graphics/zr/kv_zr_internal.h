// What the renderer's own files share beyond the state object.
#pragma once

#include "vkt/vkt_types.h"

// Settings read at start-up that belong to work built on top of the state.
struct KvZrSettings {
  s32 printStringChars;
  s32 printStringCount;
  bool colourReductionDump;
  s32 surfaceEvent[4];  // the last surface-change event: width, height, pitch, rotation
};
KvZrSettings& KvZrSettingsGet();

// The data cache's block (size 0: none).
void KvZrDataCacheCreate(u32 size);
void KvZrDataCacheDestroy();
// Whether a pointer lies inside the data cache's block.
bool KvZrDataCacheOwns(const void* pointer);

// Drops queued work without drawing: lists emptied, materials' frame marks
// cleared, data cache empty.
void KvZrDiscard();

// The swap of operation slot 11 and the clear request of slot 8.
void KvZrSwap();
void KvZrClearRequest(u32 flags);

// Clears the used-this-frame marks of the materials that queued batches.
void KvZrReleaseUsedMaterials();

// Display geometry.
void KvZrApplySurface(u32 width, u32 height, void* pixels);
void KvZrSetViewport(s32 x, s32 y, u32 width, u32 height);
void KvZrRequestRotation(u32 rotation);
void KvZrClipReset();
// The per-frame display check of every swap.
void KvZrDisplayCheck();

// The model relative to the view (model, then the view undone), kept in the
// first derived matrix whenever either changes.
void KvZrDerivedMatricesUpdate();

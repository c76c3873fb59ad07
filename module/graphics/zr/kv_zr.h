// The KvZr renderer: start and stop, the per-frame data cache and the frame
// calls built so far. Every call returns at once while the renderer is not
// started.
#pragma once

#include "vkt/vkt_types.h"

class CKvMaterial;

// Reference-counted start: the first call reads the [ZR] keys, starts the GL
// layer, detects the capabilities and sets GL up; later calls only count.
// False when the state could not be allocated (nothing is started then).
bool KvZrInit();
// Reference-counted stop; the call that brings the count to 0 shuts down.
void KvZrTerminate();
s32 KvZrInitCount();

// The unsupported-device message of the start-up.
extern const char kKvZrUnsupportedText[];

// Scratch memory for one frame's draw calls, returned at every flush. Blocks
// are 8-byte aligned (16 with `floatData`); null once the block is used up.
void* KvZrDataCacheAlloc(u32 size, bool floatData = false);
// Back to empty (the end of a flush, a discard).
void KvZrDataCacheReset();

// A material in the data cache, a copy of the default material; null when the
// data cache has no room. Valid until the next flush or discard.
CKvMaterial* KvZrScratchMaterialNew();

void KvZrSetClearColour(u8 r, u8 g, u8 b, u8 a);
// Bit 0 colour, bit 1 depth: cleared at the start of the next list flush.
void KvZrClear(u32 flags);
// Resets the renderer's per-frame state and queued work (start-up runs it too).
void KvZrReset();
// The default GL state, set when GL starts (and after a context restore).
void KvZrDefaultGLState();

// The draw loop of the programmable path (API mode 2): per batch a program,
// material state, scissor and viewport, the projection, vertex attributes and
// the standard uniforms, each sent only when it changed.
#pragma once

#include "graphics/zr/kv_zr_program_cache.h"
#include "graphics/zr/kv_zr_state.h"

struct KvZrPrimBatch;

// The list flush of API mode 2 (operation slot 10).
void KvZrFlushProgrammable();
void KvZrDrawListProgrammable(KvZrPrimList& list);
// Sends the standard uniforms a program has; a value equal bit for bit to the
// program's copy of it is not sent again.
void KvZrUniformsUpload(KvZrProgramRecord* record, const KvZrPrimBatch* batch);
void KvZrUniformColourUpload(KvZrProgramRecord* record, u32 uniform, const u8 rgba[4]);
// The lighting of a batch under API mode 2 (operation slot 7): its lighting
// uniforms (the material and light colours, the diffuse direction and the
// specular half vector) for the program whose uniforms are being uploaded.
void KvZrLightingUniformsUpload(KvZrPrimBatch* batch);
// The projection of a batch not in screen space (column-major 4 x 4).
void KvZrProjection3DBuild(const KvZrPrimBatch* batch, float depthScale);
// The projection the loop last built.
const float* KvZrProjectionCurrent();

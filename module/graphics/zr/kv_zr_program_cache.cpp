// Shader and program caches and the program records of the generated path.
#include "graphics/zr/kv_zr_program_cache.h"

#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

// Index i means the same uniform here, in kKvZrUniformFloats and in the arrays of a program
// record, so the tables must change together.
const char* const kKvZrUniformNames[kKvZrStandardUniforms] = {
    "inPMVMat",        "inMVMat",           "inMVRotMat",        "inModelRotMat",     "inModelPos",
    "inCamPos",        "inSampler0",        "inSampler1",        "inSampler2",        "inSampler3",
    "inAlphaTestValue", "inMaterialAmbient", "inAmbient",         "inEmissive",        "inDiffuse",
    "inDiffuseDir",    "inMaterialDiffuse", "inSpecular",        "inSpecularHalfVec", "inMaterialSpecular",
    "inFogNear",       "inFogRange",        "inFogColour",       "inSkinMats",        "inUVOffset",
    "inUVScale",       "inUV1Scale",        "inUV2Scale",        "inUV3Scale",        "inTextureSize",
    "inTextureSize1",  "inTextureSize2",    "inTextureSize3",    "inOOTextureSize",   "inOOTextureSize1",
    "inOOTextureSize2", "inOOTextureSize3", "inDisplaySize",     "inDeviceSize",      "inDisplayRotScaleMat",
    "inPipelineConfig", "inEyePos",
};

// Counted in floats; the 512 of inSkinMats takes 2048 bytes of the shadow buffer for each program
// record that has it.
const u16 kKvZrUniformFloats[kKvZrStandardUniforms] = {
    16, 16, 9, 9, 3, 3, 1, 1, 1, 1, 1, 4, 4, 4, 4, 3, 4, 4, 4, 4, 1,
    1,  4,  512, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 9, 2, 3,
};

const char* const kKvZrAttributeNames[kKvZrStandardAttributes] = {
    "inVert", "inUV0", "inUV1", "inCol", "inNorm", "inTangent", "inBiTangent", "inSkinWeights", "inSkinIndices",
};

namespace {
constinit u8* g_shadowBase = nullptr;
constinit u32 g_shadowSize = 0;
// Never exceeds g_shadowSize, so size minus used cannot wrap.
constinit u32 g_shadowUsed = 0;
}  // namespace

void KvZrUniformShadowCreate(u32 bytes) {
  // Releases a former buffer first; pointers taken from it, also those in program records, are
  // invalid afterwards.
  KvZrUniformShadowDestroy();
  if (bytes == 0) return;
  g_shadowBase = static_cast<u8*>(kvcrt::calloc(1, bytes));
  g_shadowSize = g_shadowBase != nullptr ? bytes : 0;
}

void KvZrUniformShadowDestroy() {
  kvcrt::free(g_shadowBase);
  g_shadowBase = nullptr;
  g_shadowSize = g_shadowUsed = 0;
}

void* KvZrUniformShadowTake(u32 bytes) {
  // Comparing with the room left avoids an overflowing sum. Blocks are not given back singly; the
  // space returns only through KvZrUniformShadowDestroy.
  if (g_shadowBase == nullptr || bytes > g_shadowSize - g_shadowUsed) return nullptr;
  void* front = g_shadowBase + g_shadowUsed;
  g_shadowUsed += bytes;
  return front;
}

u32 KvZrUniformShadowFree() { return g_shadowSize - g_shadowUsed; }

u32 CKvZrGLObjectCache::Add(u32 key, u32 name) {
  // Name 0 marks a free slot, so a stored name must be non-zero. The key is not looked up first:
  // adding it twice makes two entries.
  u32 slot = 0;
  while (slot < kKvZrCacheEntries && mEntries[slot].name != 0) ++slot;
  if (slot == kKvZrCacheEntries) {
    // Full: start over rather than write past the table. The dropped objects
    // are made again on demand by whoever asks for their key.
    Clear();
    slot = 0;
  }
  mEntries[slot] = Entry{key, name};
  // mCount is one past the highest slot used, the bound for the loops in Clear and Find.
  if (slot + 1 > mCount) mCount = slot + 1;
  return slot;
}

void CKvZrGLObjectCache::Clear() {
  for (u32 slot = 0; slot < mCount; ++slot) {
    if (mEntries[slot].name == 0) continue;
    DeleteObject(mEntries[slot].name);
    mEntries[slot].name = 0;
  }
  mCount = 0;
}

// GL keeps a deleted shader while a program still has it attached, so linked programs go on
// working.
void CKvZrShaderCache::DeleteObject(u32 name) { kvgl::glDeleteShader(name); }
void CKvZrProgramCache::DeleteObject(u32 name) { kvgl::glDeleteProgram(name); }

u32 CKvZrProgramCache::Add(u32 key, u32 program) {
  const u32 slot = CKvZrGLObjectCache::Add(key, program);
  // Record and entry share the slot number. The program must be linked already, since its
  // locations are queried here.
  KvZrProgramRecordFill(&mRecords[slot], program);
  return slot;
}

u32 CKvZrProgramCache::Find(u32 key, KvZrProgramRecord** record) {
  for (u32 slot = 0; slot < mCount; ++slot) {
    // Clear leaves old keys in place, so the name has to be tested as well.
    if (mEntries[slot].name == 0 || mEntries[slot].key != key) continue;
    if (record != nullptr) *record = &mRecords[slot];
    return mEntries[slot].name;
  }
  if (record != nullptr) *record = nullptr;
  return 0;
}

void KvZrProgramRecordFill(KvZrProgramRecord* record, u32 program) {
  record->valuesKnown = 0;
  for (u32 i = 0; i < kKvZrStandardUniforms; ++i) {
    // Stays null when the program lacks the uniform or the shadow buffer is full, so users must
    // check it.
    record->uniformValues[i] = nullptr;
    const s32 location = kvgl::glGetUniformLocation(program, kKvZrUniformNames[i]);
    record->uniformLocations[i] = location;
    if (location != -1 && kKvZrUniformFloats[i] != 0)
      record->uniformValues[i] = static_cast<float*>(KvZrUniformShadowTake(u32(kKvZrUniformFloats[i]) * 4));
  }
  record->attributeCount = 0;
  for (u32 i = 0; i < kKvZrStandardAttributes; ++i) {
    const s32 location = kvgl::glGetAttribLocation(program, kKvZrAttributeNames[i]);
    record->attributeLocations[i] = location;
    // One past the highest location, not the number found: locations 0 and 3 give 4.
    if (location >= 0 && u32(location) + 1 > record->attributeCount) record->attributeCount = u32(location) + 1;
  }
}

/*
 * Builds, copies, stores and resolves materials, and keeps the renderer's list of animated ones in
 * step. A new material starts as a copy of the default one; Serialise reads or writes it, Resolve
 * then turns its stage and technique slots into usable objects and lists its animation. Materials
 * in the data cache follow other ownership rules: they hold no name block, and their animation
 * comes from the cache and is neither listed nor deleted on a copy. Whatever frees a listed
 * animation must first take its material off the list.
 */
#include "graphics/zr/kv_material.h"

#include <cstring>
#include <new>

#include "engine/util/kv_serialise.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_state.h"


namespace {

constexpr size_t kNameSize = 160;
constexpr u32 kVersionAlphaRef = 0x030101;
constexpr u32 kVersionDepthTwice = 0x030406;
constexpr u32 kVersionDefaultAlpha = 0x030409;
constexpr u32 kVersionStageCount = 0x030600;
constexpr u32 kVersionSpecular = 0x030601;
constexpr u32 kVersionNoLegacyWord = 0x030603;

// Lists a material at most once, so Resolve and ReplaceWith may call it for one that is already
// there.
void AnimatingAdd(CKvMaterial* material) {
  if (g_kvZr == nullptr) return;
  for (CKvMaterial* listed : g_kvZr->animatingMaterials)
    if (listed == material) return;
  g_kvZr->animatingMaterials.PushBack(material);
}

// Gives the list's storage back when the last entry goes, unless the option flag says the list was
// configured.
void AnimatingRemove(CKvMaterial* material) {
  if (g_kvZr == nullptr) return;
  g_kvZr->animatingMaterials.FindAndErase(material);
  if (g_kvZr->animatingMaterials.Count() == 0 && !(g_kvZr->optionFlags & KVZR_OPT_ANIMATING_CONFIGURED))
    g_kvZr->animatingMaterials.SetCapacity(0);
}

// The order of these calls is the stored layout. The fields value and unused are not stored and
// keep what the animation was created with.
void SerialiseAnimation(KvMaterialAnimation& a) {
  KvSerialiseUInt8(&a.kind, 1, 8, 1);
  KvSerialiseFloat(&a.a, 1, 32, 4);
  KvSerialiseFloat(&a.b, 1, 32, 4);
  KvSerialiseFloat(&a.c, 1, 32, 4);
  KvSerialiseFloat(&a.d, 1, 32, 4);
  KvSerialiseFloat(&a.e, 1, 32, 4);
}

}  // namespace

// Does not look at the default material, so it can build that material itself.
CKvMaterial::CKvMaterial(FromScratch) { SetAlphaMode(KV_ALPHA_DEFAULT); }

CKvMaterial::CKvMaterial() {
  SetAlphaMode(KV_ALPHA_DEFAULT);
  if (g_kvZr != nullptr && g_kvZr->defaultMaterial != nullptr) CopyFrom(*g_kvZr->defaultMaterial);
}

CKvMaterial::~CKvMaterial() { AnimationForget(); }

// An animation owned by the data cache is only let go; one from the heap is unlisted first and
// then deleted.
void CKvMaterial::AnimationForget() {
  if (mAnimation == nullptr) return;
  if (!KvZrDataCacheOwns(mAnimation)) {
    AnimatingRemove(this);
    delete mAnimation;
  }
  mAnimation = nullptr;
}

bool CKvMaterial::InDataCache() const { return KvZrDataCacheOwns(this); }

void CKvMaterial::SetNameCopy(const char* name) {
  // A material in the data cache is never destroyed: it keeps no name block.
  if (name == nullptr || InDataCache()) {
    delete[] mNameString;
    mNameString = nullptr;
    return;
  }
  if (mNameString == nullptr) mNameString = new (std::nothrow) char[kNameSize];
  if (mNameString == nullptr) return;
  // Longer names are cut to what the block holds.
  std::strncpy(mNameString, name, kNameSize - 1);
  // strncpy writes no terminator when it cuts: a 200-character name keeps 159 characters and this
  // zero.
  mNameString[kNameSize - 1] = 0;
}

void CKvMaterial::CopyFrom(const CKvMaterial& other) {
  if (this == &other) return;
  mNameHash = other.mNameHash;
  SetNameCopy(other.mNameString);
  // The copy starts without these two bits, so a later Resolve on it begins at stage 0.
  mFlags = other.mFlags & ~(KV_MAT_STAGE0_NOT_RESOURCE | KV_MAT_USED);
  mValue16a = other.mValue16a;
  mValue8 = other.mValue8;
  std::memcpy(mEmissive, other.mEmissive, 4);
  std::memcpy(mAmbient, other.mAmbient, 4);
  std::memcpy(mDiffuse, other.mDiffuse, 4);
  std::memcpy(mSpecular, other.mSpecular, 4);
  std::memcpy(mStages, other.mStages, sizeof mStages);

  // The old animation goes first, with its list entry; the copy then gets its own block, so no two
  // materials share one.
  AnimationForget();
  if (other.mAnimation != nullptr) {
    if (InDataCache()) {
      // Not listed as animating: a cache material is never destroyed, so no destructor would take
      // it off the list.
      mAnimation = static_cast<KvMaterialAnimation*>(KvZrDataCacheAlloc(sizeof(KvMaterialAnimation), true));
      if (mAnimation != nullptr) *mAnimation = *other.mAnimation;
    } else {
      mAnimation = new (std::nothrow) KvMaterialAnimation(*other.mAnimation);
      if (mAnimation != nullptr) AnimatingAdd(this);
    }
  }
  std::memcpy(mUVOffset, other.mUVOffset, sizeof mUVOffset);
  mDepthOffset = other.mDepthOffset;
  mValue16b = other.mValue16b;
  // The last batches belong to the other material's drawing and are not carried over.
  mLastBatch[0] = mLastBatch[1] = mLastBatch[2] = nullptr;
  mAlphaRef = other.mAlphaRef;
  mTechnique = other.mTechnique;
}

void CKvMaterial::SetFiltering(bool on) {
  for (CKvTexture* texture : mStages)
    if (texture != nullptr) texture->SetFiltering(on);
}

u32 CKvMaterial::CullMode() const {
  // Two-sided wins over the cull-front flag. KvZrApplyMaterial reads the flags itself because it
  // also has to allow for the flipped Y option.
  if (mFlags & KV_MAT_TWO_SIDED_F) return 0;
  return (mFlags & KV_MAT_CULL_FRONT_F) ? 0x0404 /* GL_FRONT */ : 0x0405 /* GL_BACK */;
}

bool CKvMaterial::AlphaTestedByTexture() const {
  return AlphaMode() == KV_ALPHA_DEFAULT && mStages[0] != nullptr && mStages[0]->HasAlpha();
}

// ---- Stored form ----

void CKvMaterial::Serialise() {
  CKvManaged::Serialise();
  const bool reading = KvSerialiseIsReading();
  const u32 version = KvSerialiseVersionGet();

  u8 shortForm = 0;
  if (!reading) {
    // The short form holds only the flags and stage 0. It is chosen when the other compared fields
    // equal those of a new material, since the reader leaves them as its constructor set them.
    CKvMaterial fresh;
    shortForm = mValue16a == fresh.mValue16a && mDepthOffset == fresh.mDepthOffset &&
                        !std::memcmp(mEmissive, fresh.mEmissive, 4) && !std::memcmp(mAmbient, fresh.mAmbient, 4) &&
                        !std::memcmp(mDiffuse, fresh.mDiffuse, 4) && !std::memcmp(mSpecular, fresh.mSpecular, 4) &&
                        mStages[1] == fresh.mStages[1] && mAnimation == nullptr && mAlphaRef == fresh.mAlphaRef &&
                        mTechnique == fresh.mTechnique
                    ? 1
                    : 0;
  }
  // The same calls serve reading and writing, so their order and sizes are the file format.
  KvSerialiseUInt8(&shortForm, 1, 8, 1);
  KvSerialiseUInt32(&mFlags, 1, 32, 4);
  // Files before this version have no separate default mode: their "none" is read as the default,
  // which tests alpha when the texture has it.
  if (reading && version < kVersionDefaultAlpha && AlphaMode() == KV_ALPHA_NONE) SetAlphaMode(KV_ALPHA_DEFAULT);
  if (shortForm) {
    KvSerialiseManagedPtr(reinterpret_cast<CKvManaged**>(&mStages[0]));
    return;
  }

  KvSerialiseInt16(&mDepthOffset, 1, 15, 2);
  // From this version on the offset is stored twice; both reads go to the same field and the
  // second one stays.
  if (version >= kVersionDepthTwice) KvSerialiseInt16(&mDepthOffset, 1, 15, 2);
  KvSerialiseUInt8(mEmissive, 4, 8, 1);
  KvSerialiseUInt8(mAmbient, 4, 8, 1);
  KvSerialiseUInt8(mDiffuse, 4, 8, 1);
  if (version >= kVersionSpecular) KvSerialiseUInt8(mSpecular, 4, 8, 1);

  // Older files hold two stages and no count; newer ones give the count first.
  u32 stages = version < kVersionStageCount ? 2 : kKvMaterialStages;
  if (version >= kVersionStageCount) {
    KvSerialiseUInt32(&stages, 1, 32, 4);
    // Each stored stage is a 4-byte hash: a count the file cannot hold fails here.
    if (reading && !KvSerialiseCountFits(stages, 4)) return;
  }
  for (u32 i = 0; i < stages && !KvSerialiseFailed(); ++i) {
    if (i < kKvMaterialStages) {
      KvSerialiseManagedPtr(reinterpret_cast<CKvManaged**>(&mStages[i]));
    } else {
      CKvManaged* excess = nullptr;  // stages beyond the material's four are read and dropped
      KvSerialiseManagedPtr(&excess);
    }
  }
  // Older files carry five more bytes here; they are read and dropped to keep the following fields
  // in place.
  if (version < kVersionNoLegacyWord) {
    u32 word = 0;
    u8 byte = 0;
    KvSerialiseUInt32(&word, 1, 32, 4);
    KvSerialiseUInt8(&byte, 1, 8, 1);
  }
  u8 animated = mAnimation != nullptr ? 1 : 0;
  KvSerialiseUInt8(&animated, 1, 8, 1);
  if (animated) {
    // These values also cover the two fields that SerialiseAnimation does not read.
    if (reading && mAnimation == nullptr) mAnimation = new (std::nothrow) KvMaterialAnimation{0, 0, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    if (mAnimation != nullptr) SerialiseAnimation(*mAnimation);
  }
  if (version >= kVersionAlphaRef) KvSerialiseUInt8(&mAlphaRef, 1, 8, 1);
  if (version >= kVersionStageCount) KvSerialiseManagedPtr(reinterpret_cast<CKvManaged**>(&mTechnique));
}

void CKvMaterial::Resolve() {
  for (u32 i = (mFlags & KV_MAT_STAGE0_NOT_RESOURCE) ? 1 : 0; i < kKvMaterialStages; ++i)
    KvResolveResource(&mStages[i], "CKvTexture", 0);
  // The technique class is not complete here: its slot resolves as a managed object.
  CKvManaged* technique = reinterpret_cast<CKvManaged*>(mTechnique);
  KvResolveResource(&technique, "CKvZrShaderTechnique", 0);
  // Resolving works on a local pointer, so the result has to be put back.
  mTechnique = reinterpret_cast<CKvZrShaderTechnique*>(technique);
  // Presets 1 and 6 combine two textures; without the second the material falls back to preset 0.
  if (NeedsStage1() && mStages[1] == nullptr) SetEffectPreset(0);
  if (mAnimation != nullptr) AnimatingAdd(this);
}

void CKvMaterial::ReplaceWith(CKvManaged* other) {
  CKvMaterial* incoming = static_cast<CKvMaterial*>(other);
  if (mAnimation != nullptr) {
    AnimatingRemove(this);
    delete mAnimation;
    mAnimation = nullptr;
  }
  const bool incomingAnimated = incoming != nullptr && incoming->mAnimation != nullptr;
  // Both materials leave the list before the base class runs; this one returns only if it has an
  // animation afterwards.
  if (incomingAnimated) AnimatingRemove(incoming);
  CKvManagedRefCount::ReplaceWith(other);
  if (incomingAnimated && mAnimation != nullptr) AnimatingAdd(this);
}

// ---- Scratch materials ----

CKvMaterial* KvZrScratchMaterialNew() {
  if (g_kvZr == nullptr) return nullptr;
  void* memory = KvZrDataCacheAlloc(sizeof(CKvMaterial));
  if (memory == nullptr) return nullptr;
  // Built in place in cache memory, so it must not be passed to delete.
  return new (memory) CKvMaterial();
}

/*
 * Collects a frame's sprites and texts as pointers and replays them in the order they were added.
 * Nothing is sorted: an add method compares its item with the last job and the last run, and
 * either extends them or opens new ones. At batchEnd the jobs call back into the derived class's
 * draw methods with their run ranges. The one global instance is built in two steps, construction
 * then initialise, and taken down by terminate before delete.
 */
#include "krappcore/render/krIRenderer.h"

#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/impl/velmorand/krCRenderer.h"
#include "krappcore/particles/krCParticleDataManager.h"
#include "krappcore/render/krCSpriteRenderData.h"
#include "krappcore/render/krIRenderJob.h"
#include "krappcore/text/krCFontManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"

namespace {
krIRenderer* g_renderer = nullptr;

// The data managers the renderer's items draw from start with the first
// renderer, in this order, and end with the last one in reverse.
void managersCreate() {
  krCFontManager::create();
  krCAnimationDataManager::create();
  krCParticleDataManager::create();
}

void managersDestroy() {
  krCParticleDataManager::destroy();
  krCAnimationDataManager::destroy();
  krCFontManager::destroy();
}
}  // namespace

krCUniqueId krCRenderJobSprites::typeIdGet() const { return krNIds::krCRenderJobSprites; }
void krCRenderJobSprites::render() { mRenderer->spriteRunsDraw(mFirstRun, mLastRun); }
krCUniqueId krCRenderJobText::typeIdGet() const { return krNIds::krCRenderJobText; }
void krCRenderJobText::render() { mRenderer->textRunsDraw(mFirstRun, mLastRun); }

void krIRenderer::create(s32 maxSprites, s32 maxMaterialChanges) {
  if (g_renderer) {
    // The new renderer takes the old one's place; the data managers stay, as
    // the sprites in play hold animations and particle data from them.
    krReport("krIRenderer::create", "Already created krIRenderer.\n");
    g_renderer->terminate();
    delete g_renderer;
  } else {
    managersCreate();
  }
  g_renderer = new krCRenderer(maxSprites, maxMaterialChanges);
  // Called after construction because createDo is virtual: from the base constructor it could not
  // reach the derived class. g_renderer is already set, so code run from here can find the
  // instance.
  g_renderer->initialise();
}

krIRenderer* krIRenderer::instanceGet() {
  if (!g_renderer) krReport("krIRenderer::instanceGet", "Not created.\n");
  return g_renderer;
}

void krIRenderer::destroy() {
  if (!g_renderer) {
    krReport("krIRenderer::destroy", "Not created.\n");
    return;
  }
  g_renderer->terminate();
  delete g_renderer;
  g_renderer = nullptr;
  // The managers go after the renderer, mirroring create, which makes them before it.
  managersDestroy();
}

krIRenderer::krIRenderer(s32 maxSprites, s32 maxMaterialChanges)
    : mMaxSprites(maxSprites), mMaxMaterialChanges(maxMaterialChanges) {
  if (maxSprites <= 0) krReport("krIRenderer::krIRenderer", "pMaxSprites needs to be greater than 0!\n");
  if (maxMaterialChanges <= 0)
    krReport("krIRenderer::krIRenderer", "pMaxMaterialChanges needs to be greater than 0!\n");
}

// Frees the jobs of a batch that was never ended. The arrays are freed in terminate, not here, so
// terminate must run before delete.
krIRenderer::~krIRenderer() { jobsDelete(); }

void krIRenderer::initialise() {
  arraysCreate();
  createDo();
}

void krIRenderer::terminate() {
  destroyDo();
  arraysDestroy();
}

void krIRenderer::arraysCreate() {
  const size_t items = mMaxSprites > 0 ? size_t(mMaxSprites) : 0;
  const size_t runs = mMaxMaterialChanges > 0 ? size_t(mMaxMaterialChanges) : 0;
  // One zeroed slot more than the limit, so a limit of 0 or less still gives a valid array.
  mSprites = new const krISpriteRenderData*[items + 1]();
  mSpriteRunMaterials = new const krCMaterial*[runs + 1]();
  mSpriteRunCounts = new s32[runs + 1]();
  mTexts = new const krITextRenderData*[items + 1]();
  mTextRunFonts = new const krIFont*[runs + 1]();
  mTextRunCounts = new s32[runs + 1]();
}

void krIRenderer::arraysDestroy() {
  delete[] mTextRunCounts;
  delete[] mTextRunFonts;
  delete[] mTexts;
  delete[] mSpriteRunCounts;
  delete[] mSpriteRunMaterials;
  delete[] mSprites;
  mTextRunCounts = nullptr;
  mTextRunFonts = nullptr;
  mTexts = nullptr;
  mSpriteRunCounts = nullptr;
  mSpriteRunMaterials = nullptr;
  mSprites = nullptr;
}

void krIRenderer::batchBegin() {
  if (mState == kBatching) return;
  // -1 means no run is open; the first item raises it to 0 before the run arrays are indexed.
  mSpriteRun = -1;
  mTextRun = -1;
  mSpriteCount = 0;
  mTextCount = 0;
  mJobsRun = 0;
  mState = kBatching;
  drawCursorsReset();
}

bool krIRenderer::lastJobIs(const krCUniqueId& kind) const {
  return !mJobs.empty() && mJobs.back()->typeIdGet() == kind;
}

void krIRenderer::spriteAddToBatch(const krISpriteRenderData& sprite) {
  if (mSpriteCount + 1 >= mMaxSprites) {
    krReport("krIRenderer::spriteAddToBatch", "No room to batch another sprite. Increase mMaxSprites.\n");
    return;
  }
  const krCMaterial& material = sprite.materialGet();
  // A text between two sprites of one material still splits them, or the text would be drawn out
  // of order: sprite, text, sprite gives three jobs and sprite runs 0 and 1. With no jobs yet this
  // is true, and the short circuit below keeps the material array from being read at -1.
  const bool newJob = !lastJobIs(krNIds::krCRenderJobSprites);
  if (newJob || material.differs(*mSpriteRunMaterials[mSpriteRun])) {
    // Checked before anything changes, so a dropped sprite leaves no half-opened run behind.
    if (mSpriteRun + 1 >= mMaxMaterialChanges) {
      krReport("krIRenderer::spriteAddToBatch", "No room for another sprite run. Increase mMaxMaterialChanges.\n");
      return;
    }
    ++mSpriteRun;
    // The run borrows the material of its first sprite; a change to that sprite's brush or alpha
    // mode before batchEnd changes the material of the whole run.
    mSpriteRunMaterials[mSpriteRun] = &material;
    mSpriteRunCounts[mSpriteRun] = 0;
    if (newJob)
      mJobs.push_back(new krCRenderJobSprites(this, mSpriteRun));
    else
      mJobs.back()->lastRunIncrement();
  }
  mSprites[mSpriteCount++] = &sprite;
  ++mSpriteRunCounts[mSpriteRun];
}

void krIRenderer::textAddToBatch(const krITextRenderData& text, const krIFont* font) {
  if (mTextCount + 1 >= mMaxSprites) {
    krReport("krIRenderer::textAddToBatch", "No room to batch another text item. Increase mMaxSprites.\n");
    return;
  }
  const bool newJob = !lastJobIs(krNIds::krCRenderJobText);
  // Fonts are compared by address, while sprite materials are compared by their contents.
  if (newJob || font != mTextRunFonts[mTextRun]) {
    if (mTextRun + 1 >= mMaxMaterialChanges) {
      krReport("krIRenderer::textAddToBatch", "No room for another text run. Increase mMaxMaterialChanges.\n");
      return;
    }
    ++mTextRun;
    mTextRunFonts[mTextRun] = font;
    mTextRunCounts[mTextRun] = 0;
    if (newJob)
      mJobs.push_back(new krCRenderJobText(this, mTextRun));
    else
      mJobs.back()->lastRunIncrement();
  }
  mTexts[mTextCount++] = &text;
  ++mTextRunCounts[mTextRun];
}

s32 krIRenderer::spriteRunSizeGet(s32 run) const {
  // Still answers after batchEnd, since the counts are reset only by the next batchBegin; a run
  // out of range, or a call after terminate, gives 0.
  return run >= 0 && run <= mSpriteRun && mSpriteRunCounts ? mSpriteRunCounts[run] : 0;
}

void krIRenderer::batchEnd() {
  if (mState == kBatching) jobsRun();
  frameEnd();
  mState = kIdle;
}

void krIRenderer::jobsRun() {
  for (krIRenderJob* job : mJobs) job->render();
  flush();
  // Taken before jobsDelete empties the list, so jobCountGet can report it afterwards.
  mJobsRun = s32(mJobs.size());
  jobsDelete();
}

void krIRenderer::jobsDelete() {
  for (krIRenderJob* job : mJobs) delete job;
  mJobs.clear();
}

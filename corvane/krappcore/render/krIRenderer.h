// The framework's renderer. Once a frame the application clears the screen,
// opens a batch, lets the scene graph hand over its sprites and texts in
// drawing order, and ends the batch. Consecutive items with one material
// (sprites) or one font (texts) form a run, drawn with one engine call;
// consecutive runs of one kind form a job; batchEnd runs the jobs in order,
// flushes the engine and presents the frame.
//
// Items are referenced, not copied: they must live until batchEnd. A frame
// holds at most maxSprites - 1 sprites and as many text items, and at most
// maxMaterialChanges runs of each kind; what does not fit is dropped with a
// report.
#pragma once

#include <memory>
#include <vector>

#include "vkt/vkt_types.h"

class krCLight;
class krCUniqueId;
class krCMaterial;
class krIFont;
class krIRenderJob;
class krISpriteRenderData;
class krITextRenderData;

class krIRenderer {
 public:
  // Builds the engine renderer's framework side and starts it. A second
  // create reports and destroys the first renderer.
  static void create(s32 maxSprites, s32 maxMaterialChanges);
  static krIRenderer* instanceGet();
  static void destroy();
  virtual ~krIRenderer();

  void screenClear() { screenClearDo(); }
  // A second batchBegin without batchEnd keeps the open batch.
  void batchBegin();
  // Draws the batch (when one is open) and presents the frame.
  void batchEnd();
  void spriteAddToBatch(const krISpriteRenderData& sprite);
  // The font is the text item's own: items of one font object share a run.
  void textAddToBatch(const krITextRenderData& text, const krIFont* font);

  // Near and far planes and the field of view in radians.
  virtual void projectionSet(float nearPlane, float farPlane, float fieldOfView) = 0;
  virtual void lightAdd(const std::shared_ptr<krCLight>& light) = 0;
  virtual void lightRemove(const std::shared_ptr<krCLight>& light) = 0;
  // Run ranges, inclusive; called by the jobs.
  virtual void spriteRunsDraw(s32 firstRun, s32 lastRun) = 0;
  virtual void textRunsDraw(s32 firstRun, s32 lastRun) = 0;

  s32 maxSpritesGet() const { return mMaxSprites; }
  s32 maxMaterialChangesGet() const { return mMaxMaterialChanges; }
  bool batchOpen() const { return mState == kBatching; }
  // The last batch, kept until the next batchBegin: sprites and text items
  // taken, runs opened and each sprite run's size, jobs run.
  s32 spriteCountGet() const { return mSpriteCount; }
  s32 spriteRunCountGet() const { return mSpriteRun + 1; }
  s32 spriteRunSizeGet(s32 run) const;
  s32 textCountGet() const { return mTextCount; }
  s32 textRunCountGet() const { return mTextRun + 1; }
  s32 jobCountGet() const { return mJobsRun; }

 protected:
  krIRenderer(s32 maxSprites, s32 maxMaterialChanges);

  virtual void initialise();
  virtual void terminate();
  virtual void screenClearDo() = 0;
  virtual void drawCursorsReset() = 0;
  virtual void flush() = 0;
  virtual void frameEnd() = 0;
  virtual void createDo() = 0;
  virtual void destroyDo() = 0;

  const krISpriteRenderData* const* spritesGet() const { return mSprites; }
  const krITextRenderData* const* textsGet() const { return mTexts; }
  const s32* spriteRunCountsGet() const { return mSpriteRunCounts; }
  const krCMaterial& spriteRunMaterialGet(s32 run) const { return *mSpriteRunMaterials[run]; }
  const s32* textRunCountsGet() const { return mTextRunCounts; }

  s32 mMaxSprites;
  s32 mMaxMaterialChanges;

 private:
  enum State { kIdle = 0, kBatching = 1 };
  void arraysCreate();
  void arraysDestroy();
  void jobsRun();
  void jobsDelete();
  bool lastJobIs(const krCUniqueId& kind) const;

  std::vector<krIRenderJob*> mJobs;
  State mState = kIdle;
  const krISpriteRenderData** mSprites = nullptr;
  const krCMaterial** mSpriteRunMaterials = nullptr;
  s32* mSpriteRunCounts = nullptr;
  const krITextRenderData** mTexts = nullptr;
  const krIFont** mTextRunFonts = nullptr;
  s32* mTextRunCounts = nullptr;
  s32 mSpriteCount = 0;
  s32 mSpriteRun = -1;
  s32 mTextCount = 0;
  s32 mTextRun = -1;
  s32 mJobsRun = 0;
};

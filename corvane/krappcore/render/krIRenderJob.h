// A render job: consecutive runs of one kind (sprites or text) that the
// renderer draws in the order the jobs were opened.
#pragma once

#include "krcore/krCUniqueId.h"

class krIRenderer;

// Holds run numbers rather than items: render passes the range back to the renderer, so the job is
// only good while the batch that opened it is still in the renderer's arrays.
class krIRenderJob {
 public:
  // A job starts with a single run; opened at run 3 and incremented twice, it draws runs 3 to 5.
  explicit krIRenderJob(krIRenderer* renderer, s32 run) : mRenderer(renderer), mFirstRun(run), mLastRun(run) {}
  krIRenderJob(const krIRenderJob&) = delete;
  krIRenderJob& operator=(const krIRenderJob&) = delete;

  // The renderer compares this with the kind of the item being added to see whether the last job
  // can take it.
  virtual krCUniqueId typeIdGet() const = 0;
  virtual void render() = 0;
  virtual ~krIRenderJob() = default;

  void lastRunIncrement() { ++mLastRun; }
  s32 firstRunGet() const { return mFirstRun; }
  s32 lastRunGet() const { return mLastRun; }

 protected:
  // Not owned: the renderer deletes its jobs.
  krIRenderer* mRenderer;
  s32 mFirstRun;
  s32 mLastRun;  // inclusive
};

class krCRenderJobSprites : public krIRenderJob {
 public:
  using krIRenderJob::krIRenderJob;
  krCRenderJobSprites(const krCRenderJobSprites&) = delete;
  krCRenderJobSprites& operator=(const krCRenderJobSprites&) = delete;
  krCUniqueId typeIdGet() const override;
  void render() override;
};

class krCRenderJobText : public krIRenderJob {
 public:
  using krIRenderJob::krIRenderJob;
  krCRenderJobText(const krCRenderJobText&) = delete;
  krCRenderJobText& operator=(const krCRenderJobText&) = delete;
  krCUniqueId typeIdGet() const override;
  void render() override;
};

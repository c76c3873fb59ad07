/*
 * Playback is driven by the key frames. Time adds up in update until the current key frame's
 * duration is used, then the key index moves on and keyFrameApply hands the sprite to the new key
 * frame, which may change the shown frame, the index or the timeline. Drawing is separate: one
 * frame sprite is built for each frame of the data, and render picks one by the frame index. New
 * data therefore goes through framesBuild first and then reset, which starts "main". Each use of a
 * current key frame passes timelineUsable, which stops the animation when there is none.
 */
#include "krappcore/animation/krCAnimatingSprite.h"

#include "krappcore/animation/krCAnimationDataInstance.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCSpriteFrame.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krIFile.h"

krCAnimatingSprite::krCAnimatingSprite(const krCResourceName& file, bool hitMap) {
  if (!krIFile::exists(file)) return;
  krCAnimationDataManager* manager = krCAnimationDataManager::instanceGet();
  if (!manager) return;
  mData = manager->animationDataGet(file, hitMap);
  framesBuild();
  reset();
}

krCAnimatingSprite::~krCAnimatingSprite() { framesDelete(); }

// The frame sprites are owned here, unlike the animation data they were built from.
void krCAnimatingSprite::framesDelete() {
  for (krCSpriteFrame* frame : mFrameSprites) delete frame;
  mFrameSprites.clear();
}

void krCAnimatingSprite::animationDataSet(krCAnimationDataInstance* data) {
  mData = data;
  framesBuild();
  reset();
}

void krCAnimatingSprite::framesBuild() {
  framesDelete();
  if (!mData) return;
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  std::shared_ptr<krCBrush> image;
  // Without the shared image, frames that name a brush of their own still get their picture.
  if (brushes && mData->imageExists()) image = brushes->brushGet(mData->imageGet(), mData->hitMapGet());
  mFrameSprites.reserve(mData->mFrames.size());
  for (const krAnimationFrame& frame : mData->mFrames) {
    std::shared_ptr<krCBrush> brush;
    if (!frame.empty && brushes) {
      if (!frame.brushName.empty())
        brush = brushes->brushGet(krCResourceName(frame.brushName, 0), false);
      else if (image)
        brush = krCBrushManager::areaBrushCreate(image, frame.areaX, frame.areaY, frame.areaW, frame.areaH);
    }
    // Pushed even without a brush: the position in this list has to stay equal to the frame's
    // index in the data.
    mFrameSprites.push_back(krCSpriteFrame::create(brush, frame.alpha, frame.matrix));
  }
}

void krCAnimatingSprite::reset() {
  timelineSelect("main");
  mTime = 0;
  // Data without a usable "main" cannot play: timelineSelect stopped it.
  mPlaying = mData && mTimeline && !mTimeline->mKeyFrames.empty();
  // Set after the selection, whose key frame 0 may already have changed the frame.
  mFrame = 0;
}

void krCAnimatingSprite::timelineSelect(const krStr& name) {
  mTimeline = nullptr;
  if (!mData) return;
  bool found = false;
  for (krCAnimationTimeline* timeline : mData->mTimelines) {
    if (timeline->mName != name) continue;
    found = true;
    mKeyIndex = 0;
    mTimeline = timeline;
    // When a key frame being applied selects the timeline, this only asks the loop in
    // keyFrameApply for another pass.
    keyFrameApply();
  }
  if (!found) {
    krError("krCAnimatingSprite::timelineSelect", "No timeline '%s'; the animation stops.\n", name.c_str());
    mPlaying = false;
  }
}

bool krCAnimatingSprite::timelineUsable(const char* method) {
  if (!mTimeline) {
    mPlaying = false;
    return false;
  }
  if (mTimeline->mKeyFrames.empty()) {
    krError(method, "Timeline '%s' has no key frames; the animation stops.\n", mTimeline->mName.c_str());
    mTimeline = nullptr;
    mPlaying = false;
    return false;
  }
  // keyIndexSet accepts any number, so the range is tested here, before the index is used.
  if (mKeyIndex < 0 || size_t(mKeyIndex) >= mTimeline->mKeyFrames.size()) {
    krError(method, "Key index %d is outside timeline '%s'; the animation stops.\n", mKeyIndex,
            mTimeline->mName.c_str());
    mKeyIndex = 0;
    mPlaying = false;
    return false;
  }
  return true;
}

void krCAnimatingSprite::keyFrameApply() {
  if (mApplying) {  // asked by the key frame being applied: the loop below goes on
    mApplyPending = true;
    return;
  }
  if (!mData) return;
  // Timelines of 4 and 3 key frames give a bound of 8: eight key frames may be applied in one
  // chain, and the ninth pass stops the sprite.
  size_t bound = 1;
  for (const krCAnimationTimeline* timeline : mData->mTimelines) bound += timeline->mKeyFrames.size();
  mApplying = true;
  size_t applied = 0;
  do {
    // Cleared before applying, so that only a request from this key frame leads to another pass.
    mApplyPending = false;
    // Tested on each pass, as the key frame before may have changed the timeline or the index.
    if (!timelineUsable("krCAnimatingSprite::keyFrameApply")) break;
    if (++applied > bound) {
      krError("krCAnimatingSprite::keyFrameApply",
              "Key frames of timeline '%s' move on at once without end; the animation stops.\n",
              mTimeline->mName.c_str());
      mPlaying = false;
      break;
    }
    mTimeline->mKeyFrames[size_t(mKeyIndex)]->apply(*this);
  } while (mApplyPending);
  mApplyPending = false;
  mApplying = false;
}

void krCAnimatingSprite::update(s32 dt) {
  if (!mPlaying) return;
  if (!timelineUsable("krCAnimatingSprite::update")) return;
  mTime += dt > 1000 ? 16 : dt;
  const s32 duration = mTimeline->mKeyFrames[size_t(mKeyIndex)]->durationGet();
  if (mTime < duration) return;
  // The surplus carries over: 110 ms against a duration of 100 leaves 10 ms for the next key
  // frame.
  mTime -= duration;
  ++mKeyIndex;
  if (mKeyIndex >= s32(mTimeline->mKeyFrames.size())) {
    // Held on the last key frame so that the index stays valid. Repeating is left to key frames
    // that jump.
    mKeyIndex = s32(mTimeline->mKeyFrames.size()) - 1;
    mPlaying = false;
    return;
  }
  keyFrameApply();
}

void krCAnimatingSprite::render() {
  // frameSet accepts any index; one outside the list draws nothing.
  if (mFrame >= 0 && size_t(mFrame) < mFrameSprites.size()) mFrameSprites[size_t(mFrame)]->render();
}

// All frames get the matrix, not just the shown one, because a key frame can switch frames without
// another call here.
void krCAnimatingSprite::matrixApply(const krAffineMtx2d& world) {
  for (krCSpriteFrame* frame : mFrameSprites) frame->matrixApply(world);
}

bool krCAnimatingSprite::isLooping() const { return mData && mData->mLooping; }

#include "krappcore/animation/krCAnimationTimeline.h"

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krappcore/krIAudioManager.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
constexpr s32 kIndexLimit = (1 << 30) - 1;
}  // namespace

krCGotoFrameKeyFrame::krCGotoFrameKeyFrame(krStr argument) : krIKeyFrame(0) {
  if (argument.size() >= 9 && argument.find("RandRange") != krStr::npos) {
    argument.tokenGet("(");
    // No timeline comes near a billion key frames; within that bound a
    // range from the lowest index to the highest still fits 32 bits. The
    // loader brings both ends inside the timeline afterwards.
    const auto bounded = [](s32 index) {
      return index < -kIndexLimit ? -kIndexLimit : index > kIndexLimit ? kIndexLimit : index;
    };
    mFirst = bounded(argument.tokenGet(",").s32Get());
    const s32 last = bounded(argument.tokenGet(")").s32Get());
    mRange = last + 1 - mFirst;
  } else {
    mFirst = argument.s32Get();
  }
}

s32 krCGotoFrameKeyFrame::keyIndexPick() const {
  if (mRange <= 0) return mFirst;
  return mFirst + static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(mRange)));
}

void krCSFXKeyFrame::soundPlay() const {
  if (krIAudioManager* audio = krIAudioManager::instanceGet()) audio->effectPlay(mSound, false);
}

void krCSpriteKeyFrame::apply(krCAnimatingSprite& sprite) { sprite.frameSet(frameIndexGet()); }

void krCJumpKeyFrame::apply(krCAnimatingSprite& sprite) {
  sprite.keyIndexSet(keyIndexGet());
  sprite.keyFrameApply();
}

void krCGotoFrameKeyFrame::apply(krCAnimatingSprite& sprite) {
  sprite.keyIndexSet(keyIndexPick());
  sprite.keyFrameApply();
}

void krCSwapTimelineKeyFrame::apply(krCAnimatingSprite& sprite) { sprite.timelineSelect(mTimeline); }

krCAnimationTimeline::~krCAnimationTimeline() {
  for (krIKeyFrame* keyFrame : mKeyFrames) delete keyFrame;
}

// A timeline is a named list of key frames that an animating sprite plays one
// after the other, staying on each for its duration. A key frame shows a
// frame, waits, plays a sound, or moves the player elsewhere (another key
// index, a random one, another timeline). Key frames hold no play state, so
// one timeline serves any number of sprites at once.
//
// What each key frame does to a sprite is exposed as the small step the
// sprite takes for it (the frame to show, the key index to go on at, the
// timeline to switch to, the sound to play).
#pragma once

#include <vector>

#include "krcore/krCResourceName.h"
#include "krcore/krStr.h"

class krCAnimatingSprite;

class krIKeyFrame {
 public:
  explicit krIKeyFrame(s32 duration) : mDuration(duration) {}
  virtual ~krIKeyFrame() = default;
  krIKeyFrame(const krIKeyFrame&) = delete;
  krIKeyFrame& operator=(const krIKeyFrame&) = delete;

  // Does what the key frame stands for to the sprite that reached it.
  virtual void apply(krCAnimatingSprite& sprite) = 0;
  // Milliseconds the sprite stays on this key frame before the next one.
  s32 durationGet() const { return mDuration; }

 private:
  s32 mDuration;
};

// Shows a frame of the animation, numbered from 1.
class krCSpriteKeyFrame : public krIKeyFrame {
 public:
  krCSpriteKeyFrame(s32 frameNumber, s32 duration) : krIKeyFrame(duration), mFrameNumber(frameNumber) {}
  s32 frameNumberGet() const { return mFrameNumber; }
  // The sprite's frame index (from 0) this key frame shows.
  s32 frameIndexGet() const { return mFrameNumber - 1; }
  void frameNumberSet(s32 frameNumber) { mFrameNumber = frameNumber; }
  void apply(krCAnimatingSprite& sprite) override;

 private:
  s32 mFrameNumber;
};

// A pause: the frame shown stays.
class krCDoNothingKeyFrame : public krIKeyFrame {
 public:
  explicit krCDoNothingKeyFrame(s32 duration) : krIKeyFrame(duration) {}
  void apply(krCAnimatingSprite&) override {}
};

// Goes on at another key index of the same timeline at once.
class krCJumpKeyFrame : public krIKeyFrame {
 public:
  explicit krCJumpKeyFrame(s32 target) : krIKeyFrame(0), mTarget(target) {}
  s32 targetGet() const { return mTarget; }
  void targetSet(s32 target) { mTarget = target; }
  // A target of 0 or below goes to the first key frame.
  s32 keyIndexGet() const { return mTarget > 0 ? mTarget : 0; }
  void apply(krCAnimatingSprite& sprite) override;

 private:
  s32 mTarget;
};

// Goes on at a key index of the same timeline at once: a fixed one, or one of
// first to last inclusive drawn from the framework's random generator each
// time it is reached ("RandRange(first,last)").
class krCGotoFrameKeyFrame : public krIKeyFrame {
 public:
  explicit krCGotoFrameKeyFrame(krStr argument);
  s32 firstGet() const { return mFirst; }
  s32 rangeGet() const { return mRange; }
  void indicesSet(s32 first, s32 range) {
    mFirst = first;
    mRange = range;
  }
  // first, plus a random 0 to range - 1 when the range is above 0.
  s32 keyIndexPick() const;
  void apply(krCAnimatingSprite& sprite) override;

 private:
  s32 mFirst = 0;
  s32 mRange = 0;
};

// Makes the named timeline current (its first key frame) at once.
class krCSwapTimelineKeyFrame : public krIKeyFrame {
 public:
  explicit krCSwapTimelineKeyFrame(krStr timeline) : krIKeyFrame(0), mTimeline(std::move(timeline)) {}
  const krStr& timelineNameGet() const { return mTimeline; }
  void apply(krCAnimatingSprite& sprite) override;

 private:
  krStr mTimeline;
};

// Plays a sound effect once; a sound file that does not exist plays nothing.
class krCSFXKeyFrame : public krIKeyFrame {
 public:
  explicit krCSFXKeyFrame(const krStr& sound) : krIKeyFrame(0), mSound(sound, 0) {}
  const krCResourceName& soundGet() const { return mSound; }
  void soundPlay() const;
  void apply(krCAnimatingSprite&) override { soundPlay(); }

 private:
  krCResourceName mSound;
};

class krCAnimationTimeline {
 public:
  krCAnimationTimeline() = default;
  virtual ~krCAnimationTimeline();
  krCAnimationTimeline(const krCAnimationTimeline&) = delete;
  krCAnimationTimeline& operator=(const krCAnimationTimeline&) = delete;

  // Key frames in file order, owned; their positions are the key indices.
  std::vector<krIKeyFrame*> mKeyFrames;
  krStr mName;
};

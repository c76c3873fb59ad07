// Plays one animation: builds a drawable frame sprite per frame of the
// animation data and keeps the play state (timeline, key index, time on the
// key frame, frame shown). The key frames move it; the sprite only counts
// time and applies them. The data stays the animation data manager's.
#pragma once

#include <vector>

#include "krcore/krCResourceName.h"
#include "krcore/krValueTypes.h"

class krCAnimationDataInstance;
class krCAnimationTimeline;
class krCSpriteFrame;

class krCAnimatingSprite {
 public:
  // Empty: no data, not playing, draws nothing.
  krCAnimatingSprite() = default;
  // The file's animation from the data manager when the file exists; else empty.
  krCAnimatingSprite(const krCResourceName& file, bool hitMap);
  virtual ~krCAnimatingSprite();
  krCAnimatingSprite(const krCAnimatingSprite&) = delete;
  krCAnimatingSprite& operator=(const krCAnimatingSprite&) = delete;

  void animationDataSet(krCAnimationDataInstance* data);
  krCAnimationDataInstance* animationDataGet() const { return mData; }
  void framesBuild();
  // Starts over on "main"; frame 0 shows until a later key frame changes it.
  void reset();
  // The last timeline of the name becomes current and its key frame 0 applies.
  // No such timeline: the sprite stops where it is (reported).
  void timelineSelect(const krStr& name);
  // Above 1000 ms counts as 16 ms; passes at most one key frame.
  void update(s32 dt);
  void render();
  void matrixApply(const krAffineMtx2d& world);
  void stop() { mPlaying = false; }
  bool isPlaying() const { return mPlaying; }
  bool isLooping() const;
  void frameSet(s32 index) { mFrame = index; }
  s32 frameGet() const { return mFrame; }
  void keyIndexSet(s32 index) { mKeyIndex = index; }
  s32 keyIndexGet() const { return mKeyIndex; }
  // Applies the current timeline's key frame at the key index. Key frames that
  // move on at once (jumps, gotos, switches) are followed here in a loop, never
  // by recursion, and a chain longer than the animation's key frames cannot
  // end: the sprite then stops (reported).
  void keyFrameApply();
  size_t frameSpriteCountGet() const { return mFrameSprites.size(); }

 private:
  void framesDelete();
  // Whether the current timeline has a key frame at the key index; when not,
  // the sprite stops (reported unless there is no timeline at all).
  bool timelineUsable(const char* method);

  s32 mTime = 0;
  bool mPlaying = false;
  s32 mKeyIndex = 0;
  s32 mFrame = 0;
  krCAnimationDataInstance* mData = nullptr;
  krCAnimationTimeline* mTimeline = nullptr;
  std::vector<krCSpriteFrame*> mFrameSprites;
  // Chain state of keyFrameApply: set while applying, and when an applied key
  // frame asked for the next one.
  bool mApplying = false;
  bool mApplyPending = false;
};

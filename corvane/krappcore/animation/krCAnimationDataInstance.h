// One animation file, loaded: the image it cuts its frames from, its frames
// and its named timelines of key frames. Loaded once by the animation data
// manager, which owns it, and read by every animating sprite that plays it.
//
// The file is XML: the first "sequence" element holds an "img" element whose
// "name" (beside the file, ".png" added) is the image, "framelist" elements
// whose children are frames, and "timeline" elements whose children are key
// frames. Indices that would take a player outside its timeline or the frame
// list are reported and brought inside at load, so players can trust them.
#pragma once

#include <vector>

#include "krappcore/animation/krCAnimationTimeline.h"
#include "krcore/krCResourceName.h"
#include "krcore/krValueTypes.h"
#include "krcore/xml/krIXmlParser.h"

// One frame: where its picture comes from, its opacity and where it stands
// relative to the animation's origin. The picture is a brush the brush
// manager knows by name, or an area of the animation's image; an empty frame
// draws nothing.
struct krAnimationFrame {
  bool empty = true;
  krStr brushName;  // "texPgFn"; empty: the area below of the animation's image
  s32 areaX = 0;
  s32 areaY = 0;
  s32 areaW = 0;
  s32 areaH = 0;
  float alpha = 0.0f;
  krAffineMtx2d matrix;
};

class krCAnimationDataInstance {
 public:
  krCAnimationDataInstance() = default;
  virtual ~krCAnimationDataInstance();
  krCAnimationDataInstance(const krCAnimationDataInstance&) = delete;
  krCAnimationDataInstance& operator=(const krCAnimationDataInstance&) = delete;

  // Fills the instance once; a file that cannot be read or is not an
  // animation leaves it empty (reported). hitMap asks for a hit map on the
  // image's texture when the image is first loaded.
  void loadFromFile(const krCResourceName& file, bool hitMap);
  void framesRead(boost::shared_ptr<krIXmlNode::_iter> frameList);
  void timelinesRead(boost::shared_ptr<krIXmlNode::_iter> timeline);

  // The image the area frames are cut from, when the file named one that exists.
  bool imageExists() const { return mImageExists; }
  const krCResourceName& imageGet() const { return mImage; }
  bool hitMapGet() const { return mHitMap; }
  // The first timeline of the name; null when there is none.
  krCAnimationTimeline* timelineFind(const krStr& name) const;

  // Frames of every "framelist" in file order; frame number 1 is the first.
  std::vector<krAnimationFrame> mFrames;
  // One per "timeline" element in file order, owned.
  std::vector<krCAnimationTimeline*> mTimelines;
  // Set when a key frame jumps or switches timeline: the animation may never end.
  bool mLooping = false;

 private:
  void keyFrameRead(krCAnimationTimeline& timeline, s32 frameTime, krIXmlNode& element);
  void scriptRead(krCAnimationTimeline& timeline, const krStr& script);
  // Numbers that are read into bounds, out-of-range values reported with the file.
  float alphaRead(const krStr& text, s32 frameNumber) const;
  s32 durationRead(const krStr& text, const krStr& timeline, const char* attribute) const;
  // Brings every key frame's frame number and key index inside its lists.
  void indicesCheck();

  krStr mFile;  // the file's path, for reports
  krCResourceName mImage{krStr(), 0};
  bool mImageExists = false;
  bool mHitMap = false;
};

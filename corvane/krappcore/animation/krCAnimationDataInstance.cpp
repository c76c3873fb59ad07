/*
 * An animation file becomes a list of frames and a set of timelines made of key frames, which
 * sprites then play. Loading needs a 'sequence' element with an 'img' in it, and reads the frame
 * lists and timelines in file order, adding to what is already there. Numbers are checked as they
 * are read: a bad one is reported and either replaced or costs the frame its picture. What key
 * frames refer to is checked at the very end, because a timeline may name frames or timelines that
 * come later in the file.
 */
#include "krappcore/animation/krCAnimationDataInstance.h"

#include <cmath>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krIFile.h"
#include "krcore/krNDataNumbers.h"

namespace {

using NodeIter = boost::shared_ptr<krIXmlNode::_iter>;
using AttributeIter = boost::shared_ptr<krIXmlAttribute::_iter>;

// Texel positions, sizes and registration points.
constexpr s64 kTexelLimit = krNDataNumbers::kPixelLimit;
// A frame's transform: scale and shear entries, and the shift in texels.
constexpr float kScaleLimit = 1024.0f;
constexpr float kShiftLimit = 1048576.0f;
// Key-frame durations: about eleven days, far past any animation, and far
// enough from the 32-bit end that a player's clock adding a frame's time to
// it cannot pass that end.
constexpr s64 kDurationLimitMs = 1000000000;

using krNDataNumbers::wideGet;

// "a b c d tx ty": five numbers before single blanks and the rest as the
// sixth; missing numbers read as 0.
krAffineMtx2d transformRead(krStr text, float (&values)[6]) {
  // tokenGet takes each number off the front, so the meaning comes from position alone and after
  // five rounds only ty is left. The text is the function's own copy.
  for (int i = 0; i < 5; ++i) values[i] = text.tokenGet(" ").floatGet();
  values[5] = text.floatGet();
  krAffineMtx2d matrix;
  matrix.elementsSet(values[0], values[1], values[2], values[3], values[4], values[5]);
  return matrix;
}

// Cuts the text from the last `to` on, then up to and including the first
// `from`; either cut is skipped when its mark is missing.
krStr between(krStr text, const char* from, const char* to) {
  // With quotes as both marks, "PlaySound('a.wav')" first loses the last quote and what follows
  // it, then everything up to the first quote, and "a.wav" remains.
  text.fromLastRemove(to);
  const size_t at = text.find(from);
  if (at != krStr::npos) text.erase(0, at + std::char_traits<char>::length(from));
  return text;
}

}  // namespace

krCAnimationDataInstance::~krCAnimationDataInstance() {
  // The timelines are owned here; frames are plain values in their vector.
  for (krCAnimationTimeline* timeline : mTimelines) delete timeline;
}

// Gives the first timeline of the name, while a sprite's timelineSelect settles on the last.
// indicesCheck only asks whether there is one.
krCAnimationTimeline* krCAnimationDataInstance::timelineFind(const krStr& name) const {
  for (krCAnimationTimeline* timeline : mTimelines)
    if (timeline->mName == name) return timeline;
  return nullptr;
}

void krCAnimationDataInstance::loadFromFile(const krCResourceName& file, bool hitMap) {
  mFile = file.pathGet();
  mHitMap = hitMap;
  krCFileReports reports("krCAnimationDataInstance::loadFromFile", mFile);
  krStr folder = file.pathGet();
  const size_t slash = folder.rfind('/');
  // "anims/bird.xml" leaves "anims/"; a path without '/' leaves nothing. The image is looked for
  // in this folder.
  folder.erase(slash == krStr::npos ? 0 : slash + 1);

  krIXmlParser::poolsReset();
  boost::shared_ptr<krIXmlParser> parser = krIXmlParser::create();
  const s32 result = parser->parse(file);
  if (result != 0) {
    krError("krCAnimationDataInstance::loadFromFile", "Failed to parse animation file %s (%d).\n", mFile.c_str(),
            result);
    // This and the two returns below add no frames or timelines. A sprite given such data finds no
    // "main" and does not play.
    return;
  }
  boost::shared_ptr<krIXmlNode> sequence = parser->nodeFind(parser->rootGet(), "sequence");
  // Whether the search succeeded is asked of the returned node, not told by a null pointer.
  if (!sequence->holdsElement()) {
    krError("krCAnimationDataInstance::loadFromFile", "No 'sequence' element in animation file %s.\n",
            mFile.c_str());
    return;
  }
  boost::shared_ptr<krIXmlNode> image = parser->nodeFind(sequence, "img");
  if (!image->holdsElement()) {
    krError("krCAnimationDataInstance::loadFromFile", "No 'img' element in animation file %s.\n", mFile.c_str());
    return;
  }

  // The name "bird" in the folder "anims/" gives "anims/bird.png".
  krStr imagePath = folder;
  for (AttributeIter at = image->attributesBegin(), end = image->attributesEnd(); at->notEqual(end); at->advance()) {
    boost::shared_ptr<krIXmlAttribute> attribute = at->get();
    if (attribute->nameGet() == "name") imagePath += attribute->valueGet() + ".png";
  }
  mImage = krCResourceName(imagePath, file.kindGet());
  // Has to be known before the frames are read, since framesRead leaves areas of a missing image
  // empty.
  mImageExists = krIFile::exists(mImage);

  for (NodeIter at = sequence->childrenBegin(), end = sequence->childrenEnd(); at->notEqual(end); at->advance()) {
    const krStr name = at->get()->nameGet();
    if (name == "framelist")
      framesRead(at);
    else if (name == "timeline")
      timelinesRead(at);
  }
  indicesCheck();
}

void krCAnimationDataInstance::framesRead(boost::shared_ptr<krIXmlNode::_iter> frameList) {
  boost::shared_ptr<krIXmlNode> list = frameList->get();
  for (NodeIter at = list->childrenBegin(), end = list->childrenEnd(); at->notEqual(end); at->advance()) {
    boost::shared_ptr<krIXmlNode> element = at->get();
    // Counts from 1, as key frames do, and continues through a second frame list.
    const s32 number = static_cast<s32>(mFrames.size()) + 1;
    krStr brushName;
    s32 x = 0, y = 0, w = 0, h = 0, regX = 0, regY = 0;
    // A frame without an alpha attribute is fully opaque.
    float alpha = 1.0f;
    krAffineMtx2d transform;
    // The first attribute whose value no frame can have; it leaves the frame empty.
    krStr faultName, faultValue;
    const char* faultRange = "";
    for (AttributeIter a = element->attributesBegin(), aEnd = element->attributesEnd(); a->notEqual(aEnd);
         a->advance()) {
      boost::shared_ptr<krIXmlAttribute> attribute = a->get();
      const krStr name = attribute->nameGet();
      // Points at the variable a texel attribute fills, so that six attributes share the one range
      // check below. It stays null for the others.
      s32* texel = nullptr;
      if (name == "texPgFn")
        brushName = attribute->valueGet();
      else if (name == "x")
        texel = &x;
      else if (name == "y")
        texel = &y;
      else if (name == "w")
        texel = &w;
      else if (name == "h")
        texel = &h;
      else if (name == "regx")
        texel = &regX;
      else if (name == "regy")
        texel = &regY;
      else if (name == "xform") {
        float values[6];
        transform = transformRead(attribute->valueGet(), values);
        // The first four numbers have the tighter limit, the last two the wider: 2000 is accepted
        // as tx but not as a. Infinite and not-a-number values are refused too.
        bool inside = true;
        for (int i = 0; i < 6; ++i)
          inside = inside && std::isfinite(values[i]) && std::fabs(values[i]) <= (i < 4 ? kScaleLimit : kShiftLimit);
        // Only the first fault is kept, so a frame gets one report however many of its values are
        // wrong.
        if (!inside && faultName.empty()) {
          faultName = name;
          faultValue = attribute->valueGet();
          faultRange = "-1024 to 1024 for a b c d and -1048576 to 1048576 for tx ty";
        }
      } else if (name == "alpha") {
        // Unlike the other attributes, a bad alpha does not cost the frame its picture, as
        // alphaRead always gives a usable value.
        alpha = alphaRead(attribute->valueGet(), number);
      }
      if (texel) {
        // Read as 64 bits so that a number past the 32-bit range is still seen as too large, and
        // narrowed only after the check.
        const s64 value = wideGet(attribute->valueGet());
        if (value >= -kTexelLimit && value <= kTexelLimit) {
          *texel = static_cast<s32>(value);
        } else if (faultName.empty()) {
          faultName = name;
          faultValue = attribute->valueGet();
          faultRange = "-65536 to 65536";
        }
      }
    }

    krAnimationFrame frame;  // empty: no picture, alpha 0, identity
    // A fault goes before everything else. A frame with a width or height of 0 stays empty as
    // well, but without a report.
    if (!faultName.empty()) {
      krError("krCAnimationDataInstance::framesRead",
              "Frame %d of animation file %s: %s=\"%s\" is outside %s; the frame stays empty.\n", number,
              mFile.c_str(), faultName.c_str(), faultValue.c_str(), faultRange);
    } else if (w != 0 && h != 0) {
      // Only a frame without a brush name is cut from the shared image, so only that one needs the
      // image to exist.
      if (brushName.empty() && !mImageExists) {
        krError("krCAnimationDataInstance::framesRead",
                "Frame %d of animation file %s is an area of the image %s, which does not exist; it stays empty.\n",
                number, mFile.c_str(), mImage.pathGet().c_str());
      } else {
        // Integer halves truncate toward zero, as the sprite is centred on
        // its own origin: this puts the registration point on the
        // animation's origin, and the transform applies after that.
        const s32 ox = regX - w / 2;
        const s32 oy = regY - h / 2;
        krAffineMtx2d shift;
        shift.elementsSet(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(-ox), static_cast<float>(-oy));
        frame.empty = false;
        frame.brushName = brushName;
        frame.areaX = x;
        frame.areaY = y;
        frame.areaW = w;
        frame.areaH = h;
        frame.alpha = alpha;
        frame.matrix = transform * shift;
      }
    }
    // Empty frames are added too, because key frames refer to frames by number. Leaving one out
    // would move all later frames down by one.
    mFrames.push_back(frame);
  }
}

// An opacity from 0 to 1; a value outside is reported and brought to the
// nearer end, one that is not a number gives the default, 1.
float krCAnimationDataInstance::alphaRead(const krStr& text, s32 frameNumber) const {
  const float alpha = text.floatGet();
  if (alpha >= 0.0f && alpha <= 1.0f) return alpha;
  // A value that is not a number fails both comparisons above and this one, and so ends up as 1.
  const float used = alpha < 0.0f ? 0.0f : 1.0f;
  krError("krCAnimationDataInstance::framesRead",
          "Frame %d of animation file %s: alpha=\"%s\" is outside 0 to 1; %g is used.\n", frameNumber, mFile.c_str(),
          text.c_str(), static_cast<double>(used));
  return used;
}

// A duration in ms from 0 to kDurationLimitMs; a value outside is reported
// and brought to the nearer end.
s32 krCAnimationDataInstance::durationRead(const krStr& text, const krStr& timeline, const char* attribute) const {
  // Read wide so that an oversized number reaches the check intact: -5 becomes 0, and 2000000000
  // becomes 1000000000.
  const s64 value = wideGet(text);
  if (value >= 0 && value <= kDurationLimitMs) return static_cast<s32>(value);
  const s64 used = value < 0 ? 0 : kDurationLimitMs;
  krError("krCAnimationDataInstance::timelinesRead",
          "Timeline '%s' of animation file %s: %s=\"%s\" is outside 0 to %lld ms; %lld is used.\n", timeline.c_str(),
          mFile.c_str(), attribute, text.c_str(), static_cast<long long>(kDurationLimitMs),
          static_cast<long long>(used));
  return static_cast<s32>(used);
}

void krCAnimationDataInstance::timelinesRead(boost::shared_ptr<krIXmlNode::_iter> timelineAt) {
  auto* timeline = new krCAnimationTimeline();
  // Stored before it is filled, so the instance owns it from the start. A timeline without key
  // frames is kept too.
  mTimelines.push_back(timeline);
  boost::shared_ptr<krIXmlNode> element = timelineAt->get();
  s32 frameTime = 0;
  // The attributes come before the children because frametime is the duration for frames that give
  // none. It is 0 if the timeline has no such attribute.
  for (AttributeIter a = element->attributesBegin(), aEnd = element->attributesEnd(); a->notEqual(aEnd);
       a->advance()) {
    boost::shared_ptr<krIXmlAttribute> attribute = a->get();
    const krStr name = attribute->nameGet();
    if (name == "name")
      timeline->mName = attribute->valueGet();
    else if (name == "frametime")
      frameTime = durationRead(attribute->valueGet(), timeline->mName, "frametime");
  }
  for (NodeIter at = element->childrenBegin(), end = element->childrenEnd(); at->notEqual(end); at->advance())
    keyFrameRead(*timeline, frameTime, *at->get());
}

// Adds at most one key frame to the timeline. An element that adds none takes no index, and jump
// targets are checked against the key frames actually made.
void krCAnimationDataInstance::keyFrameRead(krCAnimationTimeline& timeline, s32 frameTime, krIXmlNode& element) {
  AttributeIter at = element.attributesBegin();
  AttributeIter end = element.attributesEnd();
  // Tested first, as everything below reads the first attribute.
  if (!at->notEqual(end)) {
    krError("krCAnimationDataInstance::timelinesRead",
            "Key frame element '%s' without attributes in timeline '%s' of animation file %s is skipped.\n",
            element.nameGet().c_str(), timeline.mName.c_str(), mFile.c_str());
    return;
  }
  // Only the first attribute decides what the element becomes.
  boost::shared_ptr<krIXmlAttribute> first = at->get();
  const krStr name = first->nameGet();
  if (name == "frame") {
    // The element's own time replaces the timeline's, but only when it directly follows "frame".
    // With a frametime of 40, a frame with time 100 lasts 100 ms and one without lasts 40.
    s32 duration = frameTime;
    at->advance();
    if (at->notEqual(end) && at->get()->nameGet() == "time")
      duration = durationRead(at->get()->valueGet(), timeline.mName, "time");
    // The number goes in unchecked here, since the frame list may still follow. indicesCheck
    // corrects it.
    timeline.mKeyFrames.push_back(new krCSpriteKeyFrame(first->valueS32Get(), duration));
  } else if (name == "time") {
    timeline.mKeyFrames.push_back(new krCDoNothingKeyFrame(durationRead(first->valueGet(), timeline.mName, "time")));
  } else if (name == "jumpto") {
    timeline.mKeyFrames.push_back(new krCJumpKeyFrame(first->valueS32Get()));
    // The flag belongs to the whole animation: one jump or switch in one timeline sets it, and
    // isLooping of the sprite reports it.
    mLooping = true;
  } else if (name == "switchtotimeline") {
    timeline.mKeyFrames.push_back(new krCSwapTimelineKeyFrame(first->valueGet()));
    mLooping = true;
  } else if (name == "lua") {
    scriptRead(timeline, first->valueGet());
  }
}

// The script is only searched for the two calls it may hold, never run.
void krCAnimationDataInstance::scriptRead(krCAnimationTimeline& timeline, const krStr& script) {
  // Looked for first, so a script with both calls becomes a sound key frame and its GotoFrame is
  // ignored.
  if (script.find("PlaySound") != krStr::npos) {
    krStr path = script;
    // Quotes are preferred to "&pos;". In "PlaySound(&pos;a.wav&pos;)" the text from the last '&'
    // on goes first, then everything up to the first ';', leaving "a.wav".
    if (script.find('\'') != krStr::npos)
      path = between(script, "'", "'");
    else if (script.find("&pos;") != krStr::npos)
      path = between(script, ";", "&");
    timeline.mKeyFrames.push_back(new krCSFXKeyFrame(path));
  } else if (script.find("GotoFrame") != krStr::npos) {
    if (script.find(')') == krStr::npos) {
      krError("krCAnimationDataInstance::timelinesRead",
              "GotoFrame without ')' in timeline '%s' of animation file %s is skipped: %s\n", timeline.mName.c_str(),
              mFile.c_str(), script.c_str());
      return;
    }
    // Only what stands between the brackets is passed on: "GotoFrame(4)" gives "4".
    timeline.mKeyFrames.push_back(new krCGotoFrameKeyFrame(between(script, "(", ")")));
  }
}

// Runs once all frames and timelines are in. It corrects numbers in place and removes no key
// frame, so the indices it checks stay true while it works.
void krCAnimationDataInstance::indicesCheck() {
  const s32 frameCount = static_cast<s32>(mFrames.size());
  for (krCAnimationTimeline* timeline : mTimelines) {
    const s32 keyCount = static_cast<s32>(timeline->mKeyFrames.size());
    const char* name = timeline->mName.c_str();
    for (s32 index = 0; index < keyCount; ++index) {
      krIKeyFrame* keyFrame = timeline->mKeyFrames[static_cast<size_t>(index)];
      // Each kind that refers to something has its own branch. Sound and waiting key frames refer
      // to nothing and pass through.
      if (auto* show = dynamic_cast<krCSpriteKeyFrame*>(keyFrame)) {
        const s32 number = show->frameNumberGet();
        if (number < 1 || number > frameCount) {
          // Frame numbers start at 1. With 12 frames, 0 becomes 1 and 15 becomes 12. With no
          // frames at all 1 is used, and a sprite's render then finds nothing to draw.
          const s32 inside = number < 1 || frameCount == 0 ? 1 : frameCount;
          krError("krCAnimationDataInstance::loadFromFile",
                  "Key frame %d of timeline '%s' in animation file %s shows frame %d of %d; frame %d is used.\n",
                  index, name, mFile.c_str(), number, frameCount, inside);
          show->frameNumberSet(inside);
        }
      } else if (auto* jump = dynamic_cast<krCJumpKeyFrame*>(keyFrame)) {
        // Targets of 0 and below already go to the first key frame.
        if (jump->targetGet() >= keyCount) {
          krError("krCAnimationDataInstance::loadFromFile",
                  "Key frame %d of timeline '%s' in animation file %s jumps to %d of %d key frames; %d is used.\n",
                  index, name, mFile.c_str(), jump->targetGet(), keyCount, keyCount - 1);
          // The jump itself is one of the key frames, so keyCount is at least 1 and the corrected
          // target is never negative.
          jump->targetSet(keyCount - 1);
        }
      } else if (auto* go = dynamic_cast<krCGotoFrameKeyFrame*>(keyFrame)) {
        s32 first = go->firstGet();
        s32 range = go->rangeGet();
        // Wide: a range read from the file may reach past the 32-bit end.
        const s64 last = range > 0 ? s64(first) + range - 1 : first;
        if (first < 0 || last >= keyCount) {
          // The start is brought inside first, then the range is cut to fit it. With 10 key
          // frames, a start of 8 and a range of 5 reach 12, so the range becomes 2, for 8 and 9. A
          // start of -2 with a range of 5 reaches 2 and becomes 0 with a range of 3.
          first = first < 0 ? 0 : (first >= keyCount ? keyCount - 1 : first);
          if (range > 0) range = static_cast<s32>((last >= keyCount ? keyCount - 1 : last) + 1 - first);
          krError("krCAnimationDataInstance::loadFromFile",
                  "Key frame %d of timeline '%s' in animation file %s goes to %d to %lld of %d key frames; %d to %d "
                  "is used.\n",
                  index, name, mFile.c_str(), go->firstGet(), static_cast<long long>(last), keyCount, first,
                  range > 0 ? first + range - 1 : first);
          // Stored after the report, which still reads the old start from the key frame.
          go->indicesSet(first, range);
        }
      } else if (auto* swap = dynamic_cast<krCSwapTimelineKeyFrame*>(keyFrame)) {
        // Only reported, with the key frame left as it is. A sprite that reaches it finds no such
        // timeline and stops.
        if (!timelineFind(swap->timelineNameGet()))
          krError("krCAnimationDataInstance::loadFromFile",
                  "Key frame %d of timeline '%s' in animation file %s switches to the missing timeline '%s'.\n",
                  index, name, mFile.c_str(), swap->timelineNameGet().c_str());
      }
    }
  }
}

// Animation files read into animation data: the frames with their pictures
// and matrices, the key frames each element becomes, the indices brought
// inside their lists at load, the faulty files, and the two caches of the
// animation data manager.
#include <cmath>
#include <functional>
#include <set>

#include "app_fixture.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krcore/src/krNCoreUtils.h"

using apptest::AppFramework;

namespace {

// A 1x1 PNG is enough: the loader only asks whether the image exists.
const char kPng[] = "\x89PNG\r\n\x1a\n";

// The manager is a singleton, created after the framework it needs and destroyed before that
// framework goes.
class AnimationData : public AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    krCAnimationDataManager::create();
  }
  void TearDown() override {
    krCAnimationDataManager::destroy();
    AppFramework::TearDown();
  }

  // The manager caches by path, so a path used before returns the earlier data even though the
  // file has been rewritten. Tests therefore give each new text its own path, unless the cache is
  // what they test.
  krCAnimationDataInstance* Load(const std::string& path, const std::string& xml) {
    RomWrite(path, xml);
    return krCAnimationDataManager::instanceGet()->animationDataGet(krCResourceName(krStr(path), 0), false);
  }
  // Gives null for an index outside the lists as well as for a key frame of another type, so one
  // null check in the test covers both.
  template <typename T>
  static T* Key(krCAnimationDataInstance* data, size_t timeline, size_t index) {
    if (timeline >= data->mTimelines.size() || index >= data->mTimelines[timeline]->mKeyFrames.size())
      return nullptr;
    return dynamic_cast<T*>(data->mTimelines[timeline]->mKeyFrames[index]);
  }
};

// The translation and scale of a frame's matrix.
struct Placement {
  float a, d, tx, ty;
};
// Reads the two scales from the diagonal and the translation from the third column; the shear
// terms are not looked at.
Placement PlacementOf(const krAnimationFrame& frame) {
  return {frame.matrix.get(0, 0), frame.matrix.get(1, 1), frame.matrix.get(0, 2), frame.matrix.get(1, 2)};
}

// The matrix moves the frame's centre relative to its registration point: tx = w / 2 - regx and ty
// = h / 2 - regy, with integer halves. For w 32, h 64 and the point 10, 20 this gives 16 - 10 = 6
// and 32 - 20 = 12.
TEST_F(AnimationData, FramesTakeTheirAreaBrushAlphaAndTheRegistrationPointAsOrigin) {
  RomWrite("anims/atlas.png", kPng);
  krCAnimationDataInstance* data = Load("anims/Frames.xml", R"x(<?xml version="1.0"?>
<root><sequence>
  <img name="atlas"/>
  <framelist>
    <f x="0" y="0" w="64" h="64" regx="32" regy="32"/>
    <f x="64" y="0" w="0" h="64"/>
    <f x="0" y="64" w="32" h="64" regx="10" regy="20" alpha="0.5"/>
    <f w="33" h="64" regx="10" regy="20"/>
  </framelist>
  <timeline name="main"><k frame="1"/></timeline>
  <framelist>
    <f w="64" h="64" regx="36" regy="32" xform="2 0 0 2 100 50"/>
    <f texPgFn="gui/misc/caret" w="4" h="20" unknown="1"/>
    <f texPgFn="gui/misc/caret" h="20"/>
  </framelist>
</sequence></root>)x");
  // The unknown attribute and the two frames without a usable width are accepted silently.
  EXPECT_EQ(Output(), "");
  // The image lies beside the file, its path folded like every resource name.
  EXPECT_EQ(data->imageGet().pathGet(), "anims/atlas.png");
  EXPECT_EQ(data->imageGet().kindGet(), 0u);
  EXPECT_TRUE(data->imageExists());
  ASSERT_EQ(data->mFrames.size(), 7u);  // both lists, in file order, empty frames counted

  // The xform frame shows the order of the steps: the registration shift is 32 - 36 = -4, then the
  // scale of 2 and the offset of 100 give -4 * 2 + 100 = 92. Applying the shift last would give
  // 96.
  const struct {
    bool empty;
    const char* brush;
    s32 x, y, w, h;
    float alpha;
    Placement at;
  } want[] = {
      {false, "", 0, 0, 64, 64, 1.0f, {1, 1, 0, 0}},
      {true, "", 0, 0, 0, 0, 0.0f, {1, 1, 0, 0}},  // "w" 0: empty, nothing else kept
      {false, "", 0, 64, 32, 64, 0.5f, {1, 1, 6, 12}},
      {false, "", 0, 0, 33, 64, 1.0f, {1, 1, 6, 12}},  // 33 / 2 truncates to 16
      {false, "", 0, 0, 64, 64, 1.0f, {2, 2, 92, 50}},  // xform after the registration shift
      {false, "gui/misc/caret", 0, 0, 4, 20, 1.0f, {1, 1, 2, 10}},
      {true, "", 0, 0, 0, 0, 0.0f, {1, 1, 0, 0}},  // no "w"
  };
  for (size_t i = 0; i < std::size(want); ++i) {
    const krAnimationFrame& frame = data->mFrames[i];
    const Placement at = PlacementOf(frame);
    EXPECT_EQ(frame.empty, want[i].empty) << i;
    EXPECT_EQ(frame.brushName, want[i].brush) << i;
    EXPECT_EQ(frame.areaX, want[i].x) << i;
    EXPECT_EQ(frame.areaY, want[i].y) << i;
    EXPECT_EQ(frame.areaW, want[i].w) << i;
    EXPECT_EQ(frame.areaH, want[i].h) << i;
    EXPECT_FLOAT_EQ(frame.alpha, want[i].alpha) << i;
    EXPECT_FLOAT_EQ(at.a, want[i].at.a) << i;
    EXPECT_FLOAT_EQ(at.d, want[i].at.d) << i;
    EXPECT_FLOAT_EQ(at.tx, want[i].at.tx) << i;
    EXPECT_FLOAT_EQ(at.ty, want[i].at.ty) << i;
  }
  // Its single key frame only shows a picture. The file in the next test, with its jumps and
  // switches, does count as looping.
  EXPECT_FALSE(data->mLooping);
}

// The order of the attributes matters: frame first makes a sprite key, time first makes a pause
// that ignores the frame. Twelve elements are listed in the main timeline, but only ten become key
// frames, so the indices below skip the two that make none.
TEST_F(AnimationData, TheFirstAttributeDecidesWhatEachKeyFrameBecomes) {
  RomWrite("anims/a.png", kPng);
  krCAnimationDataInstance* data = Load("anims/keys.xml", R"x(<sequence><img name="a"/>
  <framelist><f w="8" h="8"/><f w="8" h="8"/><f w="8" h="8"/></framelist>
  <timeline frametime="100" name="main">
    <k frame="3" time="40"/>
    <k time="40" frame="3"/>
    <k frame="2" alpha="0.5" time="40"/>
    <k lua="PlaySound('audio/sfx/beep.wav')"/>
    <k lua="PlaySound(&apos;Audio/SFX/door.wav&apos;)"/>
    <k lua="PlaySound(&pos;audio/sfx/a.wav&pos;)"/>
    <k lua="PlaySound(plain.wav)"/>
    <k lua="GotoFrame(RandRange(2,5))"/>
    <k lua="GotoFrame(0)"/>
    <k lua="print('nothing')"/>
    <k other="1" frame="1"/>
    <k jumpto="-3"/>
  </timeline>
  <timeline name="second"><k switchtotimeline="main"/></timeline>
  <notatimeline><k frame="1"/></notatimeline>
</sequence>)x");
  // Elements that make no key frame, and children of the sequence with an unknown name, are passed
  // over without a report.
  EXPECT_EQ(Output(), "");
  ASSERT_EQ(data->mTimelines.size(), 2u);
  const krCAnimationTimeline& main = *data->mTimelines[0];
  EXPECT_EQ(main.mName, "main");
  ASSERT_EQ(main.mKeyFrames.size(), 10u);  // the script without a call and the unknown attribute make none

  auto* shown = Key<krCSpriteKeyFrame>(data, 0, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->frameNumberGet(), 3);
  // Files number frames from 1 while the list is indexed from 0, so frame 3 is index 2.
  EXPECT_EQ(shown->frameIndexGet(), 2);
  EXPECT_EQ(shown->durationGet(), 40);
  auto* pause = Key<krCDoNothingKeyFrame>(data, 0, 1);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->durationGet(), 40);
  auto* timed = Key<krCSpriteKeyFrame>(data, 0, 2);
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(timed->durationGet(), 100);  // "time" is not the second attribute: the timeline's frametime

  // The quotes around the argument may be plain, written as &apos; or written as &pos;. Without
  // any quotes the whole script is taken as the name. The result is folded to lower case like
  // other resource names.
  const char* sounds[] = {"audio/sfx/beep.wav", "audio/sfx/door.wav", "audio/sfx/a.wav", "playsound(plain.wav)"};
  for (size_t i = 0; i < std::size(sounds); ++i) {
    // The four sound keys follow the sprite, the pause and the timed sprite, at indices 3 to 6.
    auto* sound = Key<krCSFXKeyFrame>(data, 0, 3 + i);
    ASSERT_NE(sound, nullptr) << i;
    EXPECT_EQ(sound->soundGet().pathGet(), sounds[i]);
    EXPECT_EQ(sound->soundGet().kindGet(), 0u);
    // Sounds and jumps take no time of their own, whatever the timeline's frametime of 100.
    EXPECT_EQ(sound->durationGet(), 0);
  }
  auto* randomGoto = Key<krCGotoFrameKeyFrame>(data, 0, 7);
  ASSERT_NE(randomGoto, nullptr);
  EXPECT_EQ(randomGoto->firstGet(), 2);
  // The range is a count of indices, both ends included: 5 - 2 + 1 = 4.
  EXPECT_EQ(randomGoto->rangeGet(), 4);
  auto* fixedGoto = Key<krCGotoFrameKeyFrame>(data, 0, 8);
  ASSERT_NE(fixedGoto, nullptr);
  EXPECT_EQ(fixedGoto->firstGet(), 0);
  // A range of 0 marks a fixed target, so keyIndexPick returns the first index without a draw.
  EXPECT_EQ(fixedGoto->rangeGet(), 0);
  EXPECT_EQ(fixedGoto->keyIndexPick(), 0);
  auto* jump = Key<krCJumpKeyFrame>(data, 0, 9);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->keyIndexGet(), 0);  // below 0 goes to the first key frame
  EXPECT_EQ(jump->durationGet(), 0);
  auto* swap = Key<krCSwapTimelineKeyFrame>(data, 1, 0);
  ASSERT_NE(swap, nullptr);
  // The switch keeps the target's name, which is then looked up with timelineFind.
  EXPECT_EQ(swap->timelineNameGet(), "main");
  EXPECT_TRUE(data->mLooping);
  EXPECT_EQ(data->timelineFind("second"), data->mTimelines[1]);
  // Timeline names are compared with their case, unlike resource names and table entries.
  EXPECT_EQ(data->timelineFind("Main"), nullptr);
}

TEST_F(AnimationData, ARandomGotoVisitsEveryIndexOfItsRangeAndRepeatsUnderOneSeed) {
  // The range is last - first + 1 even when the ends are reversed: RandRange(5,2) gives 2 - 5 + 1
  // = -2. A missing second number counts as 0, so RandRange(3) gives 0 - 3 + 1 = -2 as well.
  // Spaces around the numbers are allowed.
  const struct {
    const char* argument;
    s32 first, range;
  } cases[] = {{"RandRange(2,5)", 2, 4}, {"RandRange(5,2)", 5, -2}, {"RandRange(3)", 3, -2},
               {"7", 7, 0},             {"", 0, 0},               {"RandRange( 1 , 2 )", 1, 2}};
  for (const auto& c : cases) {
    krCGotoFrameKeyFrame key{krStr(c.argument)};
    EXPECT_EQ(key.firstGet(), c.first) << c.argument;
    EXPECT_EQ(key.rangeGet(), c.range) << c.argument;
  }
  krCGotoFrameKeyFrame key{krStr("RandRange(2,5)")};
  // Seeds again at the start of each run, so both runs must deliver the same 200 picks.
  auto run = [&] {
    krNCoreUtils::randomSeed(1234);
    std::vector<s32> picks;
    for (int i = 0; i < 200; ++i) picks.push_back(key.keyIndexPick());
    return picks;
  };
  const std::vector<s32> first = run();
  // Comparing the set shows that both ends are reached and that nothing outside 2 to 5 is picked.
  EXPECT_EQ(std::set<s32>(first.begin(), first.end()), (std::set<s32>{2, 3, 4, 5}));
  EXPECT_EQ(run(), first);
  // A range of 0 or below draws nothing: the generator is left where it was.
  krNCoreUtils::randomSeed(99);
  EXPECT_EQ(krCGotoFrameKeyFrame(krStr("RandRange(5,2)")).keyIndexPick(), 5);
  // This would differ from the first number after a fresh seed of 99 if the pick above had drawn
  // one.
  const u32 next = krNCoreUtils::randomGet();
  krNCoreUtils::randomSeed(99);
  EXPECT_EQ(krNCoreUtils::randomGet(), next);
}

// Each faulty file loads without harm and says what was wrong with it.
TEST_F(AnimationData, FaultyFilesAreReportedAndTheirIndicesBroughtInside) {
  RomWrite("anims/a.png", kPng);
  const struct {
    const char* name;
    const char* xml;
    // A fragment of the expected report, which must appear exactly once in the output of its own
    // load.
    const char* report;
    // What is left after the load. A file without a sequence or an img gives no data at all, while
    // a single bad key frame or a missing image leaves the rest in place.
    size_t frames, timelines;
  } cases[] = {
      {"nosequence", R"x(<animation><img name="a"/><framelist><f w="1" h="1"/></framelist></animation>)x",
       "No 'sequence' element in animation file anims/nosequence.xml", 0, 0},
      {"noimg", R"x(<sequence><framelist><f w="1" h="1"/></framelist><timeline name="main"/></sequence>)x",
       "No 'img' element in animation file anims/noimg.xml", 0, 0},
      {"broken", R"x(<sequence><img name="a"/><framelist></sequence>)x", "Failed to parse animation file anims/broken.xml",
       0, 0},
      {"missing-image",
       R"x(<sequence><img name="none"/><framelist><f w="4" h="4"/><f texPgFn="b" w="4" h="4"/></framelist></sequence>)x",
       "Frame 1 of animation file anims/missing-image.xml is an area of the image anims/none.png, which does not exist",
       2, 0},
      {"bare-key", R"x(<sequence><img name="a"/><timeline name="main"><k /><k time="5"/></timeline></sequence>)x",
       "Key frame element 'k' without attributes in timeline 'main' of animation file anims/bare-key.xml is skipped", 0,
       1},
      {"open-goto",
       R"x(<sequence><img name="a"/><timeline name="main"><k lua="GotoFrame(1"/><k time="5"/></timeline></sequence>)x",
       "GotoFrame without ')' in timeline 'main' of animation file anims/open-goto.xml is skipped", 0, 1},
      {"far-jump",
       R"x(<sequence><img name="a"/><timeline name="main"><k time="5"/><k time="5"/><k jumpto="7"/></timeline></sequence>)x",
       "Key frame 2 of timeline 'main' in animation file anims/far-jump.xml jumps to 7 of 3 key frames; 2 is used", 0, 1},
      {"far-frame",
       R"x(<sequence><img name="a"/><framelist><f w="1" h="1"/><f w="1" h="1"/></framelist>
          <timeline name="main"><k frame="9"/><k frame="0"/></timeline></sequence>)x",
       "Key frame 0 of timeline 'main' in animation file anims/far-frame.xml shows frame 9 of 2; frame 2 is used", 2, 1},
      {"far-goto",
       R"x(<sequence><img name="a"/><timeline name="main"><k time="5"/><k time="5"/><k time="5"/>
          <k lua="GotoFrame(RandRange(1,9))"/></timeline></sequence>)x",
       "Key frame 3 of timeline 'main' in animation file anims/far-goto.xml goes to 1 to 9 of 4 key frames; 1 to 3 is used",
       0, 1},
      {"no-timeline",
       R"x(<sequence><img name="a"/><timeline name="main"><k time="5"/><k switchtotimeline="gone"/></timeline></sequence>)x",
       "Key frame 1 of timeline 'main' in animation file anims/no-timeline.xml switches to the missing timeline 'gone'",
       0, 1},
  };
  for (const auto& c : cases) {
    OutputClear();
    krCAnimationDataInstance* data = Load(std::string("anims/") + c.name + ".xml", c.xml);
    // Even a file that cannot be parsed yields an instance, so callers need no null check for a
    // broken file.
    ASSERT_NE(data, nullptr) << c.name;
    EXPECT_EQ(OutputCount(c.report), 1) << c.name << ": " << Output();
    EXPECT_EQ(data->mFrames.size(), c.frames) << c.name;
    EXPECT_EQ(data->mTimelines.size(), c.timelines) << c.name;
  }

  krCAnimationDataManager& manager = *krCAnimationDataManager::instanceGet();
  // This path is already cached, so the instance checked in the loop comes back and the file is
  // not read again.
  krCAnimationDataInstance* missing = manager.animationDataGet(krCResourceName("anims/missing-image.xml", 0), false);
  EXPECT_TRUE(missing->mFrames[0].empty);  // an area without its image
  EXPECT_FALSE(missing->mFrames[1].empty);  // a named brush does without it
  EXPECT_EQ(missing->mFrames[1].brushName, "b");

  // After the checks every index lies inside its list.
  krCAnimationDataInstance* frames = manager.animationDataGet(krCResourceName("anims/far-frame.xml", 0), false);
  // Frame numbers are brought to the nearest end of the list: 9 of 2 becomes 2, and 0 becomes 1.
  EXPECT_EQ(Key<krCSpriteKeyFrame>(frames, 0, 0)->frameNumberGet(), 2);
  EXPECT_EQ(Key<krCSpriteKeyFrame>(frames, 0, 1)->frameNumberGet(), 1);
  krCAnimationDataInstance* jumps = manager.animationDataGet(krCResourceName("anims/far-jump.xml", 0), false);
  // Of three key frames the last has index 2, so the jump to 7 ends there.
  EXPECT_EQ(Key<krCJumpKeyFrame>(jumps, 0, 2)->keyIndexGet(), 2);
  krCAnimationDataInstance* gotos = manager.animationDataGet(krCResourceName("anims/far-goto.xml", 0), false);
  auto* go = Key<krCGotoFrameKeyFrame>(gotos, 0, 3);
  // The target 1 to 9 is cut to the four key frames, indices 0 to 3. That leaves 1 to 3, so the
  // range is 3 - 1 + 1 = 3.
  EXPECT_EQ(go->firstGet(), 1);
  EXPECT_EQ(go->rangeGet(), 3);
  for (int i = 0; i < 100; ++i) {
    const s32 index = go->keyIndexPick();
    EXPECT_TRUE(index >= 1 && index <= 3) << index;
  }
  krCAnimationDataInstance* bare = manager.animationDataGet(krCResourceName("anims/bare-key.xml", 0), false);
  // The skipped element takes no index, so the pause after it becomes key frame 0. Jump targets in
  // such a file count only the key frames that were kept.
  ASSERT_EQ(bare->mTimelines[0]->mKeyFrames.size(), 1u);
  EXPECT_NE(Key<krCDoNothingKeyFrame>(bare, 0, 0), nullptr);
}

// A modder's numbers past what a frame or a key frame can hold: each is
// reported with the file and the value as written, a frame that cannot be
// placed stays empty, and a duration or opacity is brought to its bound.
TEST_F(AnimationData, NumbersPastTheirBoundsAreReportedWithFileAndValue) {
  RomWrite("anims/a.png", kPng);
  const struct {
    const char* name;
    const char* body;
    // An empty string means that the load must report nothing at all, as for the values lying
    // exactly on the bounds.
    const char* report;
    std::function<void(krCAnimationDataInstance&)> check;
  } cases[] = {
      {"regy", R"x(<framelist><f w="16" h="16" regy="-2147483648"/><f w="2" h="2"/></framelist>)x",
       "Frame 1 of animation file anims/regy.xml: regy=\"-2147483648\" is outside -65536 to 65536; the frame stays "
       "empty.",
       [](krCAnimationDataInstance& d) {
         ASSERT_EQ(d.mFrames.size(), 2u);
         // The refused frame still takes its place in the list. Dropping it would shift every
         // later frame number that the key frames refer to.
         EXPECT_TRUE(d.mFrames[0].empty);
         EXPECT_FALSE(d.mFrames[1].empty);  // the next frame keeps its number
       }},
      {"width", R"x(<framelist><f w="99999999999" h="16"/></framelist>)x",
       "Frame 1 of animation file anims/width.xml: w=\"99999999999\" is outside -65536 to 65536",
       [](krCAnimationDataInstance& d) { EXPECT_TRUE(d.mFrames.at(0).empty); }},
      {"area", R"x(<framelist><f x="70000" w="4" h="4"/></framelist>)x",
       "Frame 1 of animation file anims/area.xml: x=\"70000\" is outside -65536 to 65536",
       [](krCAnimationDataInstance& d) { EXPECT_TRUE(d.mFrames.at(0).empty); }},
      {"edge", R"x(<framelist><f x="65536" y="-65536" w="65536" h="2" regx="-65536" regy="65536"/></framelist>)x", "",
       [](krCAnimationDataInstance& d) {
         ASSERT_FALSE(d.mFrames.at(0).empty);
         // The bounds themselves are allowed. The centre shift is then 65536 / 2 + 65536 = 98304
         // across and 2 / 2 - 65536 = -65535 down, so a placement can exceed the limit set for a
         // single attribute.
         EXPECT_FLOAT_EQ(d.mFrames[0].matrix.get(0, 2), 65536.0f + 32768.0f);
         EXPECT_FLOAT_EQ(d.mFrames[0].matrix.get(1, 2), -65536.0f + 1.0f);
       }},
      {"xform", R"x(<framelist><f w="4" h="4" xform="1e39 0 0 1 0 0"/></framelist>)x",
       "Frame 1 of animation file anims/xform.xml: xform=\"1e39 0 0 1 0 0\" is outside -1024 to 1024 for a b c d and "
       "-1048576 to 1048576 for tx ty; the frame stays empty.",
       [](krCAnimationDataInstance& d) { EXPECT_TRUE(d.mFrames.at(0).empty); }},
      {"shift", R"x(<framelist><f w="4" h="4" xform="1 0 0 1 nan 0"/></framelist>)x",
       "Frame 1 of animation file anims/shift.xml: xform=\"1 0 0 1 nan 0\" is outside",
       [](krCAnimationDataInstance& d) { EXPECT_TRUE(d.mFrames.at(0).empty); }},
      {"alpha", R"x(<framelist><f w="4" h="4" alpha="2.5"/><f w="4" h="4" alpha="-1"/></framelist>)x",
       "Frame 1 of animation file anims/alpha.xml: alpha=\"2.5\" is outside 0 to 1; 1 is used.",
       [](krCAnimationDataInstance& d) {
         // An opacity is brought to the nearer bound and the frame stays usable, unlike a position
         // or size out of range, which empties the frame.
         EXPECT_FLOAT_EQ(d.mFrames.at(0).alpha, 1.0f);
         EXPECT_FLOAT_EQ(d.mFrames.at(1).alpha, 0.0f);
       }},
      {"frametime", R"x(<timeline name="main" frametime="-5"><k frame="1"/></timeline>)x",
       "Timeline 'main' of animation file anims/frametime.xml: frametime=\"-5\" is outside 0 to 1000000000 ms; 0 is "
       "used.",
       [](krCAnimationDataInstance& d) { EXPECT_EQ(d.mTimelines.at(0)->mKeyFrames.at(0)->durationGet(), 0); }},
      {"pause", R"x(<timeline name="main"><k time="3000000000"/><k frame="1" time="-2147483648"/></timeline>)x",
       "Timeline 'main' of animation file anims/pause.xml: time=\"3000000000\" is outside 0 to 1000000000 ms; "
       "1000000000 is used.",
       [](krCAnimationDataInstance& d) {
         // The value is larger than a 32-bit integer holds, yet it ends at the upper bound and
         // does not wrap to a negative duration.
         EXPECT_EQ(d.mTimelines.at(0)->mKeyFrames.at(0)->durationGet(), 1000000000);
         EXPECT_EQ(d.mTimelines.at(0)->mKeyFrames.at(1)->durationGet(), 0);
       }},
      {"goto", R"x(<timeline name="main"><k time="5"/><k lua="GotoFrame(RandRange(-2147483648,2147483647))"/>
                   <k lua="GotoFrame(RandRange(2147483647,2147483647))"/></timeline>)x",
       "Key frame 1 of timeline 'main' in animation file anims/goto.xml goes to -1073741823 to 1073741823 of 3 key "
       "frames; 0 to 2 is used.",
       [](krCAnimationDataInstance& d) {
         // Covers both extreme targets. In the first report the ends are already cut to plus and
         // minus 1073741823, so the count 1073741823 + 1073741823 + 1 = 2147483647 still fits a
         // signed 32-bit integer. Both targets must then land within the three key frames.
         for (size_t key : {1u, 2u}) {
           auto* go = dynamic_cast<krCGotoFrameKeyFrame*>(d.mTimelines.at(0)->mKeyFrames.at(key));
           ASSERT_NE(go, nullptr);
           for (int pick = 0; pick < 20; ++pick) {
             const s32 index = go->keyIndexPick();
             EXPECT_TRUE(index >= 0 && index < 3) << index;
           }
         }
       }},
  };
  for (const auto& c : cases) {
    // The checks run inside lambdas, where a failure would otherwise not say which case it belongs
    // to.
    SCOPED_TRACE(c.name);
    OutputClear();
    // Adds the sequence and the img that every file needs, so the bodies hold only the part under
    // test.
    krCAnimationDataInstance* data = Load(std::string("anims/") + c.name + ".xml",
                                          std::string("<sequence><img name=\"a\"/>") + c.body + "</sequence>");
    ASSERT_NE(data, nullptr);
    if (*c.report)
      EXPECT_EQ(OutputCount(c.report), 1) << Output();
    else
      EXPECT_EQ(Output(), "");
    // A failed ASSERT inside the check returns from that lambda alone, so the remaining cases
    // still run.
    c.check(*data);
  }
}

// Whatever numbers a file holds, after the load every key frame keeps its
// player inside the timeline and the frame list.
TEST_F(AnimationData, EveryIndexLiesInsideItsListAfterLoad) {
  RomWrite("anims/a.png", kPng);
  // Fixes the generated files, so a round that fails can be produced again. Each pick below draws
  // from this generator too, so changing the number of picks changes the files of later rounds.
  krNCoreUtils::randomSeed(77);
  // Subtracting 4 yields negative numbers as well as ones beyond the short lists. The cast comes
  // first so that the subtraction is signed.
  auto number = [] { return static_cast<s32>(krNCoreUtils::randomRangeGet(15)) - 4; };
  for (int round = 0; round < 60; ++round) {
    std::string xml = "<sequence><img name=\"a\"/><framelist>";
    const u32 frames = krNCoreUtils::randomRangeGet(4);
    for (u32 i = 0; i < frames; ++i) xml += "<f w=\"2\" h=\"2\"/>";
    xml += "</framelist><timeline name=\"main\">";
    // At least one key frame, because an empty timeline has no index that a jump could be brought
    // to.
    const u32 keys = 1 + krNCoreUtils::randomRangeGet(6);
    for (u32 i = 0; i < keys; ++i) {
      switch (krNCoreUtils::randomRangeGet(4)) {
        case 0: xml += "<k frame=\"" + std::to_string(number()) + "\"/>"; break;
        case 1: xml += "<k jumpto=\"" + std::to_string(number()) + "\"/>"; break;
        case 2:
          xml += "<k lua=\"GotoFrame(RandRange(" + std::to_string(number()) + "," + std::to_string(number()) + "))\"/>";
          break;
        default: xml += "<k lua=\"GotoFrame(" + std::to_string(number()) + ")\"/>"; break;
      }
    }
    xml += "</timeline></sequence>";
    // A path of its own for each round; with a shared one the cache would return the data of the
    // first round.
    krCAnimationDataInstance* data = Load("anims/round" + std::to_string(round) + ".xml", xml);
    ASSERT_EQ(data->mTimelines.size(), 1u) << xml;
    const s32 keyCount = static_cast<s32>(data->mTimelines[0]->mKeyFrames.size());
    // None of the generated elements may be skipped. Otherwise the bound used below would not be
    // the one the file was written for.
    ASSERT_EQ(keyCount, static_cast<s32>(keys));
    for (krIKeyFrame* key : data->mTimelines[0]->mKeyFrames) {
      if (auto* shown = dynamic_cast<krCSpriteKeyFrame*>(key)) {
        // With an empty frame list no index can lie inside it, so sprite keys are checked only
        // when there are frames.
        if (frames > 0) {
          EXPECT_TRUE(shown->frameIndexGet() >= 0 && shown->frameIndexGet() < s32(frames)) << xml;
        }
      } else if (auto* jump = dynamic_cast<krCJumpKeyFrame*>(key)) {
        EXPECT_TRUE(jump->keyIndexGet() >= 0 && jump->keyIndexGet() < keyCount) << xml;
      } else if (auto* go = dynamic_cast<krCGotoFrameKeyFrame*>(key)) {
        // The target of a random goto is drawn anew each time, so several picks are checked and
        // not just the stored ends.
        for (int pick = 0; pick < 20; ++pick) {
          const s32 index = go->keyIndexPick();
          EXPECT_TRUE(index >= 0 && index < keyCount) << xml << " picked " << index;
        }
      }
    }
  }
}

TEST_F(AnimationData, TheManagerReadsAFileOncePerCacheAndClearsOnlyTheReloadableOne) {
  krCAnimationDataManager& manager = *krCAnimationDataManager::instanceGet();
  const char* one = R"x(<sequence><img name="a"/><timeline name="main"><k time="5"/></timeline></sequence>)x";
  // Has two timelines where the first version has one, so the count tells which version of the
  // file an instance was read from.
  const char* two =
      R"x(<sequence><img name="a"/><timeline name="main"/><timeline name="two"/></sequence>)x";
  RomWrite("anims/shared.xml", one);
  krCAnimationDataInstance* first = manager.animationDataGet(krCResourceName("anims/shared.xml", 0), false);
  krCAnimationDataInstance* persistent = manager.persistentAnimationDataGet(krCResourceName("anims/shared.xml", 0), false);
  EXPECT_NE(first, persistent);  // the caches never look into each other
  RomWrite("anims/shared.xml", two);
  // Cached: the changed file is not read again, whatever the case or hit-map flag.
  EXPECT_EQ(manager.animationDataGet(krCResourceName("anims/shared.xml", 0), true), first);
  // The cache looks up the folded path, so a different spelling of the case finds the same entry.
  EXPECT_EQ(manager.animationDataGet(krCResourceName("Anims/SHARED.xml", 0), false), first);
  EXPECT_EQ(manager.persistentAnimationDataGet(krCResourceName("anims/shared.xml", 0), false), persistent);
  EXPECT_EQ(first->mTimelines.size(), 1u);

  // A file that cannot be read is cached empty and reported once.
  krCAnimationDataInstance* none = manager.animationDataGet(krCResourceName("anims/none.xml", 0), false);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->mTimelines.empty() && none->mFrames.empty());
  // The failure is cached as well: asking again returns the same empty instance without a second
  // attempt or report.
  EXPECT_EQ(manager.animationDataGet(krCResourceName("anims/none.xml", 0), false), none);
  EXPECT_EQ(OutputCount("Failed to parse animation file anims/none.xml"), 1) << Output();

  // From here on the pointers obtained from animationDataGet must not be used. Only the persistent
  // one is read again, which shows that its cache was left alone.
  manager.cacheClear();
  krCAnimationDataInstance* reloaded = manager.animationDataGet(krCResourceName("anims/shared.xml", 0), false);
  EXPECT_EQ(reloaded->mTimelines.size(), 2u);  // read again
  EXPECT_EQ(manager.persistentAnimationDataGet(krCResourceName("anims/shared.xml", 0), false), persistent);
  EXPECT_EQ(persistent->mTimelines.size(), 1u);
}

TEST_F(AnimationData, TheSingletonReportsMisuse) {
  krCAnimationDataManager* first = krCAnimationDataManager::instanceGet();
  // Creating a second manager is reported but still carried out.
  krCAnimationDataManager::create();
  EXPECT_EQ(OutputCount("Already created krCAnimationDataManager.\n"), 1);
  EXPECT_NE(krCAnimationDataManager::instanceGet(), first);  // the new one replaces it; the first is left alone
  // After the replacement nothing but this pointer refers to the first manager, so the test has to
  // delete it; the destroy below deals with the second one.
  delete first;
  krCAnimationDataManager::destroy();
  // Leaves only the reports made without a manager to be counted: one from instanceGet and one
  // from destroy.
  OutputClear();
  EXPECT_EQ(krCAnimationDataManager::instanceGet(), nullptr);
  krCAnimationDataManager::destroy();
  EXPECT_EQ(OutputCount("Not created.\n"), 2);
  krCAnimationDataManager::create();  // for the fixture's tear-down
}

}  // namespace

// Bounded random damage to animation files, read by the animation reader and
// then played and drawn: no crash, no hang, no number past its type (the
// sanitizer build checks that part), and whatever was read stays inside the
// bounds the players rely on.
#include <cmath>
#include <random>

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krappcore/animation/krCAnimationDataInstance.h"
#include "sprite_fixture.h"
#include "text_mutator.h"

using spritetest::SpriteFramework;

namespace {

// Damages two whole animation files at random, reads each result, checks its numbers with
// ExpectInsideBounds and then plays and draws it. One generator, seeded from the settings, drives
// the choice of file, the damage, the load flag and the time steps, so a seed repeats a run and
// one extra draw changes what follows. A separate test first reads both seeds undamaged. In the
// second seed frame numbers run on across its two lists, so frame 3 is the last of 1 + 2.
const char* const kSeeds[] = {
    R"x(<?xml version="1.0"?>
<sequence><img name="atlas"/>
  <framelist>
    <f x="0" y="0" w="16" h="16" regx="8" regy="8"/>
    <f x="16" y="0" w="16" h="32" regx="-4" regy="40" alpha="0.5"/>
    <f x="32" y="16" w="32" h="16" regx="10" regy="20" xform="2 0 0 2 100 50"/>
    <f w="0" h="8"/>
    <f texPgFn="atlas.png" w="8" h="8" xform="0 1 -1 0 3 4" alpha="1.0"/>
  </framelist>
  <timeline name="main" frametime="40">
    <k frame="1"/><k frame="2" time="30"/><k time="20"/><k frame="3" alpha="1" time="5"/>
    <k lua="PlaySound('audio/a.wav')"/><k lua="GotoFrame(RandRange(1,4))"/><k frame="5"/>
    <k switchtotimeline="other"/>
  </timeline>
  <timeline name="other" frametime="10">
    <k frame="4"/><k lua="PlaySound(&pos;audio/b.wav&pos;)"/><k time="15"/><k lua="GotoFrame(0)"/>
    <k jumpto="1"/>
  </timeline>
</sequence>)x",
    R"x(<sequence><img name="atlas"/><framelist><f x="48" y="48" w="16" h="16" regx="0" regy="0"/></framelist>
<framelist><f x="1" y="2" w="2" h="2"/><f x="4" y="4" w="6" h="6" regx="3" regy="3" alpha="0.25"/></framelist>
<timeline name="main"><k frame="3" time="1"/><k frame="2" time="2"/><k jumpto="0"/></timeline>
<timeline name="idle" frametime="1000"><k frame="1"/><k time="100"/><k switchtotimeline="main"/></timeline>
</sequence>)x",
};

const textfuzz::Mutator& kMutator = textfuzz::AnimationXml();

class AnimationFuzz : public SpriteFramework {
 protected:
  void SetUp() override {
    SpriteFramework::SetUp();
    Png("anims/atlas.png", MakeGradient(64, 64, true));
  }

  // What every loaded animation promises the players that read it.
  static void ExpectInsideBounds(const krCAnimationDataInstance& data) {
    for (const krAnimationFrame& frame : data.mFrames) {
      if (frame.empty) continue;
      // A NaN fails both comparisons, so it is turned down here along with values out of range.
      EXPECT_TRUE(frame.alpha >= 0.0f && frame.alpha <= 1.0f) << frame.alpha;
      for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) EXPECT_TRUE(std::isfinite(frame.matrix.get(row, column)));
      for (s32 value : {frame.areaX, frame.areaY, frame.areaW, frame.areaH}) EXPECT_LE(std::abs(value), 65536);
    }
    const s32 frameCount = static_cast<s32>(data.mFrames.size());
    for (const krCAnimationTimeline* timeline : data.mTimelines) {
      const s32 keyCount = static_cast<s32>(timeline->mKeyFrames.size());
      for (krIKeyFrame* key : timeline->mKeyFrames) {
        EXPECT_GE(key->durationGet(), 0);
        EXPECT_LE(key->durationGet(), 1000000000);
        if (auto* show = dynamic_cast<krCSpriteKeyFrame*>(key)) {
          EXPECT_GE(show->frameNumberGet(), 1);
          // Frame numbers start at 1, and an animation without frames still allows 1, so a number
          // inside these bounds does not prove that there is a frame to show.
          EXPECT_LE(show->frameNumberGet(), frameCount > 0 ? frameCount : 1);
        } else if (auto* jump = dynamic_cast<krCJumpKeyFrame*>(key)) {
          EXPECT_LT(jump->targetGet(), keyCount);
        } else if (auto* go = dynamic_cast<krCGotoFrameKeyFrame*>(key)) {
          EXPECT_GE(go->firstGet(), 0);
          // The last key a goto can pick is first + range - 1, or first itself when the range is
          // 0: first 1 with range 4 ends at key 4, so the timeline needs at least five keys.
          EXPECT_LT(go->firstGet() + (go->rangeGet() > 0 ? go->rangeGet() - 1 : 0), keyCount);
        }
      }
    }
  }
};

TEST_F(AnimationFuzz, TheSeedsAreWholeAnimations) {
  for (const char* seed : kSeeds) {
    RomWrite("anims/fuzz.xml", seed);
    OutputClear();
    krCAnimationDataInstance data;
    data.loadFromFile(krCResourceName(krStr("anims/fuzz.xml"), 0), false);
    EXPECT_EQ(Output(), "");
    EXPECT_GE(data.mFrames.size(), 3u);
    EXPECT_GE(data.mTimelines.size(), 2u);
  }
}

TEST_F(AnimationFuzz, DamagedFilesAreReadInsideTheirBoundsAndPlay) {
  const textfuzz::Settings settings = textfuzz::SettingsGet(textfuzz::kSuiteRounds, 20261215);
  std::mt19937 random(settings.seed);
  long withFrames = 0;
  for (long round = 0; round < settings.rounds; ++round) {
    std::string text = kSeeds[random() % std::size(kSeeds)];
    for (u32 steps = 1 + random() % 4; steps > 0; --steps) kMutator(text, random);
    textfuzz::KeepInput(settings, text);
    RomWrite("anims/fuzz.xml", text);
    // Loaded into a local instance and not through the manager, whose cache would hand back an
    // earlier round's data for this unchanging path. It is declared before the sprite that points
    // at it, so it outlives that sprite.
    krCAnimationDataInstance data;
    data.loadFromFile(krCResourceName(krStr("anims/fuzz.xml"), 0), random() % 2 == 0);
    ExpectInsideBounds(data);
    // Stops at the first file that breaks a bound, before it is played, and puts its text in the
    // message.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ":\n" << text;
      break;
    }
    // Counts the rounds that still gave a frame; the closing check wants more than a quarter, so
    // 100 rounds would need at least 26.
    if (!data.mFrames.empty()) ++withFrames;
    // Played from its first timeline and drawn, as a sprite would.
    krCAnimatingSprite sprite;
    sprite.animationDataSet(&data);
    krAffineMtx2d world;
    world.elementsSet(1.0f, 0.0f, 0.0f, 1.0f, 160.0f, 120.0f);
    sprite.matrixApply(world);
    for (int frame = 0; frame < 24; ++frame) {
      // Steps range from 0 to 1199 ms, so one may leave a key waiting or far exceed its wait. Of
      // the 24 updates, those numbered 0, 6, 12 and 18 are followed by a draw.
      sprite.update(static_cast<s32>(random() % 1200));
      if (frame % 6 == 0) {
        krIRenderer::instanceGet()->batchBegin();
        sprite.render();
        krIRenderer::instanceGet()->batchEnd();
      }
    }
    if (round % 64 == 0) OutputClear();  // the reports of faulty files pile up
  }
  // Most damage still leaves frames to read: the reader was really exercised.
  EXPECT_GT(withFrames, settings.rounds / 4);
}

}  // namespace

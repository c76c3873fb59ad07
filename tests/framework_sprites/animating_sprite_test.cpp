// Animating sprites and their component on the real runtime in-process: the
// play state as key frames pass (random gotos under a fixed seed, separate
// players of one timeline), the component's settings and reports, and the
// animation data manager's caches as the sprites see them.
#include <set>
#include <vector>

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/particles/krCParticleDataManager.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"
#include "sprite_fixture.h"

using spritetest::SpriteFramework;

namespace {

// Steps sprites by hand through small XML sequences written with RomWrite, then reads back their
// key index, frame and play state. Sprites built from a resource name share the animation data
// that krCAnimationDataManager caches for that path, while each keeps its own place in the
// timeline. That sharing makes order matter: a rewritten file shows up in new sprites only after
// cacheClear(). Most checks on output want it empty, so a stray report fails a test too.
class AnimatingSprites : public SpriteFramework {
 protected:
  void SetUp() override {
    SpriteFramework::SetUp();
    Png("anims/a.png", MakeSolid(32, 8, {255, 0, 0, 255}));
  }
  static krCResourceName Name(const char* path) { return krCResourceName(krStr(path), 0); }
};

// Key 0 goes to a random one of 2 to 5; 2 to 5 wait 10 ms each and 6 jumps
// back to 0, so every pass lands once on the goto's pick.
constexpr const char* kRandomGoto = R"x(<sequence><img name="a"/>
  <framelist><f w="8" h="8"/><f x="8" w="8" h="8"/></framelist>
  <timeline name="main">
    <k lua="GotoFrame(RandRange(2,5))"/><k frame="2" time="10"/>
    <k time="10"/><k time="10"/><k time="10"/><k time="10"/><k jumpto="0"/>
  </timeline></sequence>)x";

// Collects where the goto lands, the constructor's landing first. Each 10 ms update leaves one
// waiting key, so after a landing on 3 the next takes three updates: 3 to 4, 4 to 5, then from 5
// through the jump at 6 and the goto at 0 to a new pick.
std::vector<s32> Landings(u32 seed, int passes) {
  // Seeded before the sprite is built, since the first pick is made during construction and has to
  // repeat with the others.
  krNCoreUtils::randomSeed(seed);
  krCAnimatingSprite sprite(krCResourceName(krStr("anims/goto.xml"), 0), false);
  std::vector<s32> landed{sprite.keyIndexGet()};
  while (int(landed.size()) < passes) {
    const s32 before = sprite.keyIndexGet();
    sprite.update(10);
    // Only a step out of key 5 goes through the goto. Testing the key from before the step also
    // catches a pick of 5 straight after 5, where the index does not change.
    if (before == 5) landed.push_back(sprite.keyIndexGet());
    // A sprite that stopped would never add another landing; leaving here gives a short list,
    // which the caller's size check reports, instead of an endless loop.
    if (!sprite.isPlaying()) break;
  }
  return landed;
}

TEST_F(AnimatingSprites, RandomGotosVisitOnlyTheirRangeEachOfItAndRepeatUnderOneSeed) {
  RomWrite("anims/goto.xml", kRandomGoto);
  const std::vector<s32> first = Landings(1234, 200);
  ASSERT_EQ(first.size(), 200u);
  const std::set<s32> seen(first.begin(), first.end());
  // Equality checks both ways: no key outside 2 to 5, and none of the four missed in 200 picks.
  EXPECT_EQ(seen, (std::set<s32>{2, 3, 4, 5}));
  EXPECT_EQ(Landings(1234, 200), first);
  EXPECT_EQ(Output(), "");
}

TEST_F(AnimatingSprites, TwoPlayersOfOneTimelineKeepTheirOwnPlaceAndAStepOf250MsPassesOneKeyFrame) {
  RomWrite("anims/walk.xml", R"x(<sequence><img name="a"/>
    <framelist><f w="8" h="8"/><f x="8" w="8" h="8"/><f x="16" w="8" h="8"/></framelist>
    <timeline name="main" frametime="100"><k frame="1"/><k frame="2"/><k frame="3"/></timeline></sequence>)x");
  // Each key waits the timeline's 100 ms. For a, 250 ms passes key 0 and carries 150; the update
  // of 0 spends 100 of that on key 1 and carries 50; 1000 more runs past key 2, the last. Frames
  // count from 1 in the file but from 0 in frameGet().
  krCAnimatingSprite a(Name("anims/walk.xml"), false), b(Name("anims/walk.xml"), false);
  EXPECT_EQ(a.animationDataGet(), b.animationDataGet());
  EXPECT_EQ(a.frameSpriteCountGet(), 3u);
  a.update(250);  // one key frame only, 150 ms carried
  EXPECT_EQ(a.keyIndexGet(), 1);
  EXPECT_EQ(a.frameGet(), 1);
  EXPECT_EQ(b.keyIndexGet(), 0);
  a.update(0);  // the carried time passes the next one
  EXPECT_EQ(a.frameGet(), 2);
  a.update(1000);  // counted in full: the end
  EXPECT_FALSE(a.isPlaying());
  EXPECT_EQ(a.frameGet(), 2);
  EXPECT_TRUE(b.isPlaying());
  b.stop();
  b.update(500);
  EXPECT_EQ(b.keyIndexGet(), 0);
  // The timeline had run out, so reset() has to bring back play as well as the first frame.
  a.reset();
  EXPECT_TRUE(a.isPlaying());
  EXPECT_EQ(a.frameGet(), 0);
  EXPECT_FALSE(a.isLooping());
  EXPECT_EQ(Output(), "");
}

TEST_F(AnimatingSprites, EmptySpritesAndMissingFilesDrawAndDoNothing) {
  krCAnimatingSprite empty;
  empty.update(100);
  empty.render();
  EXPECT_FALSE(empty.isPlaying());
  EXPECT_FALSE(empty.isLooping());
  krCAnimatingSprite missing(Name("anims/none.xml"), false);
  EXPECT_EQ(missing.animationDataGet(), nullptr);
  EXPECT_FALSE(missing.isPlaying());
  EXPECT_EQ(Output(), "");
  RomWrite("anims/walk.xml", R"x(<sequence><img name="a"/><framelist><f w="8" h="8"/></framelist>
    <timeline name="main"><k frame="1" time="50"/></timeline></sequence>)x");
  empty.animationDataSet(krCAnimationDataManager::instanceGet()->animationDataGet(Name("anims/walk.xml"), false));
  EXPECT_TRUE(empty.isPlaying());
  EXPECT_EQ(empty.frameSpriteCountGet(), 1u);
}

TEST_F(AnimatingSprites, TheCacheReadsAFileOnceUntilClearedAndKeepsPersistentEntries) {
  const char* one = R"x(<sequence><img name="a"/><framelist><f w="8" h="8"/></framelist>
    <timeline name="main"><k frame="1" time="50"/></timeline></sequence>)x";
  const char* two = R"x(<sequence><img name="a"/><framelist><f w="8" h="8"/><f w="8" h="8"/></framelist>
    <timeline name="main"><k frame="1" time="50"/></timeline></sequence>)x";
  RomWrite("anims/c.xml", one);
  krCAnimationDataManager& manager = *krCAnimationDataManager::instanceGet();
  krCAnimationDataInstance* persistent = manager.persistentAnimationDataGet(Name("anims/c.xml"), false);
  {
    // The scope ends both sprites before cacheClear(), so neither is left holding data from the
    // cleared cache.
    krCAnimatingSprite a(Name("anims/c.xml"), false);
    RomWrite("anims/c.xml", two);  // a second read would see two frames
    krCAnimatingSprite b(Name("anims/c.xml"), false);
    EXPECT_EQ(a.animationDataGet(), b.animationDataGet());
    EXPECT_EQ(b.frameSpriteCountGet(), 1u);
    EXPECT_NE(a.animationDataGet(), persistent);  // the caches never look into each other
  }
  manager.cacheClear();
  krCAnimatingSprite c(Name("anims/c.xml"), false);
  EXPECT_EQ(c.frameSpriteCountGet(), 2u);
  EXPECT_EQ(manager.persistentAnimationDataGet(Name("anims/c.xml"), false), persistent);
  // Still one frame, although c has just read two from the same path: the persistent entry was
  // neither dropped nor read again.
  EXPECT_EQ(persistent->mFrames.size(), 1u);
}

TEST_F(AnimatingSprites, TheComponentReadsItsSettingsAndReportsWithoutASprite) {
  RomWrite("anims/walk.xml", R"x(<sequence><img name="a"/><framelist><f w="8" h="8"/></framelist>
    <timeline name="main" frametime="50"><k frame="1"/><k frame="1"/></timeline></sequence>)x");
  krCEntity entity(krStr("e"));
  auto* component = static_cast<krCAnimatingSpriteComponent*>(entity.componentAdd(krNIds::krCAnimatingSpriteComponent));
  krCVariableTable none;
  // An empty table names no xml file, so no sprite is made and the five calls below each report
  // instead of acting. The same component can still be initialised later with real settings.
  component->initialiseFromVariableTable(none);
  EXPECT_EQ(component->animatingSpriteGet(), nullptr);
  component->update(16);
  component->render();
  component->matrixApply();
  component->stop();
  component->reset();
  for (const char* method : {"update", "render", "matrixApply", "stop", "reset"})
    EXPECT_EQ(OutputCount(std::string("ERROR(krCAnimatingSpriteComponent::") + method + ") Not initialised."), 1)
        << method << "\n" << Output();
  OutputClear();
  krCVariableTable settings;
  settings.strSet("xml", "anims/walk.xml");
  component->initialiseFromVariableTable(settings);
  ASSERT_NE(component->animatingSpriteGet(), nullptr);
  EXPECT_TRUE(component->isPlaying());
  // Two keys of 50 ms each: 60 ms passes the first and carries 10, then 60 more makes 70, which
  // passes the second and ends the timeline.
  component->update(60);
  EXPECT_TRUE(component->isPlaying());
  component->update(60);
  EXPECT_FALSE(component->isPlaying());
  component->reset();
  EXPECT_TRUE(component->isPlaying());
  EXPECT_EQ(Output(), "");
}

// The animations in play live in the managers: a second renderer must leave
// them as they are.
TEST_F(AnimatingSprites, ASecondRendererKeepsTheDataManagersOfTheFirst) {
  RomWrite("anims/walk.xml", R"x(<sequence><img name="a"/><framelist><f w="8" h="8"/></framelist>
    <timeline name="main"><k frame="1" time="50"/></timeline></sequence>)x");
  krCAnimatingSprite playing(Name("anims/walk.xml"), false);
  krCAnimationDataManager* animations = krCAnimationDataManager::instanceGet();
  krCParticleDataManager* particles = krCParticleDataManager::instanceGet();
  // Checked first, because two null pointers would pass the equality check further down.
  ASSERT_NE(particles, nullptr);
  krIRenderer::create(16, 16);
  EXPECT_EQ(OutputCount("Already created krIRenderer."), 1);
  // The shorter text also matches the renderer's own message, so a count of 1 means that nothing
  // else reported being created twice.
  EXPECT_EQ(OutputCount("Already created"), 1) << Output();
  EXPECT_EQ(krCAnimationDataManager::instanceGet(), animations);
  EXPECT_EQ(krCParticleDataManager::instanceGet(), particles);
  EXPECT_EQ(animations->animationDataGet(Name("anims/walk.xml"), false), playing.animationDataGet());
}

}  // namespace

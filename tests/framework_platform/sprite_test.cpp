// The sprite component's point test and the presentation components the core
// factory makes.
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "app_fixture.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

using apptest::AppFramework;

namespace {

// Builds only the static node vectors and the component factory on top of the application fixture.
// There is no display and no frame loop, so a test that needs its nodes updated calls update
// itself. Teardown undoes the setup in reverse order.
class Sprite : public AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    krINode::staticVectorsCreate();
    krCComponentFactory::create();
  }
  void TearDown() override {
    krCComponentFactory::destroy();
    krINode::staticVectorsDestroy();
    AppFramework::TearDown();
  }
};

TEST_F(Sprite, TheCoreFactoryMakesBothSpriteComponents) {
  krCEntity entity(krStr("e"));
  // The cast checks the concrete type, so an id mapped to the wrong component fails here as well
  // as one that makes nothing.
  EXPECT_NE(dynamic_cast<krCSpriteComponent*>(entity.componentAdd(krNIds::krCSpriteComponent)), nullptr);
  auto* animating =
      dynamic_cast<krCAnimatingSpriteComponent*>(entity.componentAdd(krNIds::krCAnimatingSpriteComponent));
  ASSERT_NE(animating, nullptr);
  // No animation has been named at this point, so creating the sprite must leave the data null.
  animating->animatingSpriteCreate();
  EXPECT_EQ(animating->animationDataGet(), nullptr);
}

TEST_F(Sprite, PointsHitTheRectangleCentredOnTheEntity) {
  krINode root(krStr("root"));
  auto* entity = new krCEntity(krStr("e"));
  root.childAdd(entity);
  root.posXYSet(160, 120);
  entity->posXYSet(10, 0);
  auto* sprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent));
  sprite->widthSet(64);
  sprite->heightSet(32);
  root.update(0);
  // The centre is (160 + 10, 120 + 0) = (170, 120) and the half sizes are 32 and 16. Hits
  // therefore run from 138 to 201 across and from 104 to 135 down: the left and top edges count,
  // while 202 and 136 are already outside.
  const struct {
    s32 x, y;
    bool hit;
  } cases[] = {{170, 120, true},  {138, 104, true},  {137, 104, false}, {201, 135, true},
               {202, 120, false}, {170, 136, false}, {170, 103, false}};
  for (const auto& c : cases) EXPECT_EQ(sprite->pointHitTest(krPoint(c.x, c.y), false), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(Output(), "");
  // Asked for a hit map it has not got: reported, and the rectangle answers.
  EXPECT_TRUE(sprite->pointHitTest(krPoint(170, 120), true));
  EXPECT_EQ(OutputCount("Attempting a hitmap test on a SpriteComponent that does not have a hitmap."), 1);
  // Hidden, itself or through an ancestor: nothing hits.
  root.visibleSet(false);
  // No update runs after the visibility change, so the test must see the ancestor's flag at once.
  EXPECT_FALSE(sprite->pointHitTest(krPoint(170, 120), false));
  // Shown again first, so that only the zero scale can cause the next miss.
  root.visibleSet(true);
  entity->scaleSet(0.0f);
  root.update(0);
  EXPECT_FALSE(sprite->pointHitTest(krPoint(170, 120), false));  // cannot be inverted
}

TEST_F(Sprite, AnimationFilesThatAreNoAnimationAreReportedAndCachedEmpty) {
  krCAnimationDataManager::create();
  // Well formed but without a sequence, whereas the next file leaves its frame element unclosed
  // and fails in the parser. Each gives its own message and an empty, non-null instance.
  RomWrite("anim/good.xml", "<animation><frame/></animation>");
  RomWrite("anim/bad.xml", "<animation><frame></animation>");
  krCAnimationDataManager& manager = *krCAnimationDataManager::instanceGet();
  krCAnimationDataInstance* good = manager.persistentAnimationDataGet(krCResourceName("anim/good.xml", 0), false);
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(good->mFrames.empty() && good->mTimelines.empty());
  EXPECT_EQ(OutputCount("No 'sequence' element in animation file anim/good.xml"), 1) << Output();
  krCAnimationDataInstance* bad = manager.persistentAnimationDataGet(krCResourceName("anim/bad.xml", 0), false);
  ASSERT_NE(bad, nullptr);
  EXPECT_TRUE(bad->mFrames.empty() && bad->mTimelines.empty());
  EXPECT_EQ(OutputCount("Failed to parse animation file anim/bad.xml"), 1) << Output();
  // The same pointer shows that a failed file keeps its cached instance.
  EXPECT_EQ(manager.persistentAnimationDataGet(krCResourceName("anim/bad.xml", 0), false), bad);
  krCAnimationDataManager::destroy();
}

}  // namespace

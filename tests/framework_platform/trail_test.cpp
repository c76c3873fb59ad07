// Arc trails on entities of a scene graph: the middle point's side, the
// positions the entity passes at 20 ms steps, completion and destruction, a
// rest at the end, and a trail whose ends coincide.
#include "app_fixture.h"
#include "krappcore/trails/krCArcLineTrailComponent.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

using apptest::AppFramework;

namespace {

class Trail : public AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    krINode::staticVectorsCreate();
    krCComponentFactory::create();
    root = new krINode(krStr("root"));
  }
  void TearDown() override {
    delete root;
    krCComponentFactory::destroy();
    krINode::staticVectorsDestroy();
    AppFramework::TearDown();
  }
  krCArcLineTrailComponent* Trailing(krCEntity*& entity) {
    entity = new krCEntity(krStr("trail"));
    root->childAdd(entity);
    krINode::newNodesParent();
    return dynamic_cast<krCArcLineTrailComponent*>(entity->componentAdd(krNIds::krCArcLineTrailComponent));
  }
  // One frame of the game loop: the update pass, then the flagged nodes go.
  void Frame(s32 dt) {
    root->update(dt);
    krINode::flaggedNodesDestroy();
  }

  krINode* root = nullptr;
};

TEST_F(Trail, TheMiddlePointStandsAFifthOfTheDistanceOffTheLine) {
  const struct {
    krFloatPoint start, end, middle;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, -20}},  {{100, 0}, {0, 0}, {50, -20}}, {{0, 0}, {0, 100}, {20, 50}},
      {{0, 100}, {0, 0}, {-20, 50}}, {{7, 7}, {7, 7}, {7, 7}},
  };
  for (const auto& c : cases) {
    const krFloatPoint middle = krCArcLineTrailComponent::controlPointGet(c.start, c.end);
    EXPECT_NEAR(middle.x, c.middle.x, 1e-4) << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y;
    EXPECT_NEAR(middle.y, c.middle.y, 1e-4) << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y;
  }
}

TEST_F(Trail, TheEntityPassesTheArcsMiddleHalfwayAndCompletesOnTime) {
  const struct {
    krPoint start, end, halfway;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, -20}}, {{100, 0}, {0, 0}, {50, -20}}, {{0, 0}, {0, 100}, {20, 50}},
      {{0, 100}, {0, 0}, {-20, 50}},
  };
  for (const auto& c : cases) {
    krCEntity* entity = nullptr;
    krCArcLineTrailComponent* trail = Trailing(entity);
    ASSERT_NE(trail, nullptr);
    Frame(20);  // not started: nothing moves
    EXPECT_EQ(entity->posGet().x, 0);
    EXPECT_EQ(entity->posGet().y, 0);
    trail->trailStart(c.start, c.end, 1000, false);
    EXPECT_EQ(entity->posGet().x, c.start.x);
    EXPECT_EQ(entity->posGet().y, c.start.y);
    for (int step = 0; step < 25; ++step) Frame(20);
    EXPECT_NEAR(entity->posGet().x, c.halfway.x, 1) << c.end.x << "," << c.end.y;
    EXPECT_NEAR(entity->posGet().y, c.halfway.y, 1) << c.end.x << "," << c.end.y;
    for (int step = 25; step < 49; ++step) Frame(20);
    EXPECT_FALSE(trail->isComplete());
    const krPoint last = entity->posGet();
    Frame(20);
    EXPECT_TRUE(trail->isComplete());
    // The completing update does not move: short of the end by one step at most.
    EXPECT_EQ(entity->posGet().x, last.x);
    EXPECT_EQ(entity->posGet().y, last.y);
    EXPECT_LE(std::abs(last.x - c.end.x) + std::abs(last.y - c.end.y), 5);
    root->childRemove(entity);
    delete entity;
  }
}

TEST_F(Trail, WithDestroyWhenDoneTheEntityLeavesInTheCompletingUpdate) {
  krCEntity* entity = nullptr;
  krCArcLineTrailComponent* trail = Trailing(entity);
  trail->trailStart(krPoint(10, 10), krPoint(60, 10), 100, true);
  for (int step = 0; step < 4; ++step) Frame(20);
  ASSERT_EQ(root->childrenGet().size(), 1u);
  Frame(20);
  EXPECT_TRUE(root->childrenGet().empty());
  // One long step completes at once without moving from the start.
  trail = Trailing(entity);
  trail->trailStart(krPoint(10, 10), krPoint(60, 10), 100, true);
  root->update(250);
  EXPECT_TRUE(trail->isComplete());
  EXPECT_EQ(entity->posGet().x, 10);
  EXPECT_EQ(entity->posGet().y, 10);
  krINode::flaggedNodesDestroy();
  EXPECT_TRUE(root->childrenGet().empty());
}

// A rest keeps the entity where its trail ended for that long; with
// destroyWhenDone it then leaves in the update that ends the rest.
TEST_F(Trail, WithARestTheEntityStaysAtTheEndThatLongBeforeItLeaves) {
  for (const bool destroyWhenDone : {true, false}) {
    krCEntity* entity = nullptr;
    krCArcLineTrailComponent* trail = Trailing(entity);
    trail->trailStart(krPoint(10, 10), krPoint(60, 10), 100, destroyWhenDone, 300);
    for (int step = 0; step < 5; ++step) Frame(20);
    ASSERT_TRUE(trail->isComplete());
    const krPoint end = entity->posGet();
    for (int step = 0; step < 14; ++step) Frame(20);
    ASSERT_EQ(root->childrenGet().size(), 1u) << destroyWhenDone;
    EXPECT_EQ(entity->posGet().x, end.x);
    EXPECT_EQ(entity->posGet().y, end.y);
    Frame(20);
    EXPECT_EQ(root->childrenGet().empty(), destroyWhenDone);
    for (int step = 0; step < 20; ++step) Frame(20);
    EXPECT_EQ(root->childrenGet().empty(), destroyWhenDone);
    if (!destroyWhenDone) {
      root->childRemove(entity);
      delete entity;
    }
  }
}

TEST_F(Trail, ATrailWhoseEndsCoincideStaysAtTheStartAndCompletesOnTime) {
  krCEntity* entity = nullptr;
  krCArcLineTrailComponent* trail = Trailing(entity);
  trail->trailStart(krPoint(-30, 45), krPoint(-30, 45), 200, false);
  for (int step = 0; step < 9; ++step) {
    Frame(20);
    EXPECT_EQ(entity->posGet().x, -30);
    EXPECT_EQ(entity->posGet().y, 45);
  }
  EXPECT_FALSE(trail->isComplete());
  Frame(20);
  EXPECT_TRUE(trail->isComplete());
  EXPECT_EQ(Output(), "");
}

}  // namespace

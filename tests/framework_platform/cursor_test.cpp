// The software cursor on the 320x240 window: it joins the display root last,
// follows the pointer in its parent's space, hides outside the window, takes
// the system pointer's place while the switch is on, and survives a scene
// graph that is gone.
#include "krappcore/animation/krCAnimationDataInstance.h"
#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "scene_fixture.h"

using apptest::MessageRecorder;
using apptest::SceneFramework;

namespace {

class Cursor : public SceneFramework {
 protected:
  static krCSoftwareCursor* Made() { return krCSoftwareCursor::instanceGet(); }
};

TEST_F(Cursor, FollowsThePointerHidesOutsideAndReplacesTheSystemPointer) {
  RomWrite("cursors/software/default.xml", "<animation><frame image=\"a.png\"/></animation>");
  krCSoftwareCursor::create();
  ASSERT_NE(Made(), nullptr);
  const auto& children = krIDisplay::instanceGet()->childrenGet();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children.back(), Made());
  EXPECT_EQ(Made()->nameGet(), "CustomCursor");
  // The switch starts off: the system pointer stays.
  EXPECT_EQ(platformhost::CursorCounter(), 0);

  krCSoftwareCursor::customCursorsEnabledSet(true);
  EXPECT_LT(platformhost::CursorCounter(), 0);
  EXPECT_EQ(vktPointerGetInt(1), 0);  // the runtime's own answer: the system pointer is hidden
  MessageRecorder moves(krIInputManager::instanceGet(), {"pointerMove"});
  bool hiddenOutside = true, shownInside = false;
  platformhost::RunApp([&] {
    platformhost::PointerMove(200, 150);
    Frame();
    platformhost::PointerLeave();
    Frame();
    hiddenOutside = !Made()->isVisible();
    platformhost::PointerMove(100, 60);
    Frame();
    shownInside = Made()->isVisible();
  });
  EXPECT_TRUE(hiddenOutside);
  EXPECT_TRUE(shownInside);
  EXPECT_EQ(Made()->posGet().x, -60);
  EXPECT_EQ(Made()->posGet().y, -60);
  EXPECT_EQ(moves.seen.size(), 2u);  // the rank-0 listener hears every move

  krCSoftwareCursor::customCursorsEnabledSet(false);
  EXPECT_EQ(platformhost::CursorCounter(), 0);
  EXPECT_EQ(vktPointerGetInt(1), 1);
  krCSoftwareCursor::customCursorsEnabledSet(false);  // the same value: nothing
  EXPECT_EQ(platformhost::CursorCounter(), 0);
  EXPECT_EQ(Made()->animationComponentGet()->animationDataGet(), nullptr);
}

TEST_F(Cursor, AMoveToTheCanvasPointPlacesItInItsParentsSpace) {
  krCSoftwareCursor::create();
  platformhost::RunApp([&] {
    platformhost::PointerMove(200, 150);
    Frame();
  });
  EXPECT_EQ(Made()->posGet().x, 40);
  EXPECT_EQ(Made()->posGet().y, 30);
}

// A click made somewhere else with no frame between the move and the press
// (a quick hand, a touch pad's tap) reaches the game as the press alone: the
// cursor stands where the click was, not where the pointer last moved.
TEST_F(Cursor, AClickWithNoMoveToldBeforeItPlacesItWhereTheClickWas) {
  krCSoftwareCursor::create();
  platformhost::RunApp([&] {
    platformhost::PointerMove(200, 150);
    Frame();
    platformhost::PointerMove(100, 60);
    platformhost::PointerButton(0, true, 100, 60);
    Frame();
  });
  EXPECT_EQ(Made()->posGet().x, -60);
  EXPECT_EQ(Made()->posGet().y, -60);
  platformhost::RunApp([&] {
    platformhost::PointerButton(0, false, 250, 200);
    Frame();
  });
  EXPECT_EQ(Made()->posGet().x, 90);
  EXPECT_EQ(Made()->posGet().y, 80);
}

TEST_F(Cursor, ABrokenAnimationFileIsReportedAndTheCursorDrawsNothing) {
  RomWrite("cursors/software/default.xml", "<animation><frame></animation>");
  krCSoftwareCursor::create();
  EXPECT_EQ(OutputCount("Failed to parse animation file cursors/software/default.xml"), 1) << Output();
  krCSoftwareCursor::customCursorsEnabledSet(true);
  ASSERT_NE(Made()->animationComponentGet(), nullptr);
  // The persistent cache keeps the broken file as an empty animation.
  krCAnimationDataInstance* shown = Made()->animationComponentGet()->animationDataGet();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->mFrames.empty() && shown->mTimelines.empty());
  platformhost::RunApp([&] {
    platformhost::PointerMove(10, 10);
    Frame();
  });
}

TEST_F(Cursor, ASecondCreateRetiresTheFirstAndAGoneSceneGraphIsNotTouched) {
  krCSoftwareCursor::create();
  krCSoftwareCursor* first = Made();
  krCSoftwareCursor::create();
  EXPECT_EQ(OutputCount("Already created krCSoftwareCursor."), 1) << Output();
  EXPECT_NE(Made(), first);
  krINode::flaggedNodesDestroy();
  const auto& children = krIDisplay::instanceGet()->childrenGet();
  EXPECT_EQ(std::count(children.begin(), children.end(), static_cast<krINode*>(Made())), 1);
  EXPECT_EQ(children.size(), 2u);

  // The scene graph goes with the display; the switch then reaches nothing.
  krIDisplay::destroy();
  EXPECT_EQ(Made(), nullptr);
  krCSoftwareCursor::customCursorsEnabledSet(true);
  krCSoftwareCursor::customCursorsEnabledSet(false);
}

}  // namespace

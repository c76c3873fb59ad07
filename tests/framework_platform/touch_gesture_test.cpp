// The gesture base with touch pointers, which the desktop runtime never
// reports: an input manager of the test's own stands for a multi-touch (or a
// single-touch) screen, and pointer messages are handed to the component as
// the input manager would send them.
#include "krappcore/krIGestureHandlingComponent.h"
#include "scene_fixture.h"

using apptest::SceneFramework;

namespace {

// Feeds no events by itself. It only tells the gesture code what kind of screen there is: more
// than one point counts as multi-touch, and the pinch tests depend on that.
struct TouchInput : krIInputManager {
  explicit TouchInput(s32 points) : mPoints(points) {}
  // The base class's install has to be named in full, because this function of the same name hides
  // it.
  static void install(s32 points) { krIInputManager::install(new TouchInput(points)); }
  s32 pointerTypeGet() override { return mPoints > 1 ? kPointerMultiTouch : kPointerSingleTouch; }
  bool alphaKeysAvailableGet() override { return false; }
  krStr textRead(const krStr&, const krStr& text, s32) override { return text; }
  // The number of points becomes the manager's limit here, and maxInputPointsGet later answers 10
  // for a manager made with 10.
  void callbacksRegister() override { mMaxInputPoints = mPoints; }
  void callbacksUnregister() override {}
  s32 mPoints;
};

const krCUniqueId kView{krStr("TestPinchView")};
const krCUniqueId kTap{krStr("TestTouchTap")};

// Writes each gesture callback down as a line of text, in the order of the calls. Tests compare
// the whole list, so an extra, missing or misplaced callback fails them even when the final state
// is right.
struct Probe : krIGestureHandlingComponent {
  Probe(krCEntity* owner, bool tap, bool drag, bool pinch) : krIGestureHandlingComponent(owner, tap, drag, pinch) {}
  bool inputEnabledGet() override { return true; }
  void onTap() override { events.push_back("tap"); }
  void onDragStart(const PointerRecord& r) override { events.push_back("drag start " + P(r.pos)); }
  void onDragMove(const krPoint& p) override { events.push_back("drag move " + P(p)); }
  void onDragEnd(const krPoint& p) override { events.push_back("drag end " + P(p)); }
  void onPinchStart(const PointerRecord& a, const PointerRecord& b) override {
    events.push_back("pinch start " + P(a.pos) + " " + P(b.pos));
  }
  void onPinchMove(const krPoint& p, const krPoint& d, u32 i) override {
    events.push_back("pinch move " + std::to_string(i) + " " + P(p) + " by " + P(d));
  }
  // The second point is left out of the line, so tests built on this list say nothing about its
  // value.
  void onPinchEnd(const krPoint& p, const krPoint&, u32 i) override {
    events.push_back("pinch end " + std::to_string(i) + " " + P(p));
  }
  static std::string P(const krPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  std::vector<std::string> events;
};
struct View : Probe {
  explicit View(krCEntity* owner) : Probe(owner, true, true, true) {}
};
struct Tap : Probe {
  explicit Tap(krCEntity* owner) : Probe(owner, true, false, false) {}
};

struct TouchFactory : krCComponentFactory {
  static void create() { install(new TouchFactory()); }
  void componentCreatorsRegister() override {
    // The base class's creators are registered first and the two test types added to them, so the
    // usual components can still be made in these tests.
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kView, creatorOf<View>);
    creatorRegister(kTap, creatorOf<Tap>);
  }
};

using Events = std::vector<std::string>;

class TouchGesture : public SceneFramework {
 protected:
  void factoryCreate() override { TouchFactory::create(); }
  Probe* Make(s32 points, const krCUniqueId& type) {
    // The input manager is installed before the entity is made, so the component meets the right
    // number of points from the start. The update that follows brings the display up to date
    // before any touch is sent; the entity at 0, 0 is then hit at the screen centre, 160, 120.
    TouchInput::install(points);
    krCEntity* entity = Entity("Touch", 0, 0, 64, 32, &type);
    krIDisplay::instanceGet()->update(0);
    return static_cast<Probe*>(entity->componentGet(type));
  }
  // Hands the message straight to the component, past the input manager and its listeners. The
  // result is the component's own answer, whether it took the message. The data lives on the stack
  // and is valid only during the call.
  static bool Send(Probe* probe, const krCUniqueId& type, u32 index, s32 x, s32 y, bool down) {
    krPointerMessageData data{krPoint(x, y), index, down, nullptr};
    return probe->messageProcess(type, &data);
  }
};

TEST_F(TouchGesture, ASecondTouchPinchesAndLettingGoLeavesTheFirstToDrag) {
  Probe* view = Make(10, kView);
  EXPECT_TRUE(Send(view, krNIds::pointerDown, 0, 160, 120, true));
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kPressed);
  EXPECT_TRUE(Send(view, krNIds::pointerDown, 1, 180, 125, true));
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kPinching);
  EXPECT_TRUE(Send(view, krNIds::pointerMove, 1, 190, 130, true));
  EXPECT_TRUE(Send(view, krNIds::pointerUp, 1, 190, 130, false));
  // Lifting the second finger returns to pressed, not to dragging. The drag begins only when the
  // first finger moves, here by 20 to the left.
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kPressed);
  EXPECT_TRUE(Send(view, krNIds::pointerMove, 0, 140, 120, true));
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kDragging);
  EXPECT_TRUE(Send(view, krNIds::pointerUp, 0, 140, 120, false));
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kIdle);
  // The second touch went from 180,125 to 190,130, hence "by 10,5". Each release first sends a
  // move at its own position and then the end, which explains the pinch move by 0,0 and the second
  // drag move at 140,120.
  EXPECT_EQ(view->events, (Events{"pinch start 160,120 180,125", "pinch move 1 190,130 by 10,5",
                                  "pinch move 1 190,130 by 0,0", "pinch end 1 190,130", "drag start 140,120",
                                  "drag move 140,120", "drag move 140,120", "drag end 140,120"}));
  // Once every finger is up, no component may still be the priority listener.
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
}

TEST_F(TouchGesture, ASecondTouchDuringADragEndsItAndStartsAPinch) {
  Probe* view = Make(10, kView);
  Send(view, krNIds::pointerDown, 0, 160, 120, true);
  Send(view, krNIds::pointerMove, 0, 130, 120, true);
  Send(view, krNIds::pointerDown, 1, 170, 110, true);
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kPinching);
  // The drag closes at the position of the new touch, 170,110. The pinch starts from where the
  // first finger is by then, 130,120, and not from 160,120 where it was pressed.
  EXPECT_EQ(view->events, (Events{"drag start 130,120", "drag move 130,120", "drag move 170,110",
                                  "drag end 170,110", "pinch start 130,120 170,110"}));
}

TEST_F(TouchGesture, ATapOnlyComponentNeitherTakesNorCountsASecondTouchElsewhere) {
  Probe* button = Make(10, kTap);
  // Index 1 is refused even though it lands on the button: a component that only takes taps
  // answers to the first touch. The later one at 10,10 misses the button and must not raise the
  // count either, or the release of touch 0 would not make a tap.
  EXPECT_FALSE(Send(button, krNIds::pointerDown, 1, 160, 120, true));
  EXPECT_EQ(button->pointersDownGet(), 0);
  EXPECT_TRUE(Send(button, krNIds::pointerDown, 0, 160, 120, true));
  EXPECT_FALSE(Send(button, krNIds::pointerDown, 1, 10, 10, true));
  EXPECT_EQ(button->pointersDownGet(), 1);
  EXPECT_TRUE(Send(button, krNIds::pointerUp, 0, 160, 120, false));
  EXPECT_EQ(button->events, Events{"tap"});
}

TEST_F(TouchGesture, WithOneInputPointThereIsNoPinch) {
  Probe* view = Make(1, kView);
  EXPECT_TRUE(Send(view, krNIds::pointerDown, 0, 160, 120, true));
  EXPECT_FALSE(Send(view, krNIds::pointerMove, 1, 170, 120, true));
  EXPECT_TRUE(Send(view, krNIds::pointerDown, 1, 170, 120, true));  // counted, as the first touch's state allows
  EXPECT_EQ(view->gestureStateGet(), krIGestureHandlingComponent::kPressed);
  // A press alone calls nothing; callbacks begin with a tap, a drag or a pinch. The empty list
  // therefore shows that the second touch started none of them.
  EXPECT_TRUE(view->events.empty());
}

}  // namespace

namespace {

// A touch screen's input points as its callbacks would fill them.
struct FedTouchInput : TouchInput {
  FedTouchInput() : TouchInput(10) {}
  // Returns the manager with its own type, so a test can feed it touches after installing it.
  // Install it before making a PointerLog, which registers with whichever manager is current.
  static FedTouchInput* install() {
    auto* made = new FedTouchInput();
    krIInputManager::install(made);
    return made;
  }
  // False when the index has no input point (the event is dropped).
  bool touch(s32 index, s32 x, s32 y, bool down) {
    krCInputPoint* point = inputPointGet(index);
    if (!point) return false;
    point->pressUpdate(krPoint(x, y), down);
    return true;
  }
  // Only the position changes here, not whether the finger is down, so the input point itself has
  // to decide whether a move is worth telling.
  bool move(s32 index, s32 x, s32 y) {
    krCInputPoint* point = inputPointGet(index);
    if (!point) return false;
    point->posUpdate(krPoint(x, y));
    return true;
  }
};

// Registers in the constructor and deregisters in the destructor, both through the installed
// manager, so that manager must stay in place for the log's lifetime. The two register functions
// are empty for that reason.
struct PointerLog : krIMessageListener {
  PointerLog() {
    for (const krCUniqueId* id : {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp})
      krIInputManager::instanceGet()->listenerRegister(*id, this);
  }
  ~PointerLog() override {
    for (const krCUniqueId* id : {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp})
      krIInputManager::instanceGet()->listenerDeregister(*id, this);
  }
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    const auto* data = static_cast<krPointerMessageData*>(payload);
    lines.push_back(std::string(type == krNIds::pointerDown ? "down " : type == krNIds::pointerUp ? "up " : "move ") +
                    std::to_string(data->index) + " " + Probe::P(data->pos));
    // Answers false so that the log only listens and doesn't claim the message.
    return false;
  }
  std::vector<std::string> lines;
};

using TouchInputPoints = SceneFramework;

TEST_F(TouchInputPoints, TouchesMoveOnlyWhileDownAndIdTenHasNoPoint) {
  FedTouchInput* input = FedTouchInput::install();
  EXPECT_EQ(input->maxInputPointsGet(), 10);
  PointerLog log;
  EXPECT_TRUE(input->move(3, 5, 5));  // hovering: touch screens have none
  input->update();
  EXPECT_TRUE(input->touch(3, 6, 6, true));
  input->update();
  EXPECT_TRUE(input->move(3, 9, 9));
  input->update();
  EXPECT_TRUE(input->touch(3, 9, 9, false));
  // Ten points have the indices 0 to 9, so 10 and -1 have no input point and both calls report the
  // event as dropped. The hovering move above returns true, since point 3 exists, yet adds no line
  // to the log.
  EXPECT_FALSE(input->touch(10, 1, 1, true));
  EXPECT_FALSE(input->move(-1, 1, 1));
  input->update();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down 3 6,6", "move 3 9,9", "up 3 9,9"}));
}

// A press and its release that both came between two updates (a quick tap
// while a frame took long) are told as a press and then a release, a frame
// apart, at their own positions; two such taps are two taps; the move after
// them is told once they are.
TEST_F(TouchInputPoints, APressAndReleaseBetweenTwoUpdatesAreToldInTurnNotLost) {
  FedTouchInput* input = FedTouchInput::install();
  PointerLog log;
  EXPECT_TRUE(input->touch(0, 10, 10, true));
  EXPECT_TRUE(input->touch(0, 12, 10, false));
  // One update tells one change of a point. The release at 12,10 waits for the next update and
  // keeps its own position instead of overwriting the press at 10,10.
  input->update();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down 0 10,10"}));
  input->update();
  input->update();  // nothing more to tell
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down 0 10,10", "up 0 12,10"}));

  log.lines.clear();
  EXPECT_TRUE(input->touch(1, 30, 30, true));
  EXPECT_TRUE(input->touch(1, 30, 30, false));
  EXPECT_TRUE(input->touch(1, 40, 40, true));
  EXPECT_TRUE(input->touch(1, 40, 40, false));
  // Four changes are waiting and each update tells one, so the fifth has nothing left. It would
  // show up a change told twice.
  for (int i = 0; i < 5; ++i) input->update();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down 1 30,30", "up 1 30,30", "down 1 40,40", "up 1 40,40"}));

  log.lines.clear();
  EXPECT_TRUE(input->touch(2, 50, 50, true));
  // The finger moves before its press has been told. The press still goes out at 50,50, and the
  // move to 60,60 follows an update later.
  EXPECT_TRUE(input->move(2, 60, 60));
  input->update();
  input->update();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down 2 50,50", "move 2 60,60"}));
}

}  // namespace

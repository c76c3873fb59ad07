// The gesture base on a 64x32 sprite at the centre of a 320x240 window:
// taps, the pressed look, drags past 16 pixels, hovering with the priority
// listener, a stolen press that its release ends, and a modal window that
// takes the pointer from the control it opens over.
#include "krappcore/krIGestureHandlingComponent.h"
#include "krappcore/krIGuiComponent.h"
#include "scene_fixture.h"

using apptest::SceneFramework;

namespace {

const krCUniqueId kTapOnly{krStr("TestTapOnly")};
const krCUniqueId kTapDrag{krStr("TestTapDrag")};
const krCUniqueId kHover{krStr("TestHover")};
const krCUniqueId kWindow{krStr("TestWindow")};

struct Probe : krIGestureHandlingComponent {
  Probe(krCEntity* owner, bool tap, bool drag, bool look) : krIGestureHandlingComponent(owner, tap, drag, false), mLook(look) {}
  bool inputEnabledGet() override { return true; }
  bool pressedVisualUpdate() override {
    events.push_back(pressedGet() ? "look on" : "look off");
    return mLook;
  }
  void onTap() override { events.push_back("tap"); }
  void onDragStart(const PointerRecord& record) override {
    events.push_back("drag start " + std::to_string(record.pos.x) + "," + std::to_string(record.pos.y));
  }
  void onDragMove(const krPoint& point) override {
    events.push_back("drag move " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  void onDragEnd(const krPoint&) override { events.push_back("drag end"); }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }
  std::vector<std::string> events;
  bool mLook;
};
struct TapOnly : Probe {
  explicit TapOnly(krCEntity* owner) : Probe(owner, true, false, false) {}
};
struct TapDrag : Probe {
  explicit TapDrag(krCEntity* owner) : Probe(owner, true, true, false) {}
};
struct Hover : Probe {
  explicit Hover(krCEntity* owner) : Probe(owner, true, false, true) {}
};

struct Window : krIGuiComponent {
  explicit Window(krCEntity* owner) : krIGuiComponent(owner) {}
};

struct GestureFactory : krCComponentFactory {
  static void create() { install(new GestureFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kTapOnly, creatorOf<TapOnly>);
    creatorRegister(kTapDrag, creatorOf<TapDrag>);
    creatorRegister(kHover, creatorOf<Hover>);
    creatorRegister(kWindow, creatorOf<Window>);
  }
};

using Events = std::vector<std::string>;

class Gesture : public SceneFramework {
 protected:
  void factoryCreate() override { GestureFactory::create(); }
  Probe* Make(const char* name, const krCUniqueId& type, s32 x = 0, s32 y = 0) {
    return static_cast<Probe*>(Entity(name, x, y, 64, 32, &type)->componentGet(type));
  }
};

TEST_F(Gesture, AClickOnTheSpriteTapsOnceAndAReleaseOutsideDoesNot) {
  Probe* button = Make("Button", kTapOnly);
  Events click, away, back;
  platformhost::RunApp([&] {
    Frame();
    Click(160, 120);
    click = button->Take();
    // Pressed, moved off and back, released over it: the look follows, one tap.
    platformhost::PointerButton(0, true, 170, 125);
    Frame();
    platformhost::PointerMove(300, 200);
    Frame();
    platformhost::PointerMove(150, 110);
    Frame();
    platformhost::PointerButton(0, false, 150, 110);
    Frame();
    back = button->Take();
    // Released outside: no tap.
    platformhost::PointerButton(0, true, 160, 120);
    Frame();
    platformhost::PointerMove(10, 10);
    Frame();
    platformhost::PointerButton(0, false, 10, 10);
    Frame();
    away = button->Take();
  });
  EXPECT_EQ(click, (Events{"look on", "look off", "tap"}));
  EXPECT_EQ(back, (Events{"look on", "look off", "look on", "look off", "tap"}));
  EXPECT_EQ(away, (Events{"look on", "look off"}));
  EXPECT_EQ(button->gestureStateGet(), krIGestureHandlingComponent::kIdle);
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
}

TEST_F(Gesture, SixteenPixelsStayATapSeventeenStartADrag) {
  Probe* slider = Make("Slider", kTapDrag);
  Events tap, drag;
  platformhost::RunApp([&] {
    Frame();
    platformhost::PointerButton(0, true, 160, 120);
    Frame();
    platformhost::PointerMove(176, 104);  // 16 right and 16 up, still on the sprite
    Frame();
    platformhost::PointerButton(0, false, 176, 104);
    Frame();
    tap = slider->Take();
    platformhost::PointerButton(0, true, 160, 120);
    Frame();
    platformhost::PointerMove(177, 120);
    Frame();
    platformhost::PointerMove(180, 121);
    Frame();
    platformhost::PointerButton(0, false, 180, 121);
    Frame();
    drag = slider->Take();
  });
  EXPECT_EQ(tap, (Events{"look on", "look off", "tap"}));
  EXPECT_EQ(drag, (Events{"look on", "drag start 177,120", "drag move 177,120", "look off", "drag move 180,121",
                          "drag move 180,121", "drag end"}));
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
}

TEST_F(Gesture, AHoverWithAPressedLookHoldsThePriorityListenerUntilItLeaves) {
  Probe* button = Make("Hover", kHover);
  krIMessageListener* whileOver = nullptr;
  platformhost::RunApp([&] {
    Frame();
    platformhost::PointerMove(160, 120);
    Frame();
    whileOver = krIInputManager::instanceGet()->priorityListenerGet();
    platformhost::PointerMove(20, 20);
    Frame();
  });
  EXPECT_EQ(whileOver, button);
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
  EXPECT_EQ(button->events, (Events{"look on", "look off"}));
}

// A field that takes presses on its place before anything of rank 0 is
// offered them, as a text field does, and leaves their releases alone.
struct PressTakingField : krIMessageListener {
  PressTakingField() : krIMessageListener(3) {}
  void messagesRegister() override { krIInputManager::instanceGet()->listenerRegister(krNIds::pointerDown, this); }
  void messagesDeregister() override { krIInputManager::instanceGet()->listenerDeregister(krNIds::pointerDown, this); }
  bool messageProcess(const krCUniqueId&, void* payload) override {
    return static_cast<const krPointerMessageData*>(payload)->pos.x < 40;
  }
};

// A click the window hears with no move to its place before it (the press
// and the move land in one frame, which sends the press alone): the hovered
// button learns from the press, or from the release when a field took the
// press first, that the pointer has left it. It gives back the priority
// listener and its lit look, and a button pressed there takes the press
// with no second priority listener.
TEST_F(Gesture, AClickWithNoMoveBeforeItEndsTheHoverOfTheButtonItLeft) {
  const struct {
    const char* name;
    int x, y;  // where the click is made
    bool onOther;
  } cases[] = {{"on another button", 260, 120, true}, {"on nothing", 160, 40, false}, {"on a field", 20, 120, false}};
  Probe* hovered = Make("Hover", kHover);
  Probe* other = Make("Other", kTapOnly, 100, 0);
  PressTakingField field;
  field.messagesRegister();
  platformhost::RunApp([&] {
    Frame();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      platformhost::PointerMove(160, 120);
      Frame();
      EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), hovered);
      OutputClear();
      platformhost::PointerButton(0, true, c.x, c.y);
      Frame();
      platformhost::PointerButton(0, false, c.x, c.y);
      Frame();
      EXPECT_EQ(hovered->Take(), (Events{"look on", "look off"}));
      EXPECT_EQ(hovered->gestureStateGet(), krIGestureHandlingComponent::kIdle);
      EXPECT_EQ(other->Take(), c.onOther ? (Events{"look on", "look off", "tap"}) : Events{});
      EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
      EXPECT_EQ(OutputCount("Priority listener already set."), 0) << Output();
    }
  });
  field.messagesDeregister();
}

// A window that opens by itself (a timer's) over a control the pointer is
// busy with: a modal one takes the pointer from it at once. The control
// drops its look and its gesture without acting (a drag ends where it is)
// and gives back the priority listener, which would otherwise be offered
// the player's next click before the window; the release of a press held
// across the opening and a click made without moving are the window's
// alone. A window that is not modal takes nothing.
TEST_F(Gesture, AModalWindowOpenedOverAControlTakesThePointerFromIt) {
  const struct {
    const char* name;
    const krCUniqueId* type;
    bool modal;
    bool held;  // a button is down when the window opens
    int x;      // where the pointer is when the window opens
    Events atOpen, afterClick;
  } cases[] = {
      {"hovered", &kHover, true, false, 160, {"look on", "look off"}, {}},
      {"pressed", &kTapOnly, true, true, 160, {"look on", "look off"}, {}},
      {"dragged", &kTapDrag, true, true, 170,
       {"look on", "drag start 170,120", "drag move 170,120", "look off", "drag end"}, {}},
      {"hovered under a window that is not modal", &kHover, false, false, 160, {"look on"}, {"look off", "tap"}},
  };
  RomWrite("gui/t/modal.txt", "TestWindow { name = window }\n");
  RomWrite("gui/t/panel.txt", "TestWindow { name = window modal = false }\n");
  platformhost::RunApp([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Probe* control = Make("Control", *c.type);
      Frame();
      // Pressed a little left of where the pointer ends: a drag's 17th pixel.
      platformhost::PointerMove(c.held ? 153 : c.x, 120);
      Frame();
      if (c.held) {
        platformhost::PointerButton(0, true, 153, 120);
        Frame();
        platformhost::PointerMove(c.x, 120);
        Frame();
      }
      OutputClear();
      krCEntity* window = krIGuiComponent::guiCreateFromFile(
          krCResourceName(krStr(c.modal ? "gui/t/modal.txt" : "gui/t/panel.txt"), 0), appDisplay, true);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(control->Take(), c.atOpen);
      EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), c.modal ? nullptr : control);
      if (c.held) {
        platformhost::PointerButton(0, false, c.x, 120);
        Frame();
      }
      platformhost::PointerButton(0, true, c.x, 120);
      Frame();
      platformhost::PointerButton(0, false, c.x, 120);
      Frame();
      EXPECT_EQ(control->Take(), c.afterClick);
      EXPECT_EQ(OutputCount("Priority listener already set."), 0) << Output();
      window->destroy();
      control->entityGet()->destroy();
      platformhost::PointerMove(5, 5);
      Frame();
    }
  });
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
}

TEST_F(Gesture, AStolenPressEndsWithItsReleaseAndLeavesOtherButtonsAlone) {
  Probe* stealer = Make("Stealer", kTapOnly);
  Probe* other = Make("Other", kTapOnly, 100, 0);
  platformhost::RunApp([&] {
    Frame();
    // A press on nothing, handed over to the first button as another control would.
    platformhost::PointerButton(0, true, 20, 20);
    Frame();
    krPointerMessageData steal{krPoint(20, 20), 0, true, nullptr};
    EXPECT_TRUE(stealer->messageProcess(krNIds::pointerDownSteal, &steal));
    platformhost::PointerButton(0, false, 20, 20);
    Frame();
    EXPECT_EQ(stealer->gestureStateGet(), krIGestureHandlingComponent::kIdle);
    EXPECT_EQ(stealer->pointersDownGet(), 0);
    Click(160, 120);
    Click(260, 120);
  });
  EXPECT_EQ(stealer->events, (Events{"look on", "look off", "look on", "look off", "tap"}));
  EXPECT_EQ(other->events, (Events{"look on", "look off", "tap"}));
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
}

TEST_F(Gesture, PointerIndicesBeyondTheInputPointsAreIgnored) {
  Probe* button = Make("Button", kTapDrag);
  platformhost::RunApp([&] { Frame(); });
  for (u32 index : {2u, 5u, 1000u}) {
    krPointerMessageData data{krPoint(160, 120), index, true, nullptr};
    EXPECT_FALSE(button->messageProcess(krNIds::pointerDown, &data));
    EXPECT_FALSE(button->messageProcess(krNIds::pointerMove, &data));
    EXPECT_FALSE(button->messageProcess(krNIds::pointerUp, &data));
  }
  EXPECT_EQ(button->gestureStateGet(), krIGestureHandlingComponent::kIdle);
  EXPECT_EQ(button->pointersDownGet(), 0);
}

TEST_F(Gesture, WithoutASpriteNothingStarts) {
  auto* entity = new krCEntity(krStr("Bare"));
  auto* bare = static_cast<Probe*>(entity->componentAdd(kTapOnly));
  appDisplay->childAdd(entity);
  platformhost::RunApp([&] { Click(160, 120); });
  EXPECT_TRUE(bare->events.empty());
  EXPECT_GE(OutputCount("Expected a sprite component on entities with a GestureHandlingComponent."), 1);
}

}  // namespace

namespace {

TEST_F(Gesture, ComponentsOutlivingTheInputManagerLetGoQuietly) {
  Make("Button", kHover);
  platformhost::RunApp([&] {
    Frame();
    platformhost::PointerMove(160, 120);
    Frame();
  });
  ASSERT_NE(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
  OutputClear();
  // Shut-down order: the input manager goes before the scene graph.
  krIInputManager::destroy();
  krIDisplay::destroy();
  EXPECT_EQ(Output(), "");
  krIInputManager::create();
}

}  // namespace

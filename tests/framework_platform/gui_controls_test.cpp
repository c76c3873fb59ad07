// The interactive GUI elements on the in-process runtime: check boxes and
// their group, the slider, drag and drop, the text entry, the delay button
// and the commodity button, built from test layouts written into the data
// folder, driven by pointer and character events from the headless window.
// No frame is drawn; positions are read from the nodes and sprites.
#include <functional>

#include "krappcore/gui/krCButtonDelayComponent.h"
#include "krappcore/gui/krCCheckBoxComponent.h"
#include "krappcore/gui/krCCommodityButtonComponent.h"
#include "krappcore/gui/krCDragDropComponent.h"
#include "krappcore/gui/krCSliderComponent.h"
#include "krappcore/gui/krCTextEntryComponent.h"
#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krappcore/impl/velmorand/krCInputManager.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/render/krCBrush.h"
#include "gui_screen_fixture.h"
#include "tests/support/gui_test_support.h"

// Positions compared and printed as pairs.
inline bool operator==(const krPoint& a, const krPoint& b) { return a.x == b.x && a.y == b.y; }
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay outside the
// unnamed namespace below, beside krPoint. With it a failed comparison prints "(60, 20)" and not
// the raw bytes of the struct.
inline void PrintTo(const krPoint& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

using apptest::MessageRecorder;
using apptest::GuiScreenFramework;
using guitest::ClickWav;
using guitest::FileRead;
using guitest::SolidPng;

namespace {

// The same word opens the layout text that Load() writes. If the two differ, the root element has
// no creator registered under its name.
const krCUniqueId kTestGui{krStr("TestGui")};
// A root with no behaviour of its own, so that whatever a test observes comes from the elements
// placed inside it.
struct TestGui : krIGuiComponent {
  explicit TestGui(krCEntity* owner) : krIGuiComponent(owner) {}
};
// Adds the test's root type to the creators. The base call in componentCreatorsRegister() stays,
// because the layouts also name the framework's own elements, which this class does not register
// itself.
struct ControlsFactory : krCComponentFactory {
  static void create() { install(new ControlsFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kTestGui, creatorOf<TestGui>);
  }
};

// What the element messages carried when they were sent: the name and the
// value as they stood then (the records are the elements' own and change).
struct Heard {
  std::string message;
  std::string name;
  // 1 or 0 for a toggled check box, the slider's value for its two messages, and 0 for the
  // messages whose payload is not read.
  float value;
};

// Records element messages in the order they arrive. It registers for its lifetime, so a test
// makes it before Load() when it also wants to show that loading sends nothing. The fields of a
// payload are copied at once, since the sender may change the record afterwards.
class ElementListener : public krIMessageListener {
 public:
  // A virtual call made in a constructor runs this class's own version, which is the one wanted
  // here. The same holds for the destructor.
  ElementListener() { messagesRegister(); }
  ~ElementListener() override { messagesDeregister(); }
  void messagesRegister() override {
    for (const krCUniqueId* id : Ids()) krCGuiMessageDispatcher::instanceGet()->listenerRegister(*id, this);
  }
  void messagesDeregister() override {
    // Uses the finding accessor and tests its result, so the destructor does nothing if there is
    // no dispatcher at that time.
    if (krCGuiMessageDispatcher* d = krCGuiMessageDispatcher::instanceFind())
      for (const krCUniqueId* id : Ids()) d->listenerDeregister(*id, this);
  }
  // The type decides which record the payload is cast to, and the cast is unchecked. An id added
  // to Ids() therefore needs a branch here with the matching record type, or it is received and
  // not recorded.
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    if (type == krNIds::CheckBoxToggled) {
      auto* r = static_cast<krCCheckBoxComponent::ToggledRecord*>(payload);
      heard.push_back({"CheckBoxToggled", r->entityName, r->checked ? 1.0f : 0.0f});
    } else if (type == krNIds::SliderMoved || type == krNIds::SliderReleased) {
      auto* r = static_cast<krCSliderComponent::ValueRecord*>(payload);
      heard.push_back({type == krNIds::SliderMoved ? "SliderMoved" : "SliderReleased", r->entityName, r->value});
    } else if (type == krNIds::DragDropCompDragEnd) {
      heard.push_back({"DragDropCompDragEnd", "", 0.0f});
    } else if (type == krNIds::HintButtonPressed) {
      heard.push_back({"HintButtonPressed", "", 0.0f});
      // Runs inside the dispatch, after the message was recorded. A test can thus act in the
      // middle of the button's tap, as the delay button test does when it restarts the fill there.
      if (onHint) onHint();
    }
    // False leaves the message unclaimed, so listening here does not change what the dispatch
    // reports to the sender.
    return false;
  }
  size_t Count(const std::string& message) const {
    size_t n = 0;
    // The comparison yields a bool that is added as 0 or 1.
    for (const Heard& h : heard) n += h.message == message;
    return n;
  }

  std::vector<Heard> heard;
  std::function<void()> onHint;

 private:
  // One list serves both registering and deregistering, so the two cannot drift apart.
  static std::vector<const krCUniqueId*> Ids() {
    return {&krNIds::CheckBoxToggled, &krNIds::SliderMoved, &krNIds::SliderReleased, &krNIds::DragDropCompDragEnd,
            &krNIds::HintButtonPressed};
  }
};

// Writes the pictures, strings and sound the layouts refer to, installs the factory and offers the
// pointer helpers. The tests reckon in canvas units with the origin at window point (160, 120), so
// canvas (60, 0) is pressed at (220, 120).
class GuiControls : public GuiScreenFramework {
 protected:
  GuiControls() : GuiScreenFramework(false) {}
  std::string Config() override { return "DialogHeadless = 1\n"; }

  void DataWrite() override {
    struct Image {
      const char* name;
      u32 width, height;
    };
    // Many expected numbers rest on these sizes. The 10-pixel knob gives 5 pixels of slack around
    // a slider's track, the 200-wide field puts the caret at -100, and the 40 by 60 button picture
    // gives fills of 60 rows or 40 columns.
    for (const Image& image : std::initializer_list<Image>{{"gui/t/off.png", 20, 20},
                                                           {"gui/t/offover.png", 20, 20},
                                                           {"gui/t/on.png", 20, 20},
                                                           {"gui/t/onover.png", 20, 20},
                                                           {"gui/t/knob.png", 10, 10},
                                                           {"gui/t/knobdown.png", 10, 10},
                                                           {"gui/t/field.png", 200, 40},
                                                           {"gui/t/button.png", 40, 60},
                                                           {"gui/t/buttondown.png", 40, 60},
                                                           {"gui/t/buttonoff.png", 40, 60},
                                                           {"gui/t/disabled.png", 40, 60},
                                                           {"gui/t/fill.png", 40, 60},
                                                           {"gui/misc/caret.png", 8, 32}})
      RomWrite(image.name, SolidPng(image.width, image.height, Rgba{200, 100, 50, 255}));
    RomWrite("gui/misc/caret.xml", FileRead(std::string(DEMO_DATA_DIR) + "/gui/misc/caret.xml"));
    // The text entry's dialog prompt is looked up here; the test with the replaced input manager
    // expects to be handed exactly "Your name".
    RomWrite("strings.txt", "enterNamePrompt = \"Your name\",\r\n");
    RomWrite("audio/sfx/click.wav", ClickWav());
  }
  void factoryCreate() override { ControlsFactory::create(); }

  // A GUI of the given elements under AppDisplay.
  krCEntity* Load(const std::string& elements) {
    // Each call overwrites the same file, so a second Load() in one test reads the new elements.
    // The given text goes inside the root's braces and must bring complete elements with closed
    // braces of their own.
    RomWrite("gui/t/gui.txt", "TestGui {\n name = \"gui\"\n modal = \"false\"\n" + elements + "}\n");
    krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/gui.txt"), 0), appDisplay, false);
    // Done before the GUI is returned, because the tests look elements up by name straight away,
    // without running a frame first.
    krINode::newNodesParent();
    return gui;
  }
  template <typename T>
  static T* Component(krCEntity* entity, const krCUniqueId& type) {
    // A null entity gives a null component, so a failed lookup by name ends in the test's
    // ASSERT_NE and not in a crash here. The cast is unchecked: the id passed must be the one
    // registered for T.
    return entity ? static_cast<T*>(entity->componentGet(type)) : nullptr;
  }
  static krCSpriteComponent* Sprite(krCEntity* entity) {
    return Component<krCSpriteComponent>(entity, krNIds::krCSpriteComponent);
  }
  static std::shared_ptr<krCBrush> Brush(const char* name) {
    // The tests compare the returned pointer with the sprite's, so an equal result means the very
    // same brush object. That works because the manager hands out one shared brush for a name.
    return krCBrushManager::instanceGet()->brushGet(krCResourceName(krStr(name), 0), true);
  }
  // Window points: the canvas origin is the window's centre.
  static void Press(int x, int y) {
    // The pointer moves and a frame runs before the button goes down, so an element sees the hover
    // first and the press second, each in its own frame. The tests call this, Release() and Drag()
    // from inside a RunApp() body.
    platformhost::PointerMove(x, y);
    Frame();
    platformhost::PointerButton(0, true, x, y);
    Frame();
  }
  static void Release(int x, int y) {
    // No move is sent first. A release at a new point therefore tests whether the element takes
    // the position from the release itself.
    platformhost::PointerButton(0, false, x, y);
    Frame();
  }
  static void Drag(int x, int y) {
    // Only moves the pointer. After Press() this is a drag; with no button down it is a hover, and
    // the check box test uses it that way.
    platformhost::PointerMove(x, y);
    Frame();
  }
  // Serves as the sign that a click was played: the count is 0 until the first effect is loaded
  // and does not grow when the same one plays again. The cast relies on the installed audio
  // manager being a krCAudioManager.
  size_t EffectsLoaded() { return static_cast<krCAudioManager*>(krIAudioManager::instanceGet())->cachedEffectCountGet(); }
};

// ---- Check boxes ----

const char* const kBoxImages =
    "  imageOff = \"gui/t/off.png\"\n  imageOffOver = \"gui/t/offover.png\"\n"
    "  imageOn = \"gui/t/on.png\"\n  imageOnOver = \"gui/t/onover.png\"\n";

// The position is in canvas units, so Box("C", 60, 0) is hit at window point (220, 120). All four
// pictures are given, which keeps the missing-picture reports out of tests that expect no errors.
std::string Box(const char* name, int x, int y) {
  return std::string(" krCCheckBoxComponent {\n  name = \"") + name + "\"\n  posX = \"" + std::to_string(x) +
         "\"\n  posY = \"" + std::to_string(y) + "\"\n" + kBoxImages + " }\n";
}

// Three boxes in one group, 60 units apart and 20 wide, so a press on one cannot touch its
// neighbour.
TEST_F(GuiControls, AGroupOfCheckBoxesActsAsRadioButtonsAndAnnouncesOnlyTheTappedBox) {
  ElementListener listener;
  krCEntity* gui = Load(" krCCheckBoxGroupComponent {\n  name = \"group\"\n" + Box("A", -60, 0) + Box("B", 0, 0) +
                        Box("C", 60, 0) + " }\n");
  ASSERT_NE(gui, nullptr) << Output();
  krCCheckBoxComponent* box[3];
  for (int i = 0; i < 3; ++i) {
    // The names are built from the index: 'A' + 0, 1 and 2 give "A", "B" and "C".
    box[i] = Component<krCCheckBoxComponent>(gui->entityFind(krStr(std::string(1, char('A' + i)))),
                                             krNIds::krCCheckBoxComponent);
    ASSERT_NE(box[i], nullptr);
    ASSERT_NE(box[i]->groupGet(), nullptr);
  }
  // No layout entry asks for this: the group itself checks its first box while loading, and does
  // so silently, as the empty listener shows below.
  EXPECT_TRUE(box[0]->checkedGet());
  EXPECT_FALSE(box[1]->checkedGet());
  EXPECT_FALSE(box[2]->checkedGet());
  EXPECT_EQ(Sprite(gui->entityFind(krStr("A")))->brushGet(), Brush("gui/t/on.png"));
  EXPECT_EQ(Sprite(gui->entityFind(krStr("C")))->brushGet(), Brush("gui/t/off.png"));
  EXPECT_TRUE(listener.heard.empty());

  // C is at canvas (60, 0): window (220, 120). Hovering shows its over picture.
  platformhost::RunApp([&] {
    Frame();
    Drag(220, 120);
  });
  // The shown index follows the order of the pictures in kBoxImages: 0 off, 1 off with the pointer
  // over it, 2 on, 3 on with the pointer over it.
  EXPECT_EQ(box[2]->shownIndexGet(), 1);
  platformhost::RunApp([&] {
    Press(220, 120);
    Release(220, 120);
  });
  EXPECT_TRUE(box[2]->checkedGet());
  EXPECT_FALSE(box[0]->checkedGet());
  EXPECT_EQ(Sprite(gui->entityFind(krStr("A")))->brushGet(), Brush("gui/t/off.png"));
  EXPECT_EQ(Sprite(gui->entityFind(krStr("C")))->brushGet(), Brush("gui/t/on.png"));
  // Box A was unchecked by the same tap, yet only the tapped box C is announced. A listener that
  // needs to know which box lost its check has to work it out from that.
  ASSERT_EQ(listener.heard.size(), 1u);
  // The name the layout gave, although the component was made before it.
  EXPECT_EQ(listener.heard[0].name, "C");
  EXPECT_EQ(listener.heard[0].value, 1.0f);

  // A checked member takes no input at all.
  platformhost::RunApp([&] {
    Drag(221, 121);
    Press(220, 120);
    Release(220, 120);
  });
  EXPECT_EQ(listener.heard.size(), 1u);
  EXPECT_TRUE(box[2]->checkedGet());
  // 2 and not 3: the pointer rests on the box, but a checked member of a group does not react to
  // the hover either.
  EXPECT_EQ(box[2]->shownIndexGet(), 2);

  // The silent setter leaves the group with two checked and says nothing.
  box[1]->checkedSet(true);
  EXPECT_TRUE(box[1]->checkedGet());
  EXPECT_TRUE(box[2]->checkedGet());
  EXPECT_EQ(listener.heard.size(), 1u);
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(GuiControls, ALoneCheckBoxFlipsOnEachTapAndAMissingPictureIsReported) {
  ElementListener listener;
  // The second box names only its imageOn, so three of the four pictures are missing. It sits 80
  // units lower, out of reach of the presses at the centre.
  krCEntity* gui = Load(Box("lone", 0, 0) +
                        " krCCheckBoxComponent {\n  name = \"bare\"\n  posY = \"80\"\n  imageOn = \"gui/t/on.png\"\n }\n");
  auto* lone = Component<krCCheckBoxComponent>(gui->entityFind(krStr("lone")), krNIds::krCCheckBoxComponent);
  ASSERT_NE(lone, nullptr);
  // Without a group around it a box has no group to consult, which is why the second tap can
  // uncheck it. Within a group that tap would be ignored.
  EXPECT_EQ(lone->groupGet(), nullptr);
  EXPECT_FALSE(lone->checkedGet());
  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
    Press(160, 120);
    Release(160, 120);
  });
  ASSERT_EQ(listener.heard.size(), 2u);
  EXPECT_EQ(listener.heard[0].value, 1.0f);
  EXPECT_EQ(listener.heard[1].value, 0.0f);
  EXPECT_FALSE(lone->checkedGet());
  for (const char* key : {"imageOff", "imageOffOver", "imageOnOver"})
    EXPECT_EQ(OutputCount(std::string("Expected a '") + key + "' for krCButtonComponent bare.\n"), 1) << Output();
}

// ---- Slider ----

std::string SliderElement(const char* name, int x, const char* range, int y = 30) {
  // posX is the middle of the track and not its start. With x = 100 and range 200 the track runs
  // from 0 to 200, and the knob's position is the start plus value times range.
  return std::string(" krCSliderComponent {\n  name = \"") + name + "\"\n  posX = \"" + std::to_string(x) +
         "\"\n  posY = \"" + std::to_string(y) + "\"\n  sliderImage = \"gui/t/knob.png\"\n  range = \"" + range +
         "\"\n }\n";
}

TEST_F(GuiControls, ASliderFollowsTheHorizontalDragClampedAndSendsMovesAndOneRelease) {
  ElementListener listener;
  // The odd slider's track lies a row below the volume's: a press on one
  // slider's track is that slider's.
  krCEntity* gui = Load(SliderElement("volume", 100, "200") + SliderElement("odd", 0, "101", 90));
  krCEntity* knob = gui->entityFind(krStr("volume"));
  auto* slider = Component<krCSliderComponent>(knob, krNIds::krCSliderComponent);
  ASSERT_NE(slider, nullptr) << Output();
  // The layout said 100, but the slider begins at value 0, so the knob has been moved half the
  // range to the left: 100 - 200 / 2 = 0.
  EXPECT_EQ(knob->posGet(), krPoint(0, 30));
  slider->valueSet(0.5f);
  EXPECT_EQ(knob->posGet(), krPoint(100, 30));
  slider->valueSet(1.0f);
  EXPECT_EQ(knob->posGet(), krPoint(200, 30));
  slider->valueSet(0.5f);
  // Three calls of valueSet() have been made by now. Only the user's drags are announced, so code
  // that sets a slider does not hear itself.
  EXPECT_TRUE(listener.heard.empty());

  // Knob at canvas (100, 30): window (260, 150). 50 right with a wobble.
  platformhost::RunApp([&] {
    // The drag is measured from the press: the pointer ends at 310 after starting at 260, which is
    // 50 of 200 units or 0.25, added to 0.5. The y values go 20 down and 20 up to show that they
    // are ignored.
    Press(260, 150);
    Drag(280, 170);
    Drag(300, 130);
    Drag(310, 155);
    Release(310, 155);
  });
  EXPECT_FLOAT_EQ(slider->valueGet(), 0.75f);
  EXPECT_EQ(knob->posGet(), krPoint(150, 30));
  // A lower bound, since the number of moves sent during a drag is not fixed by this test. The
  // first message, the last message and the single release are.
  ASSERT_GE(listener.heard.size(), 3u);
  EXPECT_EQ(listener.heard.front().message, "SliderMoved");
  // The first move still carries the old value, so it belongs to the press on the knob, before the
  // pointer has gone anywhere.
  EXPECT_FLOAT_EQ(listener.heard.front().value, 0.5f);
  EXPECT_EQ(listener.heard.back().message, "SliderReleased");
  EXPECT_EQ(listener.heard.back().name, "volume");
  EXPECT_FLOAT_EQ(listener.heard.back().value, 0.75f);
  EXPECT_EQ(listener.Count("SliderReleased"), 1u);

  // Past either end the value stops at 0 or 1 (the track reaches beyond
  // the window on the right, so that drag is handed in directly).
  platformhost::RunApp([&] {
    // The knob is at canvas 150 after the last drag, hence window 310. Moving 290 to the left
    // would give a value below zero, and it stops at 0.
    Press(310, 150);
    Drag(20, 150);
    Release(20, 150);
  });
  EXPECT_FLOAT_EQ(slider->valueGet(), 0.0f);
  EXPECT_EQ(knob->posGet(), krPoint(0, 30));
  slider->valueSet(0.5f);
  // Value 0.5 puts the knob at window (260, 150), and the press has to be given there. The move to
  // 560 is 300 further right, more than the 100 units left on the track.
  slider->onDragStart(krIGestureHandlingComponent::PointerRecord{krPoint(260, 150), true});
  slider->onDragMove(krPoint(560, 100));
  EXPECT_FLOAT_EQ(slider->valueGet(), 1.0f);
  EXPECT_EQ(knob->posGet(), krPoint(200, 30));
  // Puts the knob back at canvas (0, 30), which is where the next press, at window (160, 150),
  // expects it.
  slider->valueSet(0.0f);

  // In place: two moves and one release with the unchanged value.
  listener.heard.clear();
  platformhost::RunApp([&] {
    Press(160, 150);
    Release(160, 150);
  });
  ASSERT_EQ(listener.heard.size(), 3u);
  EXPECT_EQ(listener.Count("SliderMoved"), 2u);
  EXPECT_EQ(listener.heard[2].message, "SliderReleased");
  EXPECT_FLOAT_EQ(listener.heard[2].value, 0.0f);

  // Range 101: the track starts 50 left (-50.5 toward zero), value 1 is 51 right.
  auto* odd = Component<krCSliderComponent>(gui->entityFind(krStr("odd")), krNIds::krCSliderComponent);
  EXPECT_EQ(odd->trackStartGet(), krPoint(-50, 90));
  odd->valueSet(1.0f);
  // -50 + 101 = 51. The whole range is covered although the start was rounded, so the two ends do
  // not lie evenly around the layout position.
  EXPECT_EQ(gui->entityFind(krStr("odd"))->posGet(), krPoint(51, 90));
  // Unclamped by the setter.
  odd->valueSet(1.5f);
  // Clamping belongs to the drag and not to valueSet(), so a caller has to keep to 0 to 1 itself.
  // 1.5 times 101 is 151.5, and from -50 the knob lands at 101 with the fraction dropped.
  EXPECT_FLOAT_EQ(odd->valueGet(), 1.5f);
  EXPECT_EQ(gui->entityFind(krStr("odd"))->posGet(), krPoint(101, 90));
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// A press on the track beside the knob moves the knob to it and drags on
// from there; the track is its length and half the 10-pixel knob beyond each
// end, as high as the knob. A press off it leaves the slider as it was.
TEST_F(GuiControls, APressOnASlidersTrackMovesTheKnobThereAndDragsOnFromIt) {
  ElementListener listener;
  krCEntity* gui = Load(SliderElement("volume", 100, "200"));
  krCEntity* knob = gui->entityFind(krStr("volume"));
  auto* slider = Component<krCSliderComponent>(knob, krNIds::krCSliderComponent);
  ASSERT_NE(slider, nullptr) << Output();
  // Canvas points; the track runs from (0, 30) to (200, 30).
  const struct {
    const char* name;
    int x, y;
    // 0.5 doubles as the sign of an ignored press, because every case starts from that value. A
    // case whose press is meant to land on the middle of the track could not be told apart here.
    float value;  // after the press and its release in place
  } cases[] = {
      {"on the track", 40, 30, 0.2f},
      {"on the track, at the knob's lower edge", 40, 34, 0.2f},
      {"before its start, within half a knob", -4, 30, 0.0f},
      {"before its start, beyond half a knob", -7, 30, 0.5f},
      {"above it, beyond half the knob's height", 40, 24, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the starting value silently, so that each case is independent of the one before.
    slider->valueSet(0.5f);
    listener.heard.clear();
    platformhost::RunApp([&] {
      // Turns the canvas point into a window point. For the first case (40, 30) becomes (200,
      // 150), and 40 of 200 units gives the value 0.2. At -4 the press is still within the 5 units
      // of slack and clamps to 0; at -7 it misses.
      Press(160 + c.x, 120 + c.y);
      Release(160 + c.x, 120 + c.y);
    });
    EXPECT_FLOAT_EQ(slider->valueGet(), c.value);
    EXPECT_EQ(knob->posGet(), krPoint(static_cast<int>(c.value * 200), 30));
    // A press that misses sends no release either, so listeners are not told about an interaction
    // that never began.
    EXPECT_EQ(listener.Count("SliderReleased"), c.value == 0.5f ? 0u : 1u);
  }

  // Pressed on the track at 40, then dragged 50 on: 0.2, then 0.45.
  slider->valueSet(0.5f);
  listener.heard.clear();
  platformhost::RunApp([&] {
    // The knob jumps to the press first, so the first move already says 0.2 and not 0.5. The drag
    // then counts from there: 40 + 50 = 90, and 90 / 200 = 0.45.
    Press(200, 150);
    Drag(250, 150);
    Release(250, 150);
  });
  ASSERT_GE(listener.heard.size(), 3u);
  EXPECT_EQ(listener.heard.front().message, "SliderMoved");
  EXPECT_FLOAT_EQ(listener.heard.front().value, 0.2f);
  EXPECT_EQ(listener.heard.back().message, "SliderReleased");
  EXPECT_FLOAT_EQ(listener.heard.back().value, 0.45f);
  EXPECT_EQ(knob->posGet(), krPoint(90, 30));
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(GuiControls, ASliderWithoutARangeIsReportedAndKeepsItsValueAndKnobOnDrags) {
  ElementListener listener;
  // Two unusable ranges, zero and negative. Each is reported once, which makes the two reports
  // expected below, and each slider is still created.
  krCEntity* gui = Load(SliderElement("zero", 0, "0") +
                        " krCSliderComponent {\n  name = \"bad\"\n  posY = \"-60\"\n  sliderImage = \"gui/t/knob.png\"\n"
                        "  range = \"-40\"\n }\n");
  krCEntity* knob = gui->entityFind(krStr("zero"));
  auto* slider = Component<krCSliderComponent>(knob, krNIds::krCSliderComponent);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(OutputCount("Expecting a value to be set for 'range'.\n"), 2) << Output();
  EXPECT_EQ(knob->posGet(), krPoint(0, 30));
  platformhost::RunApp([&] {
    // A drag of 40 units over a track of length 0. Dividing one by the other would give no usable
    // value, so the slider must hold its value at 0 and its knob in place.
    Press(160, 150);
    Drag(200, 150);
    Release(200, 150);
  });
  EXPECT_EQ(slider->valueGet(), 0.0f);
  EXPECT_EQ(knob->posGet(), krPoint(0, 30));
  // The gesture itself still runs to its end, so a listener waiting for the release is not left
  // hanging by a bad layout.
  EXPECT_EQ(listener.Count("SliderReleased"), 1u);
  for (const Heard& h : listener.heard) EXPECT_EQ(h.value, 0.0f);
  // A negative track: the knob sits where the layout put it plus the track's start.
  krCEntity* bad = gui->entityFind(krStr("bad"));
  auto* badSlider = Component<krCSliderComponent>(bad, krNIds::krCSliderComponent);
  // Read from the node instead of written as a number, since the press below has to hit the knob
  // wherever the negative range has put it.
  const krPoint before = bad->posGet();
  platformhost::RunApp([&] {
    Press(160 + before.x, 120 + before.y);
    Drag(100 + before.x, 120 + before.y);
    Release(100 + before.x, 120 + before.y);
  });
  EXPECT_EQ(badSlider->valueGet(), 0.0f);
  EXPECT_EQ(bad->posGet(), before);
}

// ---- Drag and drop ----

TEST_F(GuiControls, AnEntityLiftedDuringAPressFollowsThatPointerAndAnnouncesTheDropOnce) {
  ElementListener listener;
  krCEntity* lifted = nullptr;
  platformhost::RunApp([&] {
    // The button is already down when the entity is made, as when an item is lifted out of a list.
    // The new component never sees that press and has to be told about it through dragStart().
    Press(170, 140);  // canvas (10, 20)
    lifted = krCDragDropComponent::dragEntityCreate(krStr("key"), Brush("gui/t/knob.png"), krPoint(10, 20));
    auto* drag = Component<krCDragDropComponent>(lifted, krNIds::krCDragDropComponent);
    ASSERT_NE(drag, nullptr);
    // Takes the window point of the press and the pointer's number, while the entity was placed at
    // the matching canvas point (10, 20). The call comes directly after the creation; a repeated
    // one is reported, as the next test shows.
    drag->dragStart(krPoint(170, 140), 0);
    appDisplay->childAdd(lifted);
    EXPECT_EQ(lifted->posGet(), krPoint(10, 20));
    Drag(220, 140);
    EXPECT_EQ(lifted->posGet(), krPoint(60, 20));
    // The release comes at a point no move had announced. The entity still ends at 240 - 160 = 80
    // and 150 - 120 = 30, so the drop point is taken from the release.
    Release(240, 150);
  });
  EXPECT_EQ(lifted->posGet(), krPoint(80, 30));
  EXPECT_EQ(listener.Count("DragDropCompDragEnd"), 1u);
  // Over: later moves and presses elsewhere leave it where it was dropped.
  platformhost::RunApp([&] {
    Drag(20, 20);
    Press(20, 20);
    Release(20, 20);
  });
  // The pointer went to (20, 20) and was pressed there, which would be canvas (-140, -100). An
  // unchanged position shows that the component stopped following once the drop was announced.
  EXPECT_EQ(lifted->posGet(), krPoint(80, 30));
  EXPECT_EQ(listener.Count("DragDropCompDragEnd"), 1u);
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(GuiControls, ADragMapsIntoAScaledParentAndWithoutAParentTakesTheWorldPoint) {
  auto* parent = new krCEntity(krStr("scaled"));
  // A child's position is in its parent's units, so at scale 2 a distance on the screen counts for
  // half of it in the child.
  parent->scaleSet(2.0f);
  appDisplay->childAdd(parent);
  krIDisplay::instanceGet()->update(0);  // the world matrices
  krCEntity* inScaled = krCDragDropComponent::dragEntityCreate(krStr("a"), Brush("gui/t/knob.png"), krPoint(0, 0));
  krCEntity* loose = krCDragDropComponent::dragEntityCreate(krStr("b"), Brush("gui/t/knob.png"), krPoint(0, 0));
  parent->childAdd(inScaled);
  auto* scaledDrag = Component<krCDragDropComponent>(inScaled, krNIds::krCDragDropComponent);
  auto* looseDrag = Component<krCDragDropComponent>(loose, krNIds::krCDragDropComponent);
  // The window point (260, 170) is canvas (100, 50), and the parent's scale of 2 halves it to (50,
  // 25). The call is made directly, so no press or frame is involved.
  scaledDrag->onDragMove(krPoint(160 + 100, 120 + 50));
  EXPECT_EQ(inScaled->posGet(), krPoint(50, 25));
  // With no parent there is nothing to map into. The point is stored as it came, without even the
  // window's centre taken off.
  looseDrag->onDragMove(krPoint(33, 44));
  EXPECT_EQ(loose->posGet(), krPoint(33, 44));
  // A second hand-over is reported and still takes the pointer.
  looseDrag->dragStart(krPoint(1, 1), 0);
  looseDrag->dragStart(krPoint(1, 1), 0);
  EXPECT_EQ(OutputCount("dragStart() should be called immediately after creating the DragDropComponent.\n"), 1)
      << Output();
  EXPECT_EQ(looseDrag->gestureStateGet(), krIGestureHandlingComponent::kDragging);
  // The drag was begun and never released, so the component still listens on the input manager. It
  // has to be taken off before the delete, or the manager would keep a pointer to a destroyed
  // object.
  krIInputManager::instanceGet()->priorityListenerDeregister(looseDrag);
  // This entity was never given to a parent, so the test owns it. The one under the scaled parent
  // is left to the tree.
  delete loose;
}

// ---- Text entry ----

const char* const kField =
    " krCSpriteComponent {\n  name = \"background\"\n  image = \"gui/t/field.png\"\n"
    "  krCTextEntryComponent {\n   name = \"entry\"\n   font = \"fonts/dejavusans.ttf\"\n   fontSize = \"16\"\n"
    "   width = \"200\"\n   height = \"40\"\n   alignmentH = \"left\"\n   maxStringLength = \"3\"\n  }\n }\n";

TEST_F(GuiControls, TypedCharactersFollowTheRulesAndTheCaretFollowsTheInk) {
  krCEntity* gui = Load(kField);
  krCEntity* entryEntity = gui->entityFind(krStr("entry"));
  auto* entry = Component<krCTextEntryComponent>(entryEntity, krNIds::krCTextEntryComponent);
  ASSERT_NE(entry, nullptr) << Output();
  krCEntity* caret = entry->caretGet();
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->nameGet(), "TextEntryCaret");
  EXPECT_EQ(caret->parentGet(), entryEntity);
  EXPECT_NE(caret->componentGet(krNIds::krCAnimatingSpriteComponent), nullptr);
  // The empty field is aligned left and 200 wide around its centre, so the caret stands at its
  // left edge, -100.
  EXPECT_EQ(caret->posGet(), krPoint(-100, 0));

  // Typed on the keyboard: a leading blank is dropped, the fourth letter too.
  MessageRecorder beneath(krIInputManager::instanceGet(), {"typedChar"});
  platformhost::RunApp([&] {
    // Five characters in, three kept: the blank is dropped because the text is still empty, and
    // the last "a" because the limit of 3 is reached.
    for (const char* c : {" ", "A", "n", "n", "a"}) platformhost::Char(c);
    Frame();
  });
  EXPECT_EQ(entry->textGet(), "Ann");
  EXPECT_TRUE(beneath.seen.empty());  // every character is the field's
  // 8 is the character code of backspace, which arrives by the same route as the letters.
  entry->charProcess(8);
  EXPECT_EQ(entry->textGet(), "An");
  EXPECT_EQ(entry->renderDataGet().textGet(), "An");
  EXPECT_GT(entry->textWidthGet(), 0);
  // The left edge at -100 plus the width of the text. The caret thus has to be moved after every
  // change of the text, whether it grew or shrank.
  EXPECT_EQ(caret->posGet(), krPoint(entry->textWidthGet() - 100, 0));

  // Control characters and DEL are ignored; backspace takes a whole
  // character, whatever its bytes.
  entry->charProcess(13);
  entry->charProcess(9);
  entry->charProcess(27);
  EXPECT_EQ(entry->textGet(), "An");
  // Code 233 is one character that UTF-8 stores as two bytes. The limit of 3 counts characters, so
  // it still fits after "An"; the backspace below has to remove both bytes to leave valid text.
  entry->charProcess(233);
  EXPECT_EQ(entry->textGet(), "An\xC3\xA9");
  entry->charProcess(127);
  EXPECT_EQ(entry->textGet(), "An\xC3\xA9");
  entry->charProcess(8);
  EXPECT_EQ(entry->textGet(), "An");
  entry->charProcess(127);
  EXPECT_EQ(entry->textGet(), "An");
  // More backspaces than there are characters. On an empty text they change nothing, and the caret
  // stays at the left edge.
  for (int i = 0; i < 5; ++i) entry->charProcess(8);
  EXPECT_EQ(entry->textGet(), "");
  EXPECT_EQ(caret->posGet(), krPoint(-100, 0));
  entry->charProcess('x');
  // A blank is refused only as the first character, so after the "x" it is kept, even though it
  // ends the text for now.
  entry->charProcess(' ');
  EXPECT_EQ(entry->textGet(), "x ");
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(GuiControls, TheDialogsAnswerPassesTheTypingRules) {
  // Needs no GUI, since answerFilter() is static. max counts characters and not bytes: the answer
  // beginning with a two-byte letter keeps three characters in four bytes. Control characters are
  // left out before they can use up the limit, and a max of 0 keeps nothing.
  struct Case {
    const char* answer;
    s32 max;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{{"Al\r", 10, "Al"},
                                                   {"  Bo\tb", 10, "Bob"},
                                                   {"Al\r\n", 3, "Al"},
                                                   {"\xC3\xA9tienne", 3, "\xC3\xA9ti"},
                                                   {" ", 5, ""},
                                                   {"abc", 0, ""},
                                                   {"a b", 5, "a b"}})
    EXPECT_EQ(krCTextEntryComponent::answerFilter(krStr(c.answer), c.max), krStr(c.text)) << c.answer;
}

TEST_F(GuiControls, AMissingLengthIsReportedAndIgnoresEveryCharacter) {
  krCEntity* gui = Load(
      " krCTextEntryComponent {\n  name = \"nolimit\"\n  font = \"fonts/dejavusans.ttf\"\n  fontSize = \"16\"\n }\n");
  auto* entry = Component<krCTextEntryComponent>(gui->entityFind(krStr("nolimit")), krNIds::krCTextEntryComponent);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(OutputCount("maxStringLength is expected to be above 0.\n"), 1) << Output();
  // With no limit given the element is still created, but its limit is not above 0, so every
  // character is already one too many.
  entry->charProcess('a');
  EXPECT_EQ(entry->textGet(), "");
}

// A keyboard without letters, whose read-string dialog answers with the
// text given (the runtime has already taken the line feeds out) and notes
// what it was asked. The runtime's own dialog is run by the host test.
struct NoLettersInput : krCInputManager {
  // Replaces the process-wide input manager. The previous one has to be destroyed first, as the
  // fixture's SetUp() does.
  static void create() { install(new NoLettersInput()); }
  bool alphaKeysAvailableGet() override { return false; }
  krStr textRead(const krStr& prompt, const krStr& defaultText, s32 maximumCharacters) override {
    // Joins the three arguments into one string, so a test can check prompt, text and limit in a
    // single comparison.
    asked.push_back(std::string(prompt) + "|" + std::string(defaultText) + "|" + std::to_string(maximumCharacters));
    return answer;
  }
  // Static, like the list below, because the tests reach it by class name and never hold the
  // installed instance. It outlives a test, so each test has to set the answer it needs before the
  // press.
  static inline krStr answer;
  static inline std::vector<std::string> asked;
};

class GuiControlsNoLetters : public GuiControls {
 protected:
  void SetUp() override {
    // The base sets up the runtime with its usual input manager, and that one is then swapped.
    // This must be finished before a test calls Load(), so that the elements meet the replacement
    // and not the destroyed manager.
    GuiControls::SetUp();
    krIInputManager::destroy();
    NoLettersInput::create();
    // The list is shared by the whole process and would otherwise still hold what an earlier test
    // was asked.
    NoLettersInput::asked.clear();
  }
};

TEST_F(GuiControlsNoLetters, APressOnTheBackgroundAsksTheDialogAndAPressBesideItIsLeftToOthers) {
  krCEntity* gui = Load(kField);
  auto* entry = Component<krCTextEntryComponent>(gui->entityFind(krStr("entry")), krNIds::krCTextEntryComponent);
  ASSERT_NE(entry, nullptr);
  // Gives the field some text, so that the dialog can be seen to receive it as its default, and
  // the answer to replace it instead of being added behind it.
  entry->charProcess('Z');
  NoLettersInput::answer = krStr("Al\r");
  MessageRecorder beneath(krIInputManager::instanceGet(), {"pointerDown"});
  // Window y 170 is canvas 50, while the 40-high field reaches only to 20. The press in the next
  // block, at canvas y 5, is inside it.
  platformhost::RunApp([&] { Press(160, 170); });  // below the 40-high field
  EXPECT_EQ(beneath.seen.size(), 1u);
  platformhost::RunApp([&] {
    Release(160, 170);
    Press(160, 125);
    Release(160, 125);
  });
  // The field took that press: only the one beside it reached the listener
  // beneath. The dialog had the prompt, the text so far and the limit; its
  // carriage return is not taken into the name.
  EXPECT_EQ(beneath.seen.size(), 1u);
  // The prompt comes from enterNamePrompt in strings.txt, "Z" is the text typed before, and 3 is
  // the layout's maxStringLength.
  EXPECT_EQ(NoLettersInput::asked, std::vector<std::string>{"Your name|Z|3"});
  EXPECT_EQ(entry->textGet(), "Al");
  EXPECT_EQ(entry->renderDataGet().textGet(), "Al");
  EXPECT_EQ(entry->caretGet()->posGet(), krPoint(entry->textWidthGet() - 100, 0));
  // A field under an entity without a sprite: reported, never handled.
  krCEntity* gui2 = Load(" krCTextEntryComponent {\n  name = \"orphan\"\n  font = \"fonts/dejavusans.ttf\"\n"
                         "  fontSize = \"16\"\n  maxStringLength = \"4\"\n }\n");
  auto* orphan = Component<krCTextEntryComponent>(gui2->entityFind(krStr("orphan")), krNIds::krCTextEntryComponent);
  // The entry stands directly under the root, which has no sprite. Without a background there is
  // no area to test the press against, so it is refused and passes on.
  EXPECT_FALSE(orphan->pointerDownProcess(krPoint(160, 120)));
  EXPECT_EQ(OutputCount("Expected grandparent to have a sprite.\n"), 1) << Output();
  // An entity outside any tree, so the component finds no entity above it at all. This is a
  // different report from the missing sprite.
  auto* loose = new krCEntity(krStr("loose"));
  auto* unparented = static_cast<krCTextEntryComponent*>(loose->componentAdd(krNIds::krCTextEntryComponent));
  EXPECT_FALSE(unparented->pointerDownProcess(krPoint(160, 120)));
  EXPECT_EQ(OutputCount("Expected to find an Entity grandparent.\n"), 1) << Output();
  delete loose;
}

// ---- Delay and commodity buttons ----

std::string DelayElement(const char* extra) {
  // The plain button comes first and the delay element second, both at the centre, so the delay's
  // picture lies over the button. Whether a press reaches the button tells whether the overlay
  // claimed it. The extra text goes inside the delay element.
  return std::string(" krCButtonComponent {\n  name = \"beneath\"\n  buttonImage = \"gui/t/button.png\"\n"
                     "  action = \"HintButtonPressed\"\n }\n"
                     " krCButtonDelayComponent {\n  name = \"delay\"\n  disabledImage = \"gui/t/disabled.png\"\n"
                     "  fillImage = \"gui/t/fill.png\"\n  fillDelayMs = \"4000\"\n") +
         extra + " }\n";
}

// The fill sprite's top and bottom in canvas units.
std::pair<float, float> FillRows(const krCButtonDelayComponent* delay) {
  const krFloatPoint* c = delay->fillSpriteGet().worldCornersGet();
  // Takes the smallest and largest y of all four corners, so the result does not depend on the
  // order in which the sprite lists them.
  float top = c[0].y, bottom = c[0].y;
  for (int i = 1; i < 4; ++i) top = std::min(top, c[i].y), bottom = std::max(bottom, c[i].y);
  // The corners are in window units; 120 is the centre of the window, so the result can be
  // compared with the picture's own edges at -30 and 30.
  return {top - 120.0f, bottom - 120.0f};
}

TEST_F(GuiControls, TheFillGrowsFromItsEdgeInEvenStepsAndTheOverlayClaimsPressesWhileItRuns) {
  ElementListener listener;
  krCEntity* gui = Load(DelayElement("  fillDirection = \"up\"\n"));
  krCEntity* overlay = gui->entityFind(krStr("delay"));
  auto* delay = Component<krCButtonDelayComponent>(overlay, krNIds::krCButtonDelayComponent);
  ASSERT_NE(delay, nullptr) << Output();
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
  delay->fillRestart();
  EXPECT_EQ(delay->lastFillLengthGet(), 0);
  EXPECT_TRUE(delay->fillIsRunningGet());
  // Presses on the picture are claimed from the start of the run.
  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 0u);
  const s32 before = delay->fillTimeGet();
  // The frames of the press above have already advanced the fill by an amount that is not known
  // here. Topping it up with the difference brings it to exactly 1000 ms.
  delay->update(1000 - before);
  // A quarter of the 4000 ms over 60 rows would be 15, but the length goes in steps of two and is
  // rounded down to 14. At half time it is 30, which is even already.
  EXPECT_EQ(delay->lastFillLengthGet(), 14);
  EXPECT_EQ(delay->fillSpriteGet().heightGet(), 14);
  EXPECT_EQ(delay->fillSpriteGet().widthGet(), 40);
  EXPECT_EQ(FillRows(delay), std::make_pair(16.0f, 30.0f));  // resting on the picture's bottom edge
  delay->update(1000);
  EXPECT_EQ(delay->lastFillLengthGet(), 30);
  EXPECT_EQ(FillRows(delay), std::make_pair(0.0f, 30.0f));
  EXPECT_TRUE(overlay->isVisible());
  // Reaches the full 4000 ms. The run ends, the overlay hides itself, and the same press that was
  // swallowed before now reaches the button beneath.
  delay->update(2000);
  EXPECT_FALSE(delay->fillIsRunningGet());
  EXPECT_FALSE(overlay->isVisible());
  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 1u);
}

TEST_F(GuiControls, TheFillShrinksWithoutRechargeAndEachDirectionKeepsItsEdge) {
  struct Case {
    const char* direction;
    // False makes the cover shrink instead of grow. After a quarter of the time 45 of the 60 rows
    // would remain, which the even steps turn into 44.
    bool recharge;
    // The fill length after 1000 of the 4000 ms: of 60 rows for up and down, of 40 columns for
    // left and right. A quarter of 40 is 10, so no rounding shows there.
    s32 at1000;
    s32 at2000;
    // The fixed edge (canvas units): bottom for up, top for down, left for right, right for left.
    float edge;
  };
  for (const Case& c : std::initializer_list<Case>{{"up", false, 44, 30, 30.0f},
                                                   {"down", true, 14, 30, -30.0f},
                                                   {"right", true, 10, 20, -20.0f},
                                                   {"left", true, 10, 20, 20.0f}}) {
    krCEntity* gui = Load(DelayElement((std::string("  fillDirection = \"") + c.direction + "\"\n  recharge = \"" +
                                        (c.recharge ? "true" : "false") + "\"\n")
                                           .c_str()));
    auto* delay = Component<krCButtonDelayComponent>(gui->entityFind(krStr("delay")), krNIds::krCButtonDelayComponent);
    ASSERT_NE(delay, nullptr);
    // Needed before the corners are read, as no frame has been run since the GUI was loaded.
    krIDisplay::instanceGet()->update(0);  // the world matrices
    delay->fillRestart();
    delay->update(1000);
    EXPECT_EQ(delay->lastFillLengthGet(), c.at1000) << c.direction;
    const krFloatPoint* corners = delay->fillSpriteGet().worldCornersGet();
    float lo[2] = {corners[0].x, corners[0].y}, hi[2] = {corners[0].x, corners[0].y};
    for (int i = 1; i < 4; ++i)
      for (int a = 0; a < 2; ++a) {
        const float v = a == 0 ? corners[i].x : corners[i].y;
        lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
      }
    const std::string d = c.direction;
    // Picks the edge that must stay put for the direction and takes off the window's centre: 120
    // for y, 160 for x. For "right" that is the left side, 140 - 160 = -20.
    const float edge = d == "up" ? hi[1] - 120 : d == "down" ? lo[1] - 120 : d == "right" ? lo[0] - 160 : hi[0] - 160;
    EXPECT_EQ(edge, c.edge) << c.direction;
    delay->update(1000);
    EXPECT_EQ(delay->lastFillLengthGet(), c.at2000) << c.direction;
    // 1000 + 1000 + 2000 makes the full 4000 ms, at which the overlay hides, whether it was
    // growing or shrinking.
    delay->update(2000);
    EXPECT_FALSE(gui->entityFind(krStr("delay"))->isVisible()) << c.direction;
    // Removes this GUI completely before the next direction is loaded, so the overlays of two
    // cases never lie over each other.
    gui->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(GuiControls, TimerTextsDelayChangesAndAFullStart) {
  // Parts of a second are dropped and not rounded, so 59999 ms is 0:59 and 999 ms already 0:00.
  // Seconds have two digits, minutes as many as they need.
  for (const auto& [ms, text] : std::initializer_list<std::pair<s32, const char*>>{
           {65000, "1:05"}, {60000, "1:00"}, {59999, "0:59"}, {999, "0:00"}, {600000, "10:00"}})
    EXPECT_EQ(krCButtonDelayComponent::timerTextGet(ms), krStr(text)) << ms;

  // The timer's element comes first: it exists when the overlay is set up.
  krCEntity* gui = Load(" krCTextSpriteComponent {\n  name = \"gameGuiTimer\"\n  font = \"fonts/dejavusans.ttf\"\n"
                        "  fontSize = \"12\"\n }\n" +
                        DelayElement("  fillDirection = \"up\"\n") +
                        " krCButtonDelayComponent {\n  name = \"full\"\n  disabledImage = \"gui/t/disabled.png\"\n"
                        "  fillImage = \"gui/t/fill.png\"\n  fillDirection = \"sideways\"\n  startsFull = \"true\"\n }\n");
  auto* delay = Component<krCButtonDelayComponent>(gui->entityFind(krStr("delay")), krNIds::krCButtonDelayComponent);
  auto* timer = Component<krCTextSpriteComponent>(gui->entityFind(krStr("gameGuiTimer")), krNIds::krCTextSpriteComponent);
  ASSERT_NE(delay, nullptr);
  ASSERT_NE(timer, nullptr);
  // Set before the restart, so that the run begins with the new goal. The text shows the time
  // left: 65000 gives 1:05, and after 1000 ms the remaining 64000 give 1:04.
  delay->fillDelayMsSet(65000);
  delay->fillRestart();
  EXPECT_EQ(timer->textGet(), "1:05");
  delay->update(1000);
  EXPECT_EQ(timer->textGet(), "1:04");
  EXPECT_EQ(delay->lastFillLengthGet(), -1);  // the pictures are never made
  // Changing the delay during a run moves the goal only.
  delay->fillDelayMsSet(5000);
  // The elapsed time is kept, so of the new 5000 ms another 4000 are still to go.
  EXPECT_EQ(delay->fillTimeGet(), 1000);
  EXPECT_TRUE(delay->fillIsRunningGet());

  auto* full = Component<krCButtonDelayComponent>(gui->entityFind(krStr("full")), krNIds::krCButtonDelayComponent);
  EXPECT_EQ(OutputCount("Expected a fillDirection value of either 'up', 'down', 'left' or 'right' for "
                        "krCButtonDelayComponent full.\n"),
            1)
      << Output();
  // An unknown direction is reported and then treated as right, so the element remains usable.
  EXPECT_EQ(full->fillDirectionGet(), krCButtonDelayComponent::kRight);
  EXPECT_FALSE(full->fillIsRunningGet());
  EXPECT_FALSE(gui->entityFind(krStr("full"))->isVisible());
  full->fillDelayMsSet(5000);
  EXPECT_FALSE(full->fillIsRunningGet());
  // A fill that is already complete stays complete: its time moves up with the new goal. If it
  // kept its old time, a longer delay would set it running again unasked.
  EXPECT_EQ(full->fillTimeGet(), 5000);
}

// The count text is nested in the button and has the name commodityCount, under which the tests
// look it up. The inner text is added behind it, still inside the button's braces.
std::string CommodityElement(const char* inner) {
  return std::string(
             " krCCommodityButtonComponent {\n  name = \"GameGuiSkipButton\"\n  buttonImage = \"gui/t/button.png\"\n"
             "  buttonDownImage = \"gui/t/buttondown.png\"\n  buttonDisabledImage = \"gui/t/buttonoff.png\"\n"
             "  commodity = \"hints\"\n  action = \"HintButtonPressed\"\n"
             "  krCTextSpriteComponent {\n   name = \"commodityCount\"\n   font = \"fonts/dejavusans.ttf\"\n"
             "   fontSize = \"12\"\n  }\n") +
         inner + " }\n";
}

TEST_F(GuiControls, ACommodityButtonAtNoneDoesNothingAndAfterAPurchaseSpendsItsItems) {
  // The stored number has to be there before Load(), because the count text and the choice of
  // picture are checked right after it, with no message in between.
  krCUserSavedData::instanceGet()->s32Set(krStr("hints"), 0);
  ElementListener listener;
  krCEntity* gui = Load(CommodityElement(""));
  krCEntity* entity = gui->entityFind(krStr("GameGuiSkipButton"));
  auto* button = Component<krCCommodityButtonComponent>(entity, krNIds::krCCommodityButtonComponent);
  ASSERT_NE(button, nullptr) << Output();
  auto* count = Component<krCTextSpriteComponent>(gui->entityFind(krStr("commodityCount")), krNIds::krCTextSpriteComponent);
  EXPECT_EQ(count->textGet(), "0");
  EXPECT_EQ(Sprite(entity)->brushGet(), Brush("gui/t/buttonoff.png"));
  // At none: no action, no click, no highlight.
  platformhost::RunApp([&] {
    // A hover on its own first, to show that the disabled picture is not replaced by a highlight.
    Drag(161, 121);
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 0u);
  EXPECT_EQ(EffectsLoaded(), 0u);
  EXPECT_EQ(Sprite(entity)->brushGet(), Brush("gui/t/buttonoff.png"));
  EXPECT_EQ(krCUserSavedData::instanceGet()->s32Get(krStr("hints")), 0);

  // A purchase elsewhere: the count and the normal picture come back; the
  // message is not claimed.
  krCUserSavedData::instanceGet()->s32Set(krStr("hints"), 3);
  MessageRecorder shop(krCGuiMessageDispatcher::instanceGet(), {"itemPurchased"});
  EXPECT_FALSE(krCGuiMessageDispatcher::instanceGet()->messageDispatch(krNIds::itemPurchased,
                                                                        krIMessageDispatcher::emptyPayloadGet()));
  EXPECT_EQ(shop.seen.size(), 1u);
  EXPECT_EQ(count->textGet(), "3");
  EXPECT_EQ(Sprite(entity)->brushGet(), Brush("gui/t/button.png"));

  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 1u);
  EXPECT_EQ(EffectsLoaded(), 1u);
  EXPECT_EQ(count->textGet(), "2");
  // The same entry that was written as a number reads back as text.
  EXPECT_EQ(krCUserSavedData::instanceGet()->strGet(krStr("hints")), "2");
  platformhost::RunApp([&] {
    // Three presses with two items left. The first two spend them and the third does nothing, so
    // the total is 1 + 2 = 3 actions and the count stops at 0.
    for (int i = 0; i < 3; ++i) {
      Press(160, 120);
      Release(160, 120);
    }
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 3u);
  EXPECT_EQ(count->textGet(), "0");
  EXPECT_EQ(Sprite(entity)->brushGet(), Brush("gui/t/buttonoff.png"));
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// A count above the button's "countShownMax" shows as that and a "+"; the
// count itself is kept and spent as it is.
TEST_F(GuiControls, ACommodityCountAboveItsShownMaximumShowsAsThatAndAPlus) {
  // The largest 32-bit signed value, so any step upwards would overflow. One use must bring it
  // down by exactly one while the text stays "99+".
  krCUserSavedData::instanceGet()->s32Set(krStr("hints"), 2147483647);
  krCEntity* gui = Load(CommodityElement("  countShownMax = \"99\"\n"));
  auto* count = Component<krCTextSpriteComponent>(gui->entityFind(krStr("commodityCount")), krNIds::krCTextSpriteComponent);
  ASSERT_NE(count, nullptr) << Output();
  EXPECT_EQ(count->textGet(), "99+");
  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(krCUserSavedData::instanceGet()->strGet(krStr("hints")), "2147483646");
  EXPECT_EQ(count->textGet(), "99+");
  // The "+" appears only above the maximum: 100 shows as "99+" but 99 as plain "99".
  for (const auto& [stored, shown] : {std::pair{100, "99+"}, std::pair{99, "99"}, std::pair{0, "0"}}) {
    krCUserSavedData::instanceGet()->s32Set(krStr("hints"), stored);
    // The number is changed behind the button's back in each round, so the message is needed to
    // make it read the count again.
    krCGuiMessageDispatcher::instanceGet()->messageDispatch(krNIds::itemPurchased,
                                                            krIMessageDispatcher::emptyPayloadGet());
    EXPECT_EQ(count->textGet(), shown) << stored;
  }
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(GuiControls, BesideADelayButtonAUseIsFreeWhenTheFillIsCompleteAndTheCountNeverGoesBelowNone) {
  krCUserSavedData::instanceGet()->s32Set(krStr("hints"), 0);
  ElementListener listener;
  krCEntity* gui = Load(CommodityElement(
      "  krCButtonDelayComponent {\n   name = \"recharge\"\n   disabledImage = \"gui/t/disabled.png\"\n"
      "   fillImage = \"gui/t/fill.png\"\n   fillDirection = \"up\"\n   fillDelayMs = \"4000\"\n"
      "   startsFull = \"true\"\n  }\n"));
  auto* button = Component<krCCommodityButtonComponent>(gui->entityFind(krStr("GameGuiSkipButton")),
                                                        krNIds::krCCommodityButtonComponent);
  auto* delay = Component<krCButtonDelayComponent>(gui->entityFind(krStr("recharge")), krNIds::krCButtonDelayComponent);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(delay, nullptr);
  // startsFull lets the button begin with a complete fill, so its first use is free.
  EXPECT_FALSE(button->delayFillIsRunningGet());
  // The action restarts the fill, as the in-level GUI does: the free use
  // would count one off, which there is not.
  listener.onHint = [&] { delay->fillRestart(); };
  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 1u);
  EXPECT_TRUE(delay->fillIsRunningGet());
  // The action restarted the fill in the middle of the tap. Had the button asked about the fill
  // only after its action, it would have charged for the use and gone to -1.
  EXPECT_EQ(krCUserSavedData::instanceGet()->strGet(krStr("hints")), "0");
  // While the fill runs, a use needs an item (and the overlay claims presses
  // on its picture, so the button is asked directly).
  button->onTap();
  // Fill running and no item left: the tap has no effect, and the count of actions stays at 1.
  EXPECT_EQ(listener.Count("HintButtonPressed"), 1u);
  krCUserSavedData::instanceGet()->s32Set(krStr("hints"), 2);
  button->onTap();
  EXPECT_EQ(listener.Count("HintButtonPressed"), 2u);
  // With the fill running and two items in store the use is allowed and paid for, which leaves
  // one.
  EXPECT_EQ(krCUserSavedData::instanceGet()->s32Get(krStr("hints")), 1);
  // The skip button holds items: its neighbour overlays stay hidden yet claim.
  krCEntity* gui2 = Load(CommodityElement("") + DelayElement("  fillDirection = \"up\"\n"));
  auto* overlay = Component<krCButtonDelayComponent>(gui2->entityFind(krStr("delay")), krNIds::krCButtonDelayComponent);
  krIDisplay::instanceGet()->update(0);
  overlay->fillRestart();
  overlay->update(1000);
  EXPECT_FALSE(gui2->entityFind(krStr("delay"))->isVisible());
  // Handed to the overlay directly at the window's centre, which is inside its picture, so the
  // claim is seen apart from other listeners.
  krPointerMessageData press{krPoint(160, 120), 0, true, nullptr};
  EXPECT_TRUE(overlay->messageProcess(krNIds::pointerDown, &press));
}

TEST_F(GuiControls, ACommodityButtonWithoutItsCountTextStillCountsAndWithoutACommodityIsReported) {
  krCUserSavedData::instanceGet()->s32Set(krStr("skips"), 2);
  ElementListener listener;
  // The first button has no text for its count, the second neither a commodity nor a disabled
  // picture. The second stands 100 units to the right, so the press at the centre hits only the
  // first.
  krCEntity* gui = Load(
      " krCCommodityButtonComponent {\n  name = \"bare\"\n  buttonImage = \"gui/t/button.png\"\n"
      "  buttonDisabledImage = \"gui/t/buttonoff.png\"\n  commodity = \"skips\"\n  action = \"HintButtonPressed\"\n }\n"
      " krCCommodityButtonComponent {\n  name = \"nameless\"\n  posX = \"100\"\n  buttonImage = \"gui/t/button.png\"\n }\n");
  ASSERT_NE(gui, nullptr);
  platformhost::RunApp([&] {
    Press(160, 120);
    Release(160, 120);
  });
  EXPECT_EQ(listener.Count("HintButtonPressed"), 1u);
  // The use is charged to the stored number even though there is no text to show it in.
  EXPECT_EQ(krCUserSavedData::instanceGet()->s32Get(krStr("skips")), 1);
  EXPECT_EQ(OutputCount("Commodity button needs a commodity!"), 1) << Output();
  EXPECT_EQ(OutputCount("Commodity button nameless has no buttonDisabledImage.\n"), 1) << Output();
}

}  // namespace

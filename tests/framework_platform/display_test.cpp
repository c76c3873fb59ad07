// The display on the headless window: the mode list and its log lines, the
// canvas sizes and the 4:3 narrowing, the best full-screen mode, the root
// transform, window and full screen, and the toggle.
#include <cmath>

#include "app_fixture.h"
#include "krappcore/impl/velmorand/krCDisplay.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIHardware.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"

using apptest::AppFramework;
using apptest::MessageRecorder;

namespace {

using Record = krCDisplay::RuntimeMode;

// A display whose runtime offers the given records instead of the window's.
class TestDisplay : public krCDisplay {
 public:
  explicit TestDisplay(std::vector<Record> records) : mGiven(std::move(records)) {}
  // Opens the protected initialise to the tests. It is a separate step because the list passed to
  // the constructor has to be in mGiven before screenModesFindDo reads it.
  void start() { initialise(); }
  bool wideAvailable() const { return wideScreenModeAvailable(); }

 protected:
  // Takes the place of the search for the window's own modes. The records go into mRuntimeModes
  // first, since runtimeModesAdd takes no argument and works from the member; from there they pass
  // through the same filtering and logging as real ones.
  void screenModesFindDo() override {
    mRuntimeModes = mGiven;
    runtimeModesAdd();
  }

 private:
  std::vector<Record> mGiven;
};

class Display : public AppFramework {
 protected:
  // The display goes first, while the services it asks are still there, then those go in the
  // reverse of the order Services made them. The check is for tests that build their display as a
  // local or have already destroyed it.
  void TearDown() override {
    if (krIDisplay::instanceGet()) krIDisplay::destroy();
    krCGuiMessageDispatcher::destroy();
    krIHardware::destroy();
    krCUserSavedData::destroy();
    krCAppSettings::destroy();
    AppFramework::TearDown();
  }
  // Settings with the canvas, the user's full-screen flag, and the services the display asks.
  void Services(s32 canvasWidth, s32 canvasHeight, bool fullScreen) {
    // The file has to be written before krCAppSettings::create. A test that wants other settings
    // destroys them, writes the file again and creates them anew.
    RomWrite("appSettings.txt", "appCanvasW = \"" + std::to_string(canvasWidth) + "\",\r\nappCanvasH = \"" +
                                    std::to_string(canvasHeight) + "\",\r\n");
    krCAppSettings::create();
    krCUserSavedData::create();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, fullScreen);
    krIHardware::create();
    krCGuiMessageDispatcher::create();
  }
  // A frame: the display's update, then the present that carries out a switch.
  static void Frame(krINode* display) {
    // The order matters: update decides what the window should be, and the present carries it out.
    // One call is enough to enter full screen, but leaving it and getting the window's size back
    // takes two.
    display->update(16);
    platformhost::PresentFrame();
  }
  static std::string Size(const krCDisplayMode* mode) {
    // A null mode reads "none", so a missing best mode fails a comparison with readable text and
    // no null is dereferenced.
    return mode ? std::to_string(mode->widthGet()) + "x" + std::to_string(mode->heightGet()) : "none";
  }
};

TEST_F(Display, HeadlessModesAreLoggedAndAWindowShowsTheCanvasOneToOne) {
  Services(1366, 768, false);
  krIDisplay::create();
  krIDisplay* display = krIDisplay::instanceGet();
  ASSERT_NE(display, nullptr);
  // The bare prefix counts every mode line, while the loop below looks for single lines in full,
  // each logged exactly once.
  EXPECT_EQ(OutputCount("SUPPORTED SCREEN MODE:"), 11) << Output();
  for (const char* line : {"SUPPORTED SCREEN MODE:640,480 32bpp", "SUPPORTED SCREEN MODE:1366,768 32bpp",
                           "SUPPORTED SCREEN MODE:1920,1080 32bpp", "Setting best desktop res to:1366x768."})
    EXPECT_EQ(OutputCount(line), 1) << line << "\n" << Output();
  EXPECT_EQ(display->visibleCanvasWidthGet(), 1366);
  EXPECT_EQ(display->visibleCanvasHeightGet(), 768);
  Frame(display);
  EXPECT_FALSE(platformhost::IsFullscreen());
  EXPECT_EQ(platformhost::ClientSize(), std::make_pair(1366, 768));
  EXPECT_EQ(display->scaleXGet(), 1.0f);
  EXPECT_EQ(display->scaleYGet(), 1.0f);
  // The root stands at the middle of the window, so children are placed from the centre: 1366 / 2
  // = 683 and 768 / 2 = 384.
  EXPECT_EQ(display->posGet().x, 683);
  EXPECT_EQ(display->posGet().y, 384);
}

TEST_F(Display, FullScreenFillsTheBestModeAndTheToggleGoesBackToTheWindow) {
  Services(1366, 768, true);
  auto* display = new TestDisplay({{1920, 1080, 32, 60, 0}});
  display->start();
  // The best mode is known as soon as start returns; the window itself changes only with the frame
  // that follows.
  EXPECT_EQ(Size(display->bestFullScreenModeGet()), "1920x1080");
  Frame(display);
  EXPECT_TRUE(platformhost::IsFullscreen());
  EXPECT_EQ(platformhost::ClientSize(), std::make_pair(1920, 1080));
  EXPECT_EQ(OutputCount("Setting full screen resolution to 1920x1080."), 1) << Output();
  // Each axis has its own scale: 1920 / 1366 is about 1.4056 and needs a tolerance, while 1080 /
  // 768 is exactly 1.40625 and can be compared as it is.
  EXPECT_NEAR(display->scaleXGet(), 1920.0f / 1366.0f, 1e-6);
  EXPECT_NEAR(display->scaleXGet(), 1.4056f, 1e-4);
  EXPECT_EQ(display->scaleYGet(), 1.40625f);
  EXPECT_EQ(display->posGet().x, 960);
  EXPECT_EQ(display->posGet().y, 540);
  // Made with new and not through krIDisplay::create, this display belongs to the test, which
  // deletes it before TearDown takes the services away.
  delete display;
}

TEST_F(Display, TheToggleFlipsTheUsersFlagAndTellsTheGuiDispatcher) {
  Services(1366, 768, true);
  krIDisplay::create();
  krIDisplay* display = krIDisplay::instanceGet();
  Frame(display);
  // The toggle flips whatever state it finds, so the checks below mean something only if full
  // screen was really reached first.
  ASSERT_TRUE(platformhost::IsFullscreen());
  MessageRecorder recorder(krCGuiMessageDispatcher::instanceGet(), {"FullScreenToggle"});

  display->fullScreenToggle();
  Frame(display);  // leaves full screen
  Frame(display);  // sizes the window
  EXPECT_FALSE(platformhost::IsFullscreen());
  EXPECT_EQ(platformhost::ClientSize(), std::make_pair(1366, 768));
  EXPECT_FALSE(krCUserSavedData::instanceGet()->boolGet(krNText::FullScreen));
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"FullScreenToggle"});
  EXPECT_EQ(display->scaleXGet(), 1.0f);

  display->fullScreenToggle();
  Frame(display);
  EXPECT_TRUE(platformhost::IsFullscreen());
  EXPECT_TRUE(krCUserSavedData::instanceGet()->boolGet(krNText::FullScreen));
  EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST_F(Display, ModeListsGiveTheVisibleCanvasAndTheBestMode) {
  const struct {
    const char* name;
    s32 canvasWidth, canvasHeight;
    std::vector<Record> records;
    // The canvas after narrowing. With no wide mode in the list, 1366x768 keeps its height and
    // becomes 768 * 4 / 3 = 1024 wide; one wide mode, such as 1600x900, is enough to keep it
    // whole.
    const char* visible;
    // The rows expect the smallest mode that holds the visible canvas: 1366x768 wins over
    // 1920x1080, and at equal heights 1360 wins over 1366 for a canvas 1360 wide. When nothing is
    // large enough, the largest mode is taken.
    const char* best;
    // Counts the records that pass the depth filter: 0, 24 and 32 bits are logged here, 16 bits is
    // not.
    int modesLogged;
  } cases[] = {
      {"4:3 only", 1366, 768, {{800, 600, 32, 0, 0}, {1024, 768, 32, 0, 0}, {1280, 1024, 32, 0, 0}}, "1024x768",
       "1024x768", 3},
      {"equal heights narrowest first", 1360, 768,
       {{1280, 720, 32, 0, 0}, {1366, 768, 32, 0, 0}, {1360, 768, 32, 0, 0}}, "1360x768", "1360x768", 3},
      {"16 bits neither logged nor used", 1366, 768,
       {{1366, 768, 16, 0, 0}, {1024, 768, 32, 0, 0}, {1600, 900, 24, 0, 0}}, "1366x768", "1600x900", 2},
      {"the desktop list", 1366, 768,
       {{1024, 768, 32, 0, 0}, {1280, 720, 32, 0, 0}, {1366, 768, 32, 0, 0}, {1920, 1080, 32, 0, 0}}, "1366x768",
       "1366x768", 4},
      {"larger than every mode gets the largest", 1600, 1200, {{1280, 1024, 0, 0, 0}, {800, 600, 32, 0, 0}},
       "1600x1200", "1280x1024", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Services(c.canvasWidth, c.canvasHeight, false);
    // Services runs again for each case, so its output is dropped here and the counts below cover
    // this case's display alone.
    OutputClear();
    TestDisplay display(c.records);
    display.start();
    EXPECT_EQ(std::to_string(display.visibleCanvasWidthGet()) + "x" + std::to_string(display.visibleCanvasHeightGet()),
              c.visible);
    EXPECT_EQ(Size(display.bestFullScreenModeGet()), c.best);
    EXPECT_EQ(OutputCount("SUPPORTED SCREEN MODE:"), c.modesLogged) << Output();
    EXPECT_EQ(OutputCount("16bpp"), 0);
  }
}

TEST_F(Display, NoModeNoRecordAndNoCanvasAreReportedAndKeepAWindow) {
  // No mode at all: no wide mode either, so the canvas narrows to 4:3; no
  // best mode, and the window keeps the visible canvas.
  Services(1366, 768, true);
  {
    TestDisplay display({});
    display.start();
    Frame(&display);
    // The user's flag asks for full screen, but with no mode to go to the display must stay in its
    // window, narrowed to 1024x768.
    EXPECT_EQ(display.bestFullScreenModeGet(), nullptr);
    EXPECT_FALSE(platformhost::IsFullscreen());
    EXPECT_EQ(platformhost::ClientSize(), std::make_pair(1024, 768));
    EXPECT_NE(Output().find("No full screen mode; staying in a window."), std::string::npos) << Output();
  }
  // A mode of 30 bits has no record of 0, 24 or 32 bits to switch with.
  OutputClear();
  {
    TestDisplay display({{1920, 1080, 30, 0, 0}});
    display.start();
    Frame(&display);
    // The 30-bit mode can still be chosen as the best one; the refusal comes later, when the
    // switch looks for a usable record. The window then keeps the canvas at scale 1.
    EXPECT_EQ(Size(display.bestFullScreenModeGet()), "1920x1080");
    EXPECT_FALSE(platformhost::IsFullscreen());
    EXPECT_NE(Output().find("No display mode of 1920x1080 to go full screen with."), std::string::npos) << Output();
    EXPECT_EQ(display.scaleXGet(), 1.0f);
  }
  // No canvas in the settings: reported, and the surface's size stands in.
  OutputClear();
  // The settings are made again from a file without the canvas keys, which then read as 0x0.
  krCAppSettings::destroy();
  RomWrite("appSettings.txt", "other = \"1\",\r\n");
  krCAppSettings::create();
  {
    TestDisplay display({{1920, 1080, 32, 0, 0}});
    display.start();
    Frame(&display);
    EXPECT_NE(Output().find("No application canvas size (0x0)"), std::string::npos) << Output();
    EXPECT_TRUE(std::isfinite(display.scaleXGet()));
    EXPECT_TRUE(std::isfinite(display.scaleYGet()));
  }
  // All three displays have left their scopes, so this present runs with none of them alive.
  platformhost::PresentFrame();
}

// A fixture for the report a mode without a height makes.
using DisplayMode = AppFramework;

TEST_F(DisplayMode, WideScreenAndFourByThree) {
  const struct {
    s32 width, height;
    // The limit lies between 1400x1000 (1.4, not wide) and 1440x1000 (1.44, wide). Without a
    // height, 800x0 counts as wide and 0x0 does not.
    bool wide;
  } cases[] = {{1024, 768, false}, {1280, 1024, false}, {1280, 800, true}, {1366, 768, true},
               {800, 0, true},     {0, 0, false},       {1400, 1000, false}, {1440, 1000, true}};
  for (const auto& c : cases)
    EXPECT_EQ(krCDisplayMode(c.width, c.height, 32).isWideScreenGet(), c.wide) << c.width << "x" << c.height;
  krCDisplayMode mode(1366, 768, 0);
  mode.aspect4By3Set();
  EXPECT_EQ(mode.widthGet(), 1024);
  // The new width comes from the height alone, so a width of 0 does no harm: 600 * 4 / 3 = 800.
  mode.sizeSet(0, 600);
  mode.aspect4By3Set();
  EXPECT_EQ(mode.widthGet(), 800);
}

}  // namespace

namespace {

// A machine without a switchable window: one mode, the device's own size.
class FixedDisplay : public krCDisplay {
 public:
  explicit FixedDisplay(krPoint size) : mSize(size) {}
  void start() { initialise(); }

 protected:
  // Answering false sends the display down the path with one fixed mode, whose size comes from
  // fixedDisplaySizeGet.
  bool isDesktopDo() override { return false; }
  krPoint fixedDisplaySizeGet() override { return mSize; }

 private:
  krPoint mSize;
};

TEST_F(Display, AFixedDisplayScalesTheCanvasToItsOneMode) {
  Services(1024, 768, true);
  FixedDisplay display(krPoint(800, 600));
  display.start();
  EXPECT_EQ(display.screenModesGet().size(), 1u);
  // No frame is needed here: start alone sets the transform. Both scales are 0.78125, and the root
  // stands at half of 800x600.
  EXPECT_EQ(display.scaleXGet(), 800.0f / 1024.0f);
  EXPECT_EQ(display.scaleYGet(), 600.0f / 768.0f);
  EXPECT_EQ(display.posGet().x, 400);
  EXPECT_EQ(display.posGet().y, 300);
  EXPECT_EQ(Output().find("Expecting only one screen mode"), std::string::npos) << Output();
  // A second mode breaks the rule of one mode for a fixed display. The next call reports it and
  // still applies a mode, the added one: 640 / 2 = 320 where it was 400.
  display.screenModeAdd(640, 480, 32);
  display.screenModeSet(false);
  EXPECT_EQ(OutputCount("Expecting only one screen mode in the list when working with a fixed size display."), 1);
  EXPECT_EQ(display.posGet().x, 320);
}

}  // namespace

namespace {

TEST_F(Display, ASecondCreateReportsAndReplacesTheDisplay) {
  Services(1366, 768, false);
  krIDisplay::create();
  krIDisplay::create();
  EXPECT_EQ(OutputCount("Already created krIDisplay."), 1) << Output();
  ASSERT_NE(krIDisplay::instanceGet(), nullptr);
  EXPECT_EQ(krIDisplay::instanceGet()->visibleCanvasWidthGet(), 1366);
  platformhost::PresentFrame();
}

}  // namespace

// The module's window client binds in the first runtime, inside the
// application, where the runtime hands out its entries as thunks of that
// runtime; after it ends and another starts, the display's calls reach the
// new runtime's window, never entries left from the old one.
TEST_F(Display, ASecondRuntimeGetsItsOwnWindowEntries) {
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      // The first run is torn down by hand so that the second gets a new runtime; the test
      // framework's own TearDown then ends the second.
      Display::TearDown();
      AppFramework::SetUp();
    }
    // Starts as 0x0 and is read after RunApp. A failed ASSERT inside the lambda leaves only the
    // lambda, and the size check below then fails too.
    std::pair<int, int> size;
    platformhost::RunApp([&] {
      Services(1366, 768, false);
      krIDisplay::create();
      krIDisplay* display = krIDisplay::instanceGet();
      ASSERT_NE(display, nullptr);
      Frame(display);
      size = platformhost::ClientSize();
      // Destroyed while its runtime is still running, so the display makes no window call after
      // the application has ended.
      krIDisplay::destroy();
    });
    // Eleven in both runs, not twenty-two in the second: the captured output starts afresh with
    // the fixture.
    EXPECT_EQ(OutputCount("SUPPORTED SCREEN MODE:"), 11) << "run " << run << "\n" << Output();
    EXPECT_EQ(OutputCount("error loading extension"), 0) << Output();
    EXPECT_EQ(size, std::make_pair(1366, 768));
  }
}

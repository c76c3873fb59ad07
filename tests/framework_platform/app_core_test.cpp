// The application object on the in-process runtime: its hooks run at their
// places in the start and the shut-down, a frame clamps long steps, quitting
// ends the loop after the frame is drawn, and a second shut-down is refused.
#include <string>
#include <vector>

#include "app_fixture.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krappcore/src/krCAutoTestManager.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"

using apptest::AppFramework;

namespace {

// Records every hook with what existed when it ran.
class RecordingApp : public krCAppCoreMain {
 public:
  // Both vectors belong to the fixture, so their entries can still be read after the application
  // is destroyed. The pointers have no initial value and the hooks write through them unchecked,
  // so they must be set before initialise().
  std::vector<std::string>* log;
  std::vector<s32>* frameSteps;

 protected:
  void Note(const char* hook) { log->push_back(hook); }
  void appDisplayCreate() override {
    // The suffix turns a missing precondition into a different entry: without a display the log
    // holds "appDisplayCreate/no display", and the comparison with the plain names fails.
    Note(krIDisplay::instanceGet() ? "appDisplayCreate" : "appDisplayCreate/no display");
    krCAppCoreMain::appDisplayCreate();
  }
  void notificationsGuiCreate() override { Note("notificationsGuiCreate"); }
  void screenFadeCreate() override { Note("screenFadeCreate"); }
  void softwareCursorCreate() override { Note("softwareCursorCreate"); }
  void extraSingletonsCreate() override { Note("extraSingletonsCreate"); }
  void savedDataCreate() override {
    Note("savedDataCreate");
    krCAppCoreMain::savedDataCreate();
  }
  void messageDispatchersDestroy() override {
    Note("messageDispatchersDestroy");
    krCAppCoreMain::messageDispatchersDestroy();
  }
  void extraServicesCreate() override { Note(mAppDisplay ? "extraServicesCreate" : "extraServicesCreate/no node"); }
  void messageDispatchersCreate() override {
    Note(krCEntityFactory::instanceGet() ? "messageDispatchersCreate" : "messageDispatchersCreate/no factory");
  }
  void firstGuiCreate() override {
    Note(krCAutoTestManager::instanceGet() ? "firstGuiCreate" : "firstGuiCreate/no tests");
    krCAppCoreMain::firstGuiCreate();
  }
  void shutdownPrepare() override { Note(krIRenderer::instanceGet() ? "shutdownPrepare" : "shutdownPrepare/no renderer"); }
  // The sense is reversed here: the suffix appears if the component factory still exists, so the
  // plain name proves it was already gone.
  void extraFactoriesDestroy() override {
    Note(krCComponentFactory::instanceGet() ? "extraFactoriesDestroy/factory left" : "extraFactoriesDestroy");
  }
  void extraServicesDestroy() override { Note("extraServicesDestroy"); }
  // Records the step as update() passes it on, after any clamping.
  void frameUpdate(s32 dt) override { frameSteps->push_back(dt); }
  void factoriesCreate() override {
    Note("factoriesCreate");
    krCAppCoreMain::factoriesCreate();
  }
};

class AppCore : public AppFramework {
 protected:
  void SetUp() override {
    // The base goes first because it starts the runtime, and RomWrite needs that runtime's rom
    // folder.
    AppFramework::SetUp();
    RomWrite("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
  }
  RecordingApp* Start() {
    auto* app = new RecordingApp();
    app->log = &hooks;
    app->frameSteps = &steps;
    // The test never deletes the object itself; it ends the application through
    // krCAppCoreMain::destroy().
    krCAppCoreMain::instanceSet(app);
    app->initialise();
    return app;
  }
  std::vector<std::string> hooks;
  std::vector<s32> steps;
};

// The whole life, from the start to a second shut-down, in one application run.
TEST_F(AppCore, StartFramesQuitAndShutDown) {
  // Each starting value is the opposite of, or differs from, what is expected below. A failed
  // ASSERT leaves only the lambda, so the checks after RunApp still run and must not pass on
  // untouched values.
  bool quitFirst = true, quitAfter = false;
  int notCreated = -1;
  platformhost::RunApp([&] {
    RecordingApp* app = Start();
    ASSERT_EQ(krCAppCoreMain::instanceGet(), app);
    ASSERT_NE(app->appDisplayGet(), nullptr);
    EXPECT_EQ(app->appDisplayGet()->nameGet(), krStr("AppDisplay"));
    EXPECT_EQ(krCAutoTestManager::instanceGet()->appDisplayGet(), app->appDisplayGet());
    EXPECT_EQ(krIRenderer::instanceGet()->maxSpritesGet(), 1024);
    EXPECT_EQ(krIRenderer::instanceGet()->maxMaterialChangesGet(), 1024);
    auto* child = new krINode(krStr("Child"));
    app->appDisplayChildAdd(child);
    EXPECT_EQ(app->appDisplayNodeFind(krStr("Child")), child);
    EXPECT_EQ(app->appDisplayNodeFind(krStr("Missing")), nullptr);

    // 201 is just over the limit and reaches frameUpdate as 16, while 200 and -5 arrive unchanged.
    quitFirst = app->update(201);
    app->update(200);
    app->update(-5);
    // Quitting is requested before the call, yet this update still records its step of 16 and only
    // then reports true.
    app->quitSet(true);
    quitAfter = app->update(16);
    EXPECT_FALSE(krIRenderer::instanceGet()->batchOpen());

    krCAppCoreMain::destroy();
    // Emptied between the two calls so that the count covers the second destroy() alone.
    OutputClear();
    krCAppCoreMain::destroy();
    notCreated = OutputCount("Not created.");
  });
  // The first ten entries come from initialise() and the last four from the first destroy(). The
  // second destroy() must add none.
  const std::vector<std::string> expected = {
      "savedDataCreate",       "appDisplayCreate",    "extraServicesCreate",   "factoriesCreate",
      "messageDispatchersCreate", "notificationsGuiCreate", "screenFadeCreate", "extraSingletonsCreate",
      "softwareCursorCreate",  "firstGuiCreate",      "shutdownPrepare",          "extraFactoriesDestroy",
      "extraServicesDestroy",  "messageDispatchersDestroy"};
  EXPECT_EQ(hooks, expected);
  EXPECT_EQ(krCAppCoreMain::instanceGet(), nullptr);
  EXPECT_FALSE(quitFirst);
  EXPECT_TRUE(quitAfter);
  EXPECT_EQ(steps, (std::vector<s32>{16, 200, -5, 16}));
  EXPECT_EQ(notCreated, 1);
}

}  // namespace

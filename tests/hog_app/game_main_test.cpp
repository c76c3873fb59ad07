// The game's application object in one process: made twice, the second
// replaces the first with a report; it keeps running until the quit flag;
// its factories are the game's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CGameSpecificMain.h"
#include "app_fixture.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {

// The search starts again one character after each hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
int CountIn(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The game's object made as its module's create makes it, counting its ends
// and keeping the log of its life (the next start begins a new one).
class TestGame : public CGameSpecificMain {
 public:
  // The new object is handed to start and not kept here; its end is seen only through the
  // destructor's count.
  static void Start() { start(new TestGame()); }
  // Runs before the base class's destructor, while the log still belongs to this object's life. If
  // the log can't be opened, sLastLog becomes empty.
  ~TestGame() override {
    ++sDeleted;
    std::ifstream in(enginehost::RamFolder() + "/log.txt", std::ios::binary);
    sLastLog.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Static, because the tests read both values after the object that set them is gone.
  static int sDeleted;
  static std::string sLastLog;
};
int TestGame::sDeleted = 0;
std::string TestGame::sLastLog;

class GameMain : public apptest::AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    RomWrite("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
    // The count lives as long as the test process, so each test starts it from zero.
    TestGame::sDeleted = 0;
  }
};

TEST_F(GameMain, ASecondStartReplacesTheFirstThatKeepsRunningUntilQuit) {
  // An ASSERT inside the lambda leaves only the lambda, and the checks after RunApp still run. The
  // starting values (false, -1) are ones those checks reject, so an early exit can't pass as
  // success.
  bool running[3] = {};
  krCAppCoreMain* first = nullptr;
  krCAppCoreMain* second = nullptr;
  int deletedBySecond = -1, reports = -1;
  bool gameServices = false, builds = false;
  platformhost::RunApp([&] {
    TestGame::Start();
    first = krCAppCoreMain::instanceGet();
    ASSERT_NE(first, nullptr);
    // update returns true once the application should end, so the negated result means "still
    // running".
    running[0] = !first->update(16);
    OutputClear();
    TestGame::Start();
    second = krCAppCoreMain::instanceGet();
    // Read right after the second start: 1 here shows that the first object was deleted by that
    // start and not by the later destroy, which brings the count to 2.
    deletedBySecond = TestGame::sDeleted;
    // The text was kept by the first object's destructor, so the report must already have been in
    // the log when that object went.
    reports = CountIn(TestGame::sLastLog, "ERROR(CGameSpecificMain::create) Already created.");
    ASSERT_NE(second, nullptr);
    // The new object runs with the game's services of its own.
    gameServices = krCHogGlobalSavedData::instanceGet() && krCHogUserSavedData::instanceGet() && krCHogMessageDispatcher::instanceGet() &&
                   krCHogEntityFactory::instanceGet();
    krCEntity entity(krStr("PCK-cup"));
    builds = entity.componentAdd(krNIds::krCSpriteComponent) && entity.componentAdd(krNIds::krCNameComponent) &&
             dynamic_cast<krCNameComponent*>(entity.componentGet(krNIds::krCNameComponent));
    running[1] = !second->update(16);
    // The same object is updated before and after the flag is set, so the flag is the one thing
    // the test changes between running[1] and running[2].
    second->quitSet(true);
    running[2] = !second->update(16);
    krCAppCoreMain::destroy();
  });
  EXPECT_TRUE(running[0]);
  EXPECT_EQ(deletedBySecond, 1);
  EXPECT_EQ(reports, 1) << TestGame::sLastLog;
  EXPECT_TRUE(gameServices);
  EXPECT_TRUE(builds);
  EXPECT_TRUE(running[1]);
  EXPECT_FALSE(running[2]);
  EXPECT_EQ(TestGame::sDeleted, 2);
  EXPECT_EQ(krCAppCoreMain::instanceGet(), nullptr);
}

TEST_F(GameMain, TheFactoryBuildsTheGamesSevenTypesByName) {
  std::vector<std::string> missing;
  bool frameworkAndHog = false;
  platformhost::RunApp([&] {
    TestGame::Start();
    krCComponentFactory* factory = krCComponentFactory::instanceGet();
    // Each name gets a fresh entity that ends with its turn of the loop, before the application is
    // destroyed. Failures are collected, so one run names every missing type.
    for (const char* name : {"CGameSpecificCollectionListener", "CGameSpecificAchievementsComponent",
                             "CAchievementEffectScreen", "krCInGameShopGui", "krCInGameShopItemPopupGui",
                             "krCAchievementsScreen", "krCBonusCollectionScreen"}) {
      krCEntity entity(krStr("probe"));
      if (!factory->componentTypeExists(krCUniqueId(krStr(name))) || !entity.componentAdd(krCUniqueId(krStr(name))))
        missing.push_back(name);
    }
    // The game's own types must come on top of those of the framework and the hidden-object core,
    // all through one factory.
    frameworkAndHog = factory->componentTypeExists(krNIds::krCSpriteComponent) &&
                      factory->componentTypeExists(krNIds::krCTappableCollectableComponent);
    krCAppCoreMain::destroy();
  });
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_TRUE(frameworkAndHog);
}

}  // namespace

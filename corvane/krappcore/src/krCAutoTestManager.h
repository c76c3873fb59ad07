// The automatic level tests: two robots that drive the game without a player
// (one loads and skips every level, one taps each level until it is complete
// or its time is up). The manager decides at start and after each profile
// creation whether one runs: the application setting "autoTest" ("none",
// "levelLoad", "levelPlay"), else a new last profile named by one of the
// trigger settings. The robot runs as a component on the manager's entity
// "autoTestManager", a child of the node the application shows everything
// under.
#pragma once

#include "krcore/krIMessageListener.h"
#include "krcore/krStr.h"

class krCEntity;
class krIComponent;
class krINode;

class krCAutoTestManager : public krIMessageListener {
 public:
  // A second create reports and replaces the manager.
  static void create(krINode* appDisplay);
  static krCAutoTestManager* instanceGet();
  // Removes the profile the test left behind (see the .cpp) and the entity.
  static void destroy();
  ~krCAutoTestManager() override;

  krINode* appDisplayGet() const { return mAppDisplay; }
  krCEntity* entityGet() const { return mEntity; }
  // Whether a robot runs; the map and the sub-scenes ask.
  bool testComponentExists() const { return mTestComponent != nullptr; }
  // The same question where the manager may not exist (a level built
  // outside the application start): false then, without a report.
  static bool testRunningGet();

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  explicit krCAutoTestManager(krINode* appDisplay);
  void testStartCheck();

  krINode* mAppDisplay;              // not owned: the scene graph holds it
  krCEntity* mEntity = nullptr;      // owned by the scene graph below mAppDisplay
  krIComponent* mTestComponent = nullptr;// the robot on mEntity, null when none runs
  // The profile name the run may delete at shutdown: the one it created, or
  // the trigger name that started it. Empty when no test ran.
  krStr mProfileToRemove;
};

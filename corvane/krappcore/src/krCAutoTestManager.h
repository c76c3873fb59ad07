// The automatic level tests: a manager handed the node the application shows
// everything under. Running tests is not part of the framework yet; the
// manager keeps its node for them.
#pragma once

class krINode;

class krCAutoTestManager {
 public:
  // A second create reports and replaces the manager.
  static void create(krINode* appDisplay);
  static krCAutoTestManager* instanceGet();
  static void destroy();
  virtual ~krCAutoTestManager() = default;

  krINode* appDisplayGet() const { return mAppDisplay; }

 private:
  explicit krCAutoTestManager(krINode* appDisplay) : mAppDisplay(appDisplay) {}

  krINode* mAppDisplay;  // not owned: the scene graph holds it
};

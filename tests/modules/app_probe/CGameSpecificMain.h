// The test harness's application object: the framework's own start, frame
// and shut-down, with every hook recorded beside the services that exist when
// it runs, each frame's step and time recorded, chosen frames read back and
// the scenario named by [probe] scenario run at its frames (app_probe.cpp).
#pragma once

#include <string>
#include <vector>

#include "krappcore/src/krCAppCoreMain.h"

class CGameSpecificMain : public krCAppCoreMain {
 public:
  static void create();
  ~CGameSpecificMain() override;

 protected:
  void appDisplayCreate() override;
  void notificationsGuiCreate() override;
  void screenFadeCreate() override;
  void softwareCursorCreate() override;
  void extraSingletonsCreate() override;
  void savedDataCreate() override;
  void messageDispatchersDestroy() override;
  void extraServicesCreate() override;
  void messageDispatchersCreate() override;
  void firstGuiCreate() override;
  void shutdownPrepare() override;
  void extraFactoriesDestroy() override;
  void extraServicesDestroy() override;
  void frameUpdate(s32 dtMs) override;
  void factoriesCreate() override;

 private:
  void hookNote(const char* hook);
};

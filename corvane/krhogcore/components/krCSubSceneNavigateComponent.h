// A button that opens a close-up: its name holds the close-up's index after
// "SUB" (SUB2-NAV-garden opens sub-scene 2). It is shown while the close-up
// has something to do ("ActivateSubScene") and hidden when it has nothing
// left ("DeactivateSubScene"); a tap sends "OpenSubScene". Unless it is also
// a navigation button, sparkles follow it.
#pragma once

#include "krappcore/krIGestureHandlingComponent.h"

class krCSubSceneNavigateComponent : public krIGestureHandlingComponent {
 public:
  static constexpr const char* kSparkleFile = "particles/subScene.txt";

  explicit krCSubSceneNavigateComponent(krCEntity* owner) : krIGestureHandlingComponent(owner, true, false, false) {}
  ~krCSubSceneNavigateComponent() override = default;
  static krIComponent* create(krCEntity* owner);

  void targetIndexCalculate();
  s32 targetIndexGet() const { return mTargetIndex; }

  bool inputEnabledGet() override { return true; }
  void onTap() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  s32 mTargetIndex = 0;
};

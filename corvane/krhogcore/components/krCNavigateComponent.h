// A picture that leads somewhere else: a tap sends "navigateTap" with the
// name of its target scene, which the map level turns into a pop-up. The
// target is written in the entity's name after "NAV-" and may be redirected
// by a setting of that name in the current level. The enabled flag is the
// map's to set and the sub-scenes' to read; a disabled button still sends.
#pragma once

#include "krappcore/krIGestureHandlingComponent.h"
#include "krcore/krStr.h"

class krCVariableTable;

class krCNavigateComponent : public krIGestureHandlingComponent {
 public:
  explicit krCNavigateComponent(krCEntity* owner) : krIGestureHandlingComponent(owner, true, false, false) {}
  ~krCNavigateComponent() override = default;
  // Builds the component and fixes its target from the current level's settings.
  static krIComponent* create(krCEntity* owner);

  void targetCalculate(const krCVariableTable& settings);
  const krStr& targetGet() const { return mTarget; }
  void enabledSet(bool enabled) { mEnabled = enabled; }
  bool enabledGet() const { return mEnabled; }

  bool inputEnabledGet() override { return true; }
  void onTap() override;

 private:
  krStr mTarget;
  bool mEnabled = true;
};

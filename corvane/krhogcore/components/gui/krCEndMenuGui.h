// The end screen after the last level. Its continue button goes back to the
// main menu and records that no level is left, which sends the main menu's
// Continue to the map from then on.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCEndMenuGui : public krIGuiComponent {
 public:
  explicit krCEndMenuGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCEndMenuGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCEndMenuGui(owner); }

  // "CurrLev" becomes the finished-game marker and "mapLev" empty.
  static void noMoreLevelsSave();
  // The continue button once; a press after the marker is stored is not handled.
  bool onButtonClicked(krCButtonComponent* button) override;
};

// The game's component factory: takes the framework factory's place and knows,
// after the framework's own types, every component and screen of the
// hidden-object game.
#pragma once

#include "krcore/krCComponentFactory.h"

class krCHogComponentFactory : public krCComponentFactory {
 public:
  // Replaces any existing component factory (reported) and registers.
  static void create();
  ~krCHogComponentFactory() override = default;

 protected:
  krCHogComponentFactory() = default;
  void componentCreatorsRegister() override;
};

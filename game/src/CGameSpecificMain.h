// The game's application object. It runs the framework's application as it
// stands; the game's own singletons and component types join through the
// hooks once the hidden-object application class they hang on exists.
#pragma once

#include "krappcore/src/krCAppCoreMain.h"

class CGameSpecificMain : public krCAppCoreMain {
 public:
  // Makes the application, stores it as the instance and starts it; the
  // instance is null afterwards when the start was refused.
  static void create();
};

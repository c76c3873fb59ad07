// The dispatcher of the game-play messages (levels, collectables, sub-scenes,
// mini-games, completion), beside the GUI dispatcher and the input manager.
// It delivers exactly as every framework dispatcher does.
#pragma once

#include "krcore/krIMessageDispatcher.h"

class krCHogMessageDispatcher : public krIMessageDispatcher {
 public:
  // A second create reports and replaces the first dispatcher.
  static krCHogMessageDispatcher* create();
  static krCHogMessageDispatcher* instanceGet();
  static void destroy();
  ~krCHogMessageDispatcher() override = default;

 private:
  krCHogMessageDispatcher() = default;
};

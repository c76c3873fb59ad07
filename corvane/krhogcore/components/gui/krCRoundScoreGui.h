// The round score window at the end of a level. So far only its level-name
// tests: a level whose name holds "_" is played as a mini-game.
#pragma once

#include "krcore/krStr.h"

class krCRoundScoreGui {
 public:
  // Whether the level now shown is a puzzle level; false with no level.
  static bool currentLevelUnderscoreGet();
  static bool underscoreInNameGet(const krStr& name);
};

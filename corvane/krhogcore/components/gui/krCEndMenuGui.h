// The end screen after the last level. So far only the record that no level
// is left, which sends the main menu's Continue to the map from then on.
#pragma once

class krCEndMenuGui {
 public:
  static void noMoreLevelsSave();
};

// The notifications shown over the game. Its GUI layout is not read yet, so
// create adds nothing to the display root.
#pragma once

class krCNotificationsGui {
 public:
  static void create() {}
};

// The options window. Only the re-application of the stored display choices
// exists so far; the window itself (sliders and toggles) comes with the
// game's screens.
#pragma once

class krCOptionsGui {
 public:
  // Puts the current player's "FullScreen" and "CustomCursors" choices into
  // effect again (the application calls it when it is activated again).
  static void displaySettingsApply();
};

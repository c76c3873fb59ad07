// The fade of the whole screen to and from black. Its entity is not built
// yet, so create adds nothing to the display root.
#pragma once

class krCScreenFade {
 public:
  static void create() {}
};

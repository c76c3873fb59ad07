// The launcher the player starts: runs the runtime host from the launcher's own
// folder, waits for it, and always reports success.
#include "platform/launch.h"

int main(int, char**) {
  vkt::platform::LaunchSiblingAndWait("yulmarraGlenmorrow5");
  return 0;
}

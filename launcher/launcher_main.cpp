// The launcher the player starts: runs the runtime host from the launcher's own
// folder, waits for it, and ends as the host did, so that whoever started the
// game learns of a failure: the host's exit status, 128 + the signal that
// ended it, or a shell's 127 when there is no host beside it.
#include "platform/launch.h"

int main(int, char**) { return vkt::platform::LaunchSiblingAndWait("yulmarraGlenmorrow5"); }

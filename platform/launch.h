// Starting the runtime host from the launcher.
#pragma once

namespace vkt::platform {

// Starts the program of that name from the folder of the running program (never
// through a shell, never searched on PATH) and waits until it has ended.
// SIGTERM, SIGHUP and SIGINT that reach the running program meanwhile are
// passed on to the started one, and the wait goes on until it has ended.
// Returns how it ended, in the numbers a shell gives: its exit status, 128 +
// the signal that ended it (one passed on included), 127 when it is not
// there, 126 when it is there but could not be started.
int LaunchSiblingAndWait(const char* programName);

}  // namespace vkt::platform

// Starting the runtime host from the launcher.
#pragma once

namespace vkt::platform {

// Starts the program of that name from the folder of the running program (never
// through a shell, never searched on PATH) and waits until it has ended.
// SIGTERM, SIGHUP and SIGINT that reach the running program meanwhile are
// passed on to the started one, and the wait goes on until it has ended.
// Returns false when it could not be started.
bool LaunchSiblingAndWait(const char* programName);

}  // namespace vkt::platform

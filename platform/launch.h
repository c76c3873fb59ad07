// Starting the runtime host from the launcher.
#pragma once

namespace vkt::platform {

// Starts the program of that name from the folder of the running program (never
// through a shell, never searched on PATH) and waits until it has ended.
// Returns false when it could not be started.
bool LaunchSiblingAndWait(const char* programName);

}  // namespace vkt::platform

// Starting programs: always an argument vector, never a shell command line.
#pragma once

namespace vkt::platform {

enum class SpawnResult { Exited, StartFailed, StillRunning };

// Starts argv[0] with argv (null-terminated). With searchPath a bare name is looked
// up on PATH; otherwise argv[0] is a path. Waits up to timeoutMs for the program to
// end; a program still running then is left running.
SpawnResult ProcessRunAndWait(const char* const* argv, bool searchPath, int timeoutMs, int* exitCode);

}  // namespace vkt::platform

// The runtime host program: starts the message thread, runs the loader once
// and stops the message thread again.
#include "core/crash/crash.h"
#include "core/loader/loader.h"
#include "core/thread/thread.h"
#include "platform/system_memory.h"

int main(int, char**) {
  // A fault or an abort anywhere in the host from here on is logged.
  CrashHandlingStart();
  // The host's own command line is not passed on: an application receives its
  // arguments only through the configuration section "commandline".
  // Scene changes free and load pictures of the same sizes again and again.
  vkt::platform::ProcessMemoryKeepFreed();
  vktOSThreadStart();
  LoaderMain();
  vktOSThreadStop();
  // A host whose game crashed, or that could not run its game, says so to
  // whoever started it; what went wrong has been shown in the error dialog
  // (standard error headless) and the crash written to its log.
  if (s32 crashed = CrashExitStatus()) return crashed;
  if (LoaderFailureSeen()) return LoaderFailureExitCode();
  return 0;
}

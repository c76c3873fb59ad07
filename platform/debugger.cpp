#include "platform/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vkt::platform {

// A tracer (gdb, lldb, strace) shows as a non-zero TracerPid of the process.
bool DebuggerAttached() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool attached = false;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      attached = std::strtol(line + 10, nullptr, 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return attached;
}

void DebuggerBreakIfAttached() {
  if (DebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace vkt::platform

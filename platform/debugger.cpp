#include "platform/debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace vkt::platform {

// A tracer (gdb, lldb, strace) shows as a non-zero TracerPid of the process.
// Read with plain system calls into a stack buffer: the crash report asks
// this inside a fault, where the heap may be broken.
bool DebuggerAttached() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  size_t used = 0;
  while (used + 1 < sizeof text) {
    ssize_t n = ::read(fd, text + used, sizeof text - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  text[used] = '\0';
  const char* field = std::strstr(text, "\nTracerPid:");
  if (!field) return false;
  field += 11;
  while (*field == ' ' || *field == '\t') ++field;
  // Any pid other than a lone 0 is a tracer.
  return *field >= '0' && *field <= '9' && !(field[0] == '0' && (field[1] == '\n' || field[1] == '\0'));
}

void DebuggerBreakIfAttached() {
  if (DebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace vkt::platform

#include "platform/event_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace vkt::platform {

namespace {

// Opened on the first event; -1 when tracing is off.
int TraceFd() {
  static const int fd = [] {
    const char* path = std::getenv("VKT_TRACE_FILE");
    if (!path || !*path) return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

// One write a line, so lines of several threads never mix.
void TraceLine(const char* text, int length) {
  if (length <= 0) return;
  if (length > 1023) length = 1023;
  ssize_t written = ::write(TraceFd(), text, static_cast<size_t>(length));
  (void)written;  // a lost trace line only costs the benchmark a figure
}

}  // namespace

void TraceFrame(uint64_t frame) {
  if (TraceFd() < 0) return;
  char line[64];
  int length = std::snprintf(line, sizeof line, "frame %llu %llu\n", static_cast<unsigned long long>(frame),
                             static_cast<unsigned long long>(ClockMonotonicNs()));
  TraceLine(line, length);
}

void TraceOpen(const char* hostPath) {
  if (TraceFd() < 0 || !hostPath) return;
  char line[1024];
  int length = std::snprintf(line, sizeof line, "open %llu %s\n", static_cast<unsigned long long>(ClockMonotonicNs()),
                             hostPath);
  if (length >= static_cast<int>(sizeof line)) {
    line[sizeof line - 2] = '\n';
    length = sizeof line - 1;
  }
  TraceLine(line, length);
}

}  // namespace vkt::platform

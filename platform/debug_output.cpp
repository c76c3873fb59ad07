/*
 * Sends debug text to standard error first and then to a log file, whose descriptor sits in one
 * atomic shared by the writer and the opener; -1 there means no log.
 */
#include "platform/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vkt::platform {

namespace {
std::atomic<int> g_logFd{-1};

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, text, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    length -= static_cast<size_t>(n);
  }
}
}  // namespace

void DebugOutputWrite(const char* text, size_t length) {
  WriteAll(STDERR_FILENO, text, length);
  int fd = g_logFd.load();
  if (fd >= 0) WriteAll(fd, text, length);
}

bool DebugLogOpen(const char* hostPath) {
  int fd = -1;
  if (hostPath && *hostPath) {
    fd = ::open(hostPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Returning before the exchange keeps the earlier log in use when the new one cannot be
    // opened.
    if (fd < 0) return false;
  }
  int old = g_logFd.exchange(fd);
  if (old >= 0) ::close(old);
  return true;
}

}  // namespace vkt::platform

#include "platform/launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace vkt::platform {

bool LaunchSiblingAndWait(const char* programName) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  char* slash = std::strrchr(self, '/');
  if (!slash) return false;
  slash[1] = 0;
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s%s", self, programName) >= static_cast<int>(sizeof path)) return false;
  char* argv[] = {path, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", path);
    return false;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace vkt::platform

/*
 * Spawns a program and polls for its end every 5 ms, so one loop handles both exit and timeout.
 * Time comes from the monotonic clock, which changes to the system date don't affect. The exit
 * check precedes the timeout check, so even a timeout of 0 looks once.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vkt::platform {

SpawnResult ProcessRunAndWait(const char* const* argv, bool searchPath, int timeoutMs, int* exitCode) {
  if (!argv || !argv[0] || !argv[0][0]) return SpawnResult::StartFailed;
  pid_t pid = 0;
  char* const* args = const_cast<char* const*>(argv);
  int rc = searchPath ? ::posix_spawnp(&pid, argv[0], nullptr, nullptr, args, environ)
                      : ::posix_spawn(&pid, argv[0], nullptr, nullptr, args, environ);
  // The C library reports a program that cannot be executed here, not as an exit status.
  if (rc != 0) return SpawnResult::StartFailed;

  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Death by a signal is reported as shells do, 128 plus its number: signal 9 gives 137.
      if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return SpawnResult::Exited;
    }
    if (done < 0 && errno != EINTR) return SpawnResult::StartFailed;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeoutMs) return SpawnResult::StillRunning;
    timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace vkt::platform

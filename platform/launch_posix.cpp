#include "platform/launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace vkt::platform {

namespace {

// The signals that end a program from outside: a terminal's interrupt, a
// closed terminal, and the polite request of a session's end or a process
// manager. The launcher passes each on to the host, which ends in its own
// way, and keeps waiting for it.
constexpr int kForwarded[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t g_host = 0;

void Forward(int signal) {
  const int saved = errno;
  if (g_host > 0) kill(static_cast<pid_t>(g_host), signal);
  errno = saved;
}

}  // namespace

int LaunchSiblingAndWait(const char* programName) {
  // A shell's numbers for a program it cannot find or cannot start.
  constexpr int kNotFound = 127, kNotStarted = 126;
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return kNotFound;
  self[n] = 0;
  char* slash = std::strrchr(self, '/');
  if (!slash) return kNotFound;
  slash[1] = 0;
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s%s", self, programName) >= static_cast<int>(sizeof path)) return kNotFound;
  char* argv[] = {path, nullptr};

  // The signals wait until the host's id is known, so none arrives between
  // the start and the handler knowing whom to pass it to. A signal this
  // program was started ignoring (nohup's hang-up) stays ignored, for the host too.
  sigset_t forwarded, before;
  sigemptyset(&forwarded);
  for (int signal : kForwarded) sigaddset(&forwarded, signal);
  sigprocmask(SIG_BLOCK, &forwarded, &before);
  struct sigaction handler {};
  handler.sa_handler = &Forward;
  sigemptyset(&handler.sa_mask);
  sigset_t reset;
  sigemptyset(&reset);
  struct sigaction previous[sizeof kForwarded / sizeof kForwarded[0]];
  bool installed[sizeof kForwarded / sizeof kForwarded[0]] = {};
  for (size_t i = 0; i < sizeof kForwarded / sizeof kForwarded[0]; ++i) {
    if (sigaction(kForwarded[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kForwarded[i], &handler, nullptr) == 0;
    sigaddset(&reset, kForwarded[i]);
  }

  // The host starts with the signal mask and handlers this program had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &before);
  posix_spawnattr_setsigdefault(&attributes, &reset);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const int started = posix_spawn(&pid, path, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (started == 0) g_host = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);

  if (started != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", path, std::strerror(started));
  } else {
    // Waited for without collecting it, so that its id cannot pass to another
    // process while a signal may still be sent to it.
    siginfo_t ended;
    while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
  }

  sigprocmask(SIG_BLOCK, &forwarded, nullptr);
  g_host = 0;
  int result = started == ENOENT ? kNotFound : kNotStarted;
  if (started == 0) {
    int status = 0;
    pid_t collected;
    while ((collected = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A host ended by a signal, one passed on from here too, is told by the
    // number a shell shows for it; this program itself ends normally.
    if (collected != pid) {
      // Collected by the system (this program was started with SIGCHLD
      // ignored): how it ended is lost, and success cannot be claimed.
      std::fprintf(stderr, "cannot learn how %s ended: %s\n", path, std::strerror(errno));
      result = 1;
    } else if (WIFSIGNALED(status)) {
      result = 128 + WTERMSIG(status);
    } else {
      result = WEXITSTATUS(status);
    }
  }
  for (size_t i = 0; i < sizeof kForwarded / sizeof kForwarded[0]; ++i)
    if (installed[i]) sigaction(kForwarded[i], &previous[i], nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}

}  // namespace vkt::platform

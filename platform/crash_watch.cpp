// The crash watch: a thread of its own that ends the process when the report
// of a fault has not finished in time, or when the process runs on past its
// run-time limit, and a second one that runs what a report needs outside the
// fault. Everything the faulting side does is a store to a lock-free atomic, a
// sem_post or a pause, all safe inside a signal handler.
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/crash_signals.h"

namespace vkt::platform {

namespace {

constexpr int kLimitMs = 10000;
// How long a process asked to end at its run-time limit may take to do so.
constexpr int kQuitGraceMs = 30000;
// The status of a process the run-time limit's watch ends, as a shell shows a
// program that a timer's signal ended.
constexpr int kQuitStatus = 128 + SIGALRM;
// The deadline while there is none: stopped, or held for a person.
constexpr int64_t kNoDeadline = INT64_MAX;

struct CrashWatch {
  sem_t wake;
  std::atomic<bool> made{false};
  std::atomic<int> status{0};  // 0 while stopped
  std::atomic<int64_t> deadlineMs{kNoDeadline};
  // The run-time limit's; a fault's report, while one runs, goes first.
  std::atomic<int64_t> quitDeadlineMs{kNoDeadline};
};
CrashWatch g_watch;

// The thread that runs a report's work outside the fault.
struct OutsideFault {
  sem_t start;
  std::atomic<void (*)(void*)> work{nullptr};
  std::atomic<void*> argument{nullptr};
  std::atomic<int> status{0};
};
OutsideFault g_outside;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Wake() {
  if (g_watch.made.load(std::memory_order_acquire)) sem_post(&g_watch.wake);
}

// Until a post comes, or at most `ms`.
void WaitForPost(int64_t ms) {
  if (ms == kNoDeadline) {
    while (sem_wait(&g_watch.wake) != 0 && errno == EINTR) {
    }
    return;
  }
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += static_cast<time_t>(ms / 1000);
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
  if (until.tv_nsec >= 1000000000) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000;
  }
  while (sem_timedwait(&g_watch.wake, &until) != 0 && errno == EINTR) {
  }
}

// "<text><number>" into out; the length.
size_t WithNumber(char* out, size_t used, const char* text, int number) {
  while (*text) out[used++] = *text++;
  char digits[12];
  int n = 0;
  unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n > 0) out[used++] = digits[--n];
  return used;
}

// "<what> within <seconds> s<why>: the host ends with status <status>" on
// standard error, then the end.
[[noreturn]] void EndProcess(const char* what, int limitMs, const char* why, int status) {
  char line[160];
  size_t used = WithNumber(line, 0, what, limitMs / 1000);
  used = WithNumber(line, used, why, status);
  line[used++] = '\n';
  ssize_t ignored = ::write(STDERR_FILENO, line, used);
  (void)ignored;
  _exit(status);
}

// Waits toward a deadline: true once it has passed, false after a post or a
// part of the wait (the caller looks at the state again).
bool PassedAfterWaiting(int64_t deadline) {
  if (deadline == kNoDeadline) {
    WaitForPost(kNoDeadline);
    return false;
  }
  const int64_t left = deadline - NowMs();
  if (left <= 0) return true;
  WaitForPost(left);
  return false;
}

void* WatchLoop(void*) {
  for (;;) {
    const int status = g_watch.status.load(std::memory_order_acquire);
    if (status != 0) {
      const int64_t deadline = g_watch.deadlineMs.load(std::memory_order_acquire);
      // Held, resumed or stopped in the meantime: look again.
      if (PassedAfterWaiting(deadline) && g_watch.status.load(std::memory_order_acquire) == status &&
          g_watch.deadlineMs.load(std::memory_order_acquire) == deadline)
        EndProcess("The crash report did not finish within ", kLimitMs, " s: the host ends with status ", status);
      continue;
    }
    const int64_t quitDeadline = g_watch.quitDeadlineMs.load(std::memory_order_acquire);
    // A fault came, or the limit was moved or taken away, in the meantime: look again.
    if (PassedAfterWaiting(quitDeadline) && g_watch.status.load(std::memory_order_acquire) == 0 &&
        g_watch.quitDeadlineMs.load(std::memory_order_acquire) == quitDeadline)
      EndProcess("The host did not end within ", kQuitGraceMs, " s of its run-time limit: it ends with status ",
                 kQuitStatus);
  }
}

void* OutsideLoop(void*) {
  for (;;) {
    while (sem_wait(&g_outside.start) != 0 && errno == EINTR) {
    }
    void (*work)(void*) = g_outside.work.load(std::memory_order_acquire);
    if (!work) continue;
    work(g_outside.argument.load(std::memory_order_acquire));
    _exit(g_outside.status.load(std::memory_order_acquire));
  }
}

// A thread that takes no signal: one sent to the process goes to a thread
// that does the program's work, and a fault of its own ends the process.
bool MakeThread(void* (*entry)(void*), const char* name) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread;
  const bool made = pthread_create(&thread, &attributes, entry, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
  if (made) pthread_setname_np(thread, name);
  return made;
}

}  // namespace

bool CrashWatchPrepare() {
  // Tried once for the process: a thread made waits on its semaphore for ever.
  static const bool made = [] {
    if (sem_init(&g_watch.wake, 0, 0) != 0 || sem_init(&g_outside.start, 0, 0) != 0) return false;
    if (!MakeThread(WatchLoop, "crash-watch") || !MakeThread(OutsideLoop, "crash-report")) return false;
    g_watch.made.store(true, std::memory_order_release);
    return true;
  }();
  return made;
}

void CrashRunOutsideFault(void (*work)(void* argument), void* argument, int status) {
  g_outside.status.store(status, std::memory_order_release);
  g_outside.argument.store(argument, std::memory_order_release);
  g_outside.work.store(work, std::memory_order_release);
  sem_post(&g_outside.start);
  for (;;) pause();
}

void CrashWatchStart(int status) {
  if (status <= 0) return;
  // The first fault's report is the one watched; a fault that comes while it
  // runs neither moves its deadline nor its status.
  int expected = 0;
  if (!g_watch.status.compare_exchange_strong(expected, status, std::memory_order_acq_rel)) return;
  g_watch.deadlineMs.store(NowMs() + kLimitMs, std::memory_order_release);
  Wake();
}

void CrashWatchStop() {
  g_watch.status.store(0, std::memory_order_release);
  g_watch.deadlineMs.store(kNoDeadline, std::memory_order_release);
  Wake();
}

void CrashWatchHold() {
  if (g_watch.status.load(std::memory_order_acquire) != 0)
    g_watch.deadlineMs.store(kNoDeadline, std::memory_order_release);
}

void CrashWatchResume() {
  if (g_watch.status.load(std::memory_order_acquire) == 0) return;
  g_watch.deadlineMs.store(NowMs() + kLimitMs, std::memory_order_release);
  Wake();
}

int CrashWatchLimitMs() { return kLimitMs; }

bool QuitWatchArm(int limitMs) {
  if (!CrashWatchPrepare()) return false;
  g_watch.quitDeadlineMs.store(NowMs() + (limitMs > 0 ? limitMs : 0) + kQuitGraceMs, std::memory_order_release);
  Wake();
  return true;
}

void QuitWatchDisarm() {
  g_watch.quitDeadlineMs.store(kNoDeadline, std::memory_order_release);
  Wake();
}

int QuitWatchGraceMs() { return kQuitGraceMs; }
int QuitWatchStatus() { return kQuitStatus; }

}  // namespace vkt::platform

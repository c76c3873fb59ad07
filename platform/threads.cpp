/*
 * Wraps pthreads, POSIX semaphores and pthread keys in small heap-allocated handles and slot
 * numbers. A new thread reports its id through a block on the creator's stack, so creation waits
 * for that handshake. The lock adds an owner id and a depth to a plain mutex, which makes it
 * recursive and lets a caller drop all levels and later take them back. Timed waits on locks and
 * semaphores share one monotonic deadline helper, so changes to the wall clock don't affect them.
 */
#include "platform/threads.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vkt::platform {

namespace {

timespec MonotonicDeadline(int32_t timeoutMs) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += timeoutMs / 1000;
  ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

thread_local uint32_t t_threadId = 0;

}  // namespace

// ---- Threads ----

struct OsThread {
  pthread_t handle;
};

namespace {

// Lives on the stack of OsThreadCreate and is valid only until `started` is posted.
struct StartBlock {
  OsThreadEntry entry;
  void* argument;
  sem_t started;
  uint32_t threadId;
};

void* ThreadTrampoline(void* p) {
  auto* block = static_cast<StartBlock*>(p);
  // Entry and argument are copied out first, because the block may be gone as soon as the
  // semaphore is posted.
  OsThreadEntry entry = block->entry;
  void* argument = block->argument;
  block->threadId = OsThreadCurrentId();
  sem_post(&block->started);  // the creator frees the block after this
  entry(argument);
  return nullptr;
}

}  // namespace

OsThread* OsThreadCreate(OsThreadEntry entry, void* argument, size_t stackSize, uint32_t* threadId) {
  auto* thread = new (std::nothrow) OsThread{};
  if (!thread) return nullptr;
  StartBlock block{entry, argument, {}, 0};
  sem_init(&block.started, 0, 0);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize) {
    if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN)) stackSize = static_cast<size_t>(PTHREAD_STACK_MIN);
    // Rounds up to whole 4096-byte units: 70000 becomes 73728.
    stackSize = (stackSize + 4095) & ~size_t{4095};
    pthread_attr_setstacksize(&attr, stackSize);
  }
  int rc = pthread_create(&thread->handle, &attr, ThreadTrampoline, &block);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    sem_destroy(&block.started);
    delete thread;
    return nullptr;
  }
  // A signal can end sem_wait early; returning then would destroy the block while the new thread
  // still uses it.
  while (sem_wait(&block.started) != 0 && errno == EINTR) {
  }
  sem_destroy(&block.started);
  if (threadId) *threadId = block.threadId;
  return thread;
}

bool OsThreadJoin(OsThread* thread) {
  if (!thread) return false;
  if (pthread_join(thread->handle, nullptr) != 0) return false;
  delete thread;
  return true;
}

void OsThreadForget(OsThread* thread) {
  if (!thread) return;
  pthread_detach(thread->handle);
  delete thread;
}

void OsThreadExitCurrent() { pthread_exit(nullptr); }

uint32_t OsThreadCurrentId() {
  // The kernel's thread id is never 0, so 0 can mean "not asked yet" here and "free" in
  // OsLock::owner.
  if (!t_threadId) t_threadId = static_cast<uint32_t>(syscall(SYS_gettid));
  return t_threadId;
}

void OsSleepMs(uint32_t milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted relative sleep writes the time left into ts, so the retry sleeps only the
  // remainder.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
  }
}

int64_t OsMonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- Lock object ----

struct OsLock {
  pthread_mutex_t mutex;
  std::atomic<uint32_t> owner{0};  // OS thread id, 0 when free
  uint32_t depth = 0;              // touched only by the owner
};

OsLock* OsLockCreate() {
  auto* lock = new (std::nothrow) OsLock;
  if (!lock) return nullptr;
  pthread_mutex_init(&lock->mutex, nullptr);
  return lock;
}

void OsLockDestroy(OsLock* lock) {
  if (!lock) return;
  pthread_mutex_destroy(&lock->mutex);
  delete lock;
}

bool OsLockAcquire(OsLock* lock, int32_t timeoutMs) {
  uint32_t self = OsThreadCurrentId();
  // Relaxed order is enough: only this thread ever stores its own id, so a match can't be stale,
  // and the mutex orders the guarded data.
  if (lock->owner.load(std::memory_order_relaxed) == self) {
    ++lock->depth;
    return true;
  }
  int rc;
  if (timeoutMs == 0) {
    rc = pthread_mutex_trylock(&lock->mutex);
  } else if (timeoutMs < 0) {
    rc = pthread_mutex_lock(&lock->mutex);
  } else {
    timespec deadline = MonotonicDeadline(timeoutMs);
    rc = pthread_mutex_clocklock(&lock->mutex, CLOCK_MONOTONIC, &deadline);
  }
  if (rc != 0) return false;
  lock->owner.store(self, std::memory_order_relaxed);
  lock->depth = 1;
  return true;
}

bool OsLockRelease(OsLock* lock) {
  if (lock->owner.load(std::memory_order_relaxed) != OsThreadCurrentId()) return false;
  if (--lock->depth == 0) {
    // The owner is cleared before the unlock; afterwards the next holder may already have stored
    // its id, and this store would wipe it out.
    lock->owner.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&lock->mutex);
  }
  return true;
}

bool OsLockHeldByCaller(const OsLock* lock) {
  return lock->owner.load(std::memory_order_relaxed) == OsThreadCurrentId();
}

bool OsLockIsHeld(const OsLock* lock) { return lock->owner.load(std::memory_order_relaxed) != 0; }

uint32_t OsLockReleaseAll(OsLock* lock) {
  if (!OsLockHeldByCaller(lock)) return 0;
  uint32_t depth = lock->depth;
  // Folding the depth to 1 makes the single release below the one that unlocks the mutex.
  lock->depth = 1;
  OsLockRelease(lock);
  return depth;
}

void OsLockAcquireDepth(OsLock* lock, uint32_t depth) {
  if (!depth) return;
  OsLockAcquire(lock, -1);
  // The acquire has already counted one level, so a saved depth of 3 adds 2.
  lock->depth += depth - 1;
}

// ---- Semaphores ----

struct OsSemaphore {
  sem_t sem;
};

OsSemaphore* OsSemaphoreCreate(uint32_t initialCount) {
  if (initialCount > 0x7FFFFFFFu) return nullptr;
  auto* semaphore = new (std::nothrow) OsSemaphore;
  if (!semaphore) return nullptr;
  if (sem_init(&semaphore->sem, 0, initialCount) != 0) {
    delete semaphore;
    return nullptr;
  }
  return semaphore;
}

void OsSemaphoreDestroy(OsSemaphore* semaphore) {
  if (!semaphore) return;
  sem_destroy(&semaphore->sem);
  delete semaphore;
}

bool OsSemaphorePost(OsSemaphore* semaphore) { return sem_post(&semaphore->sem) == 0; }

bool OsSemaphoreWait(OsSemaphore* semaphore, int32_t timeoutMs) {
  int rc;
  if (timeoutMs == 0) {
    while ((rc = sem_trywait(&semaphore->sem)) != 0 && errno == EINTR) {
    }
  } else if (timeoutMs < 0) {
    while ((rc = sem_wait(&semaphore->sem)) != 0 && errno == EINTR) {
    }
  } else {
    timespec deadline = MonotonicDeadline(timeoutMs);
    // The deadline is absolute, so retrying after a signal doesn't lengthen the wait.
    while ((rc = sem_clockwait(&semaphore->sem, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
  }
  return rc == 0;
}

int32_t OsSemaphoreValue(OsSemaphore* semaphore) {
  int value = 0;
  if (sem_getvalue(&semaphore->sem, &value) != 0 || value < 0) return 0;
  return value;
}

// ---- Thread-local slots ----

int32_t OsTlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) return -1;
  // Slots are signed and negative means failure, so a key that doesn't fit is given back.
  if (key > static_cast<pthread_key_t>(INT32_MAX)) {
    pthread_key_delete(key);
    return -1;
  }
  return static_cast<int32_t>(key);
}

void OsTlsFree(int32_t slot) {
  if (slot >= 0) pthread_key_delete(static_cast<pthread_key_t>(slot));
}

bool OsTlsSet(int32_t slot, void* value) {
  return slot >= 0 && pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

void* OsTlsGet(int32_t slot) { return slot >= 0 ? pthread_getspecific(static_cast<pthread_key_t>(slot)) : nullptr; }

}  // namespace vkt::platform

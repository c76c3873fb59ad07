// Thread id, mutexes and thread-specific keys (see kv_pthread.h).
#include "kvcrt/kv_pthread.h"

#include <cstring>

#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_thread_specific.h"

namespace kvcrt {
namespace {

// Guards the key array and the per-thread value blocks.
pthread_mutex_t g_keyMutex;

// Fills the record with no synchronisation, so the caller must be the only one using it.
void InitialiseRecord(pthread_mutex_t* mutex, s32 kind) {
  std::memset(mutex, 0, sizeof(*mutex));
  mutex->kind = kind;
  mutex->lock = KvThreadLockCreate();
  mutex->initialised = 1;
}

// A zero-filled record initialises itself, once, under the layer's lock.
void InitialiseOnFirstUse(pthread_mutex_t* mutex) {
  if (__atomic_load_n(&mutex->initialised, __ATOMIC_ACQUIRE)) return;
  KvCrtLock(kKvCrtLockLazyInit);
  // Tested again under the lock: another thread may have finished while this one waited, and a
  // second pass would replace a lock already in use.
  if (!mutex->initialised) {
    pthread_mutex_t fresh;
    InitialiseRecord(&fresh, 0);
    mutex->kind = fresh.kind;
    mutex->count = 0;
    mutex->owner = 0;
    mutex->lock = fresh.lock;
    // Stored last, with release order, so a thread whose acquire load sees 1 also sees the
    // finished lock field.
    __atomic_store_n(&mutex->initialised, 1, __ATOMIC_RELEASE);
  }
  KvCrtUnlock(kKvCrtLockLazyInit);
}

// Without the extension the key mutex does not lock: every thread is 4000.
struct KeyMutexScope {
  // The destructor unlocks only what the constructor really locked.
  bool locked;
  KeyMutexScope() : locked(pthread_mutex_lock(&g_keyMutex) == 0) {}
  ~KeyMutexScope() {
    if (locked) pthread_mutex_unlock(&g_keyMutex);
  }
};

}  // namespace

s32 pthread_self() { return KvThreadSelf(); }

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
  if (!KvThreadExtensionAvailable() || !mutex) return -1;
  // Cleared before the kind is checked, so a refused kind leaves a zero-filled record behind.
  std::memset(mutex, 0, sizeof(*mutex));
  s32 kind = 0;
  if (attributes) {
    kind = attributes->kind;
    if (kind != PTHREAD_MUTEX_NORMAL_ && kind != PTHREAD_MUTEX_RECURSIVE_ && kind != PTHREAD_MUTEX_ERRORCHECK_)
      return kMutexBadKind;
  }
  InitialiseRecord(mutex, kind);
  return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (!KvThreadExtensionAvailable() || !mutex) return -1;
  InitialiseOnFirstUse(mutex);
  const s32 self = pthread_self();
  // Read before the lock is held: only this thread stores its own id here, so a match means it
  // already owns the mutex. An id of 0 is excluded because 0 marks no owner.
  if (mutex->owner == self && self != 0) {
    if (mutex->kind != PTHREAD_MUTEX_RECURSIVE_) return kMutexBusy;
    ++mutex->count;
    return 0;
  }
  if (KvThreadLockAcquire(mutex->lock, -1) != 0) return kMutexBusy;
  mutex->owner = self;
  mutex->count = 1;
  return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  if (!KvThreadExtensionAvailable() || !mutex) return -1;
  InitialiseOnFirstUse(mutex);
  const s32 self = pthread_self();
  if (mutex->owner != self) return kMutexNotOwner;
  // Only the last unlock of a recursive mutex goes on: after three locks the count runs 2, 1, 0
  // and the runtime lock is released at 0.
  if (mutex->kind == PTHREAD_MUTEX_RECURSIVE_ && --mutex->count > 0) return 0;
  // Cleared before the release, because afterwards another thread may already have written its own
  // id. A failed release puts the owner back.
  mutex->owner = 0;
  if (KvThreadLockRelease(mutex->lock) != 0) {
    mutex->owner = self;
    return kMutexNotOwner;
  }
  return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  if (!KvThreadExtensionAvailable() || !mutex) return -1;
  // A record never locked has no runtime lock to destroy. The cleared record can be used again and
  // initialises itself anew.
  if (mutex->initialised && mutex->lock) KvThreadLockDestroy(mutex->lock);
  std::memset(mutex, 0, sizeof(*mutex));
  return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  if (!key) return -1;
  // Allocated before the key is created, so running out of memory uses up no key index.
  auto* record = static_cast<KeyRecord*>(KvCrtMalloc(sizeof(KeyRecord)));
  if (!record) return -1;
  s32 index;
  {
    // The inner block ends the scope right after the key is created, so the rest runs without the
    // mutex.
    KeyMutexScope scope;
    index = KvThreadKeyCreate(destructor);
  }
  if (index < 0) {
    KvCrtFree(record);
    return -1;
  }
  *record = {index, destructor};
  *key = record;
  return 0;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
  if (!key) return -1;
  KeyMutexScope scope;
  return KvThreadSpecificSet(key->index, const_cast<void*>(value));
}

void* pthread_getspecific(pthread_key_t key) {
  if (!key) return nullptr;
  return KvThreadSpecificGet(key->index);
}

}  // namespace kvcrt

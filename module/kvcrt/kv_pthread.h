// A small POSIX thread layer for module code that runtime threads call into:
// the thread id, mutexes and thread-specific data over the runtime's vktThread
// extension. The module creates no threads of its own.
#pragma once

#include "vkt/vkt_types.h"

namespace kvcrt {

constexpr s32 PTHREAD_MUTEX_NORMAL_ = 5;
constexpr s32 PTHREAD_MUTEX_RECURSIVE_ = 6;
constexpr s32 PTHREAD_MUTEX_ERRORCHECK_ = 7;
constexpr s32 kMutexBusy = 16;     // locked again by its owner (not recursive)
constexpr s32 kMutexNotOwner = 1;  // unlocked by another thread
constexpr s32 kMutexBadKind = 22;

// A zero-filled record is a valid mutex that initialises itself on first use.
struct pthread_mutex_t {
  s32 initialised;
  s32 kind;  // 0 without attributes, else 5, 6 or 7
  s32 count;
  s32 owner;  // thread id, 0 = none
  s32 lock;   // runtime lock
};
struct pthread_mutexattr_t {
  s32 kind;
};
struct KeyRecord {
  s32 index;
  void (*destructor)(void*);
};
using pthread_key_t = KeyRecord*;

// vktThread entry 4 when the extension is there, else 4000.
s32 pthread_self();
// 0; 22 for an unknown kind; -1 without the extension or without a mutex.
int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes);
// 0; 16 when the owner locks a non-recursive mutex again (at once) or the
// runtime lock fails; -1 without the extension.
int pthread_mutex_lock(pthread_mutex_t* mutex);
// 0; 1 when another thread owns it or the runtime lock fails; -1 without the extension.
int pthread_mutex_unlock(pthread_mutex_t* mutex);
int pthread_mutex_destroy(pthread_mutex_t* mutex);
// 0, or -1 when 128 keys exist. Destructors are kept and never called.
int pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
// 0, or -1 for a thread the runtime does not know (or out of memory).
int pthread_setspecific(pthread_key_t key, const void* value);
void* pthread_getspecific(pthread_key_t key);

}  // namespace kvcrt

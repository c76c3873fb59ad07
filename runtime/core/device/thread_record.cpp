/*
 * Keeps one zero-filled record per thread in thread-local storage, so a thread reaches its own
 * without a lock; the process-wide hooks give a wake semaphore to records created after they are
 * installed.
 */
#include "core/device/thread_record.h"

#include <cstdlib>

namespace {
thread_local ThreadRecord* t_record = nullptr;
const ThreadRecordHooks* g_hooks = nullptr;
}  // namespace

ThreadRecord* ThreadRecordGet() { return t_record; }

ThreadRecord* ThreadRecordCreate() {
  if (t_record) return t_record;
  auto* record = static_cast<ThreadRecord*>(std::calloc(1, sizeof(ThreadRecord)));
  if (!record) return nullptr;
  if (g_hooks && g_hooks->wakeCreate) record->wakeSemaphore = g_hooks->wakeCreate();
  t_record = record;
  return record;
}

void ThreadRecordRelease() {
  ThreadRecord* record = t_record;
  if (!record) return;
  // Cleared first, so code run by the hook finds no record.
  t_record = nullptr;
  if (g_hooks && g_hooks->wakeDestroy && record->wakeSemaphore) g_hooks->wakeDestroy(record->wakeSemaphore);
  std::free(record);
}

void ThreadRecordInstallHooks(const ThreadRecordHooks* hooks) { g_hooks = hooks; }

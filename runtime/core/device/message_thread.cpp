// The host's message thread: it owns the windows, serves calls marshalled to
// it (message 0x8400) and the waits on runtime semaphores it is asked to make
// (0x8401), and hands every other message to the window layer's handler. The
// window layer installs its handler and a pump that runs between messages
// (MessageThreadInstall), so it can take its own events in on this thread.
#include <atomic>

#include "core/device/device.h"
#include "core/memory/os_memory.h"
#include "core/thread/thread.h"
#include "display/media/media_device.h"
#include "platform/threads.h"

namespace plat = vkt::platform;

namespace {

// Allocated by MessageThreadPost and freed by PopMessage, or by vktOSThreadStop if the loop did
// not get to it.
struct Message {
  u32 message;
  u64 param1, param2;
  Message* next;
};

constexpr u32 kMessageQuit = 0x0012;

// The lock guards head and tail, and the queued semaphore is posted once per linked message. The
// loop posts the ended semaphore as its last act. Handler, pump, interval and thread id are
// atomics because they are read without the lock.
struct MessageThread {
  plat::OsThread* thread;
  std::atomic<u32> threadId{0};
  plat::OsLock* queueLock;
  plat::OsSemaphore* queued;
  plat::OsSemaphore* ended;
  Message* head;
  Message* tail;
  std::atomic<MessageHandler> handler{nullptr};
  std::atomic<MessagePump> pump{nullptr};
  std::atomic<s32> pumpIntervalMs{10};
};
MessageThread g_messages;

bool PopMessage(Message* out) {
  plat::OsLockAcquire(g_messages.queueLock, -1);
  Message* m = g_messages.head;
  if (m) {
    g_messages.head = m->next;
    // The tail has to go with the last node, or the next post would link its message to freed
    // memory.
    if (!g_messages.head) g_messages.tail = nullptr;
  }
  plat::OsLockRelease(g_messages.queueLock);
  if (!m) return false;
  *out = *m;
  vktFreeOS(m);
  return true;
}

void MessageLoop(void*) {
  for (;;) {
    MessagePump pump = g_messages.pump.load();
    // Without a pump there is nothing to do between messages, so the wait has no limit; with one
    // it lasts at most the interval.
    s32 wait = pump ? g_messages.pumpIntervalMs.load() : -1;
    if (plat::OsSemaphoreWait(g_messages.queued, wait)) {
      Message m;
      if (PopMessage(&m)) {
        if (m.message == kMessageQuit) break;
        // The runtime's own messages are matched before the installed handler, which therefore
        // does not see them. Other messages are dropped while no handler is installed.
        if (m.message == kMessageRunMarshalled) {
          OSThreadRunPending();
        } else if (m.message == kMessageSemWait) {
          OSThreadSemWaitMessage(static_cast<s32>(m.param1), static_cast<s32>(m.param2));
        } else if (m.message == kMessageMediaGraphEvent) {
          vktMediaDevice::DeliverGraphEvent(m.param1);
        } else if (MessageHandler handler = g_messages.handler.load()) {
          handler(m.message, m.param1, m.param2);
        }
      }
    }
    // Runs after a message and after a timeout alike, but not after the quit message, which leaves
    // the loop above.
    if (pump) pump();
  }
  // Zeroed before the ended semaphore is posted, so MessageThreadPost already refuses messages
  // when the stopping thread wakes.
  g_messages.threadId.store(0);
  plat::OsSemaphorePost(g_messages.ended);
}

}  // namespace

void MessageThreadInstall(MessageHandler handler, MessagePump pump, s32 pumpIntervalMs) {
  g_messages.handler.store(handler);
  // The interval is stored before the pump, so a loop that sees the new pump also reads its
  // interval. Zero or a negative interval becomes 10 ms.
  g_messages.pumpIntervalMs.store(pumpIntervalMs > 0 ? pumpIntervalMs : 10);
  g_messages.pump.store(pump);
}

// Starting twice is harmless: the second call returns 0. The lock and semaphores outlive
// vktOSThreadStop and are used again by the next start, and a start that failed halfway keeps
// those it did create.
s32 vktOSThreadStart() {
  if (g_messages.thread) return 0;
  if (!g_messages.queueLock) g_messages.queueLock = plat::OsLockCreate();
  if (!g_messages.queued) g_messages.queued = plat::OsSemaphoreCreate(0);
  if (!g_messages.ended) g_messages.ended = plat::OsSemaphoreCreate(0);
  if (!g_messages.queueLock || !g_messages.queued || !g_messages.ended) return 1;
  u32 id = 0;
  g_messages.thread = plat::OsThreadCreate(MessageLoop, nullptr, 0, &id);
  if (!g_messages.thread) return 1;
  // Until the id is stored, MessageThreadPost returns false and MessageThreadIsCurrent answers
  // false even on the new thread.
  g_messages.threadId.store(id);
  return 0;
}

void vktOSThreadStop() {
  if (!g_messages.thread) return;
  MessageThreadPost(kMessageQuit, 0, 0);
  // A loop stuck in a call is left behind rather than waited for.
  if (plat::OsSemaphoreWait(g_messages.ended, 200))
    plat::OsThreadJoin(g_messages.thread);
  else
    plat::OsThreadForget(g_messages.thread);
  g_messages.thread = nullptr;
  g_messages.threadId.store(0);
  // Messages posted but not served are freed without being run.
  while (Message* m = g_messages.head) {
    g_messages.head = m->next;
    vktFreeOS(m);
  }
  g_messages.tail = nullptr;
  // Takes off the counts of the messages just freed, so a restarted loop is not woken for an empty
  // queue.
  while (plat::OsSemaphoreWait(g_messages.queued, 0)) {
  }
}

// False means the message was not queued, because the thread is not running or memory ran out; a
// caller waiting for its effect must not go on waiting.
bool MessageThreadPost(u32 message, u64 param1, u64 param2) {
  if (!g_messages.thread || !g_messages.threadId.load()) return false;
  auto* m = static_cast<Message*>(vktMallocOS(sizeof(Message)));
  if (!m) return false;
  *m = {message, param1, param2, nullptr};
  plat::OsLockAcquire(g_messages.queueLock, -1);
  if (g_messages.tail)
    g_messages.tail->next = m;
  else
    g_messages.head = m;
  g_messages.tail = m;
  plat::OsLockRelease(g_messages.queueLock);
  // Posted after the node is linked, so the woken loop finds it.
  plat::OsSemaphorePost(g_messages.queued);
  return true;
}

u32 MessageThreadId() { return g_messages.threadId.load(); }
bool MessageThreadIsCurrent() {
  u32 id = g_messages.threadId.load();
  // An id of 0 means no thread is running and must not match a caller.
  return id && id == plat::OsThreadCurrentId();
}

// The socket poll that every device yield runs: the finished lookup, the
// connect attempts, then one poll() over the sockets whose callbacks want to
// hear of them. Between polls a watcher thread waits on the same sockets and
// wakes the yielding threads when one becomes ready, so a long yield does not
// sit on a socket's news.
#include "core/callback/callback.h"
#include "core/device/device.h"
#include "display/window/main_window.h"
#include "services/socket/socket_internal.h"

namespace plat = vkt::platform;

namespace {

plat::NetWatcher* g_watcher = nullptr;

struct Collected {
  s32 slot;
  u32 generation;
};

// The socket of this poll entry is still the one that was collected: a
// callback may have closed it (and another socket taken its slot) meanwhile.
bool StillOpen(const Collected& c) {
  return g_socket.used[c.slot] && g_socket.sockets[c.slot].generation == c.generation;
}

bool Registered(s32 slot, s32 id) {
  return CallbackIsRegistered(kDeviceSocket, id, SocketKey(SocketDescriptor(slot)), nullptr);
}

void Raise(s32 slot, s32 id) {
  CallbackRaise(kDeviceSocket, id, nullptr, 0, SocketKey(SocketDescriptor(slot)), false, nullptr, nullptr);
}

void OnWatcherReady(void*) { SocketWakeYields(); }

}  // namespace

void SocketWakeYields() {
  if (!WindowPostMessage(WINDOW_MSG_WAKE_YIELDS, 0, 0)) vktDeviceUnYieldThread(nullptr);
}

void SocketWatcherStart() {
  if (!g_watcher) g_watcher = plat::NetWatcherStart(&OnWatcherReady, nullptr);
}

void SocketWatcherStop() {
  plat::NetWatcherStop(g_watcher);
  g_watcher = nullptr;
}

void SocketWatcherSet(const plat::NetPollEntry* entries, size_t count) { plat::NetWatcherSet(g_watcher, entries, count); }

void vktSocketUpdate() {
  if (!SubsystemIsOn(SUBSYS_SOCKET)) return;
  SocketLookupDeliver();

  // Connect attempts first, in the order the sockets were opened; a connect
  // callback may close sockets, so the order is taken before.
  Collected order[kSocketCount];
  s32 count = g_socket.openCount;
  for (s32 i = 0; i < count; ++i) order[i] = {g_socket.openList[i], g_socket.sockets[g_socket.openList[i]].generation};
  for (s32 i = 0; i < count; ++i)
    if (StillOpen(order[i]) && Registered(order[i].slot, VKT_SOCKET_CB_CONNECT)) SocketConnectAttempt(order[i].slot, false);

  Collected collected[kSocketCount];
  plat::NetPollEntry entries[kSocketCount];
  s32 n = 0;
  for (s32 i = 0; i < count; ++i) {
    if (!StillOpen(order[i])) continue;
    s32 slot = order[i].slot;
    bool read = g_socket.sockets[slot].acceptArmed || Registered(slot, VKT_SOCKET_CB_READABLE);
    bool write = Registered(slot, VKT_SOCKET_CB_WRITABLE);
    if (!read && !write) continue;
    collected[n] = order[i];
    entries[n] = plat::NetPollEntry{g_socket.sockets[slot].os, read, write, false, false};
    ++n;
  }
  if (n == 0 || !plat::NetPollNow(entries, static_cast<size_t>(n))) {
    SocketWatcherSet(nullptr, 0);
    return;
  }

  for (s32 i = 0; i < n; ++i) {
    const Collected& c = collected[i];
    if (entries[i].writable && StillOpen(c)) Raise(c.slot, VKT_SOCKET_CB_WRITABLE);
    if (!entries[i].readable || !StillOpen(c)) continue;
    if (g_socket.sockets[c.slot].acceptArmed) {
      g_socket.sockets[c.slot].acceptArmed = 0;
      Raise(c.slot, VKT_SOCKET_CB_ACCEPT);
    }
    if (StillOpen(c)) Raise(c.slot, VKT_SOCKET_CB_READABLE);
  }

  // The watcher waits only on the sockets that had nothing to say now: those
  // that did are polled again by the next yield anyway, and watching them
  // would wake every yield at once for as long as they stay ready.
  s32 watched = 0;
  for (s32 i = 0; i < n; ++i)
    if (StillOpen(collected[i]) && !entries[i].readable && !entries[i].writable) entries[watched++] = entries[i];
  SocketWatcherSet(entries, static_cast<size_t>(watched));
}

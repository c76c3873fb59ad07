// The socket entries that act on one socket: connect, bind, listen, accept,
// the transfers, the address queries and the readiness callbacks; and the
// host's own names.
#include "core/callback/callback.h"
#include "core/error/error_store.h"
#include "core/text/text.h"
#include "services/socket/socket_internal.h"

namespace plat = vkt::platform;

namespace {

// Reports a decided connect: 0 for connected, 1 for failed. A pending attempt must not come here,
// because the raise would use up the callback and end the retries.
void RaiseConnect(s32 descriptor, s32 result) {
  // One-shot: the poll retries a connect only while its callback stays registered.
  CallbackRaise(kDeviceSocket, VKT_SOCKET_CB_CONNECT, &result, sizeof result, SocketKey(descriptor), true, nullptr,
                nullptr);
}

// Replaces the socket's callback of that id (none: removes it); the registry's result.
s32 SetCallback(s32 descriptor, s32 id, vktSocketCallbackFn callback, void* userData) {
  {
    // The suppression covers the removal only. Its block closes before the new callback is set, so
    // an error from that registration is still recorded.
    ErrorSuppressScope quiet;
    CallbackSocketSet(SocketKey(descriptor), id, nullptr, nullptr);
  }
  return callback ? CallbackSocketSet(SocketKey(descriptor), id, callback, userData) : 0;
}

// Hands the condition back so that an entry can test and report in one expression. Behind "slot <
// 0 ||" it is skipped for a bad descriptor, which SocketSlot has already recorded.
bool ParamCheck(bool ok, const char* what) {
  if (!ok) ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "%s", what);
  return ok;
}

// The socket's slot when it is a UDP socket; records UNSUPPORTED for TCP.
s32 DatagramSlot(s32 descriptor) {
  s32 slot = SocketSlot(descriptor);
  // The slot is tested first, since -1 would index before the table. Both failures return -1 with
  // their error recorded, so callers add none.
  if (slot >= 0 && g_socket.sockets[slot].type != VKT_SOCKET_UDP) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_UNSUPPORTED, 1, "Not a UDP socket");
    return -1;
  }
  return slot;
}

}  // namespace

// Serves the first call and the later retries, with the address kept in the record. A return of 1
// means pending or failed; only the callback tells these apart. For example, a first attempt
// ending in kInProgress records its error and returns 1 without a raise, and a retry ending in
// kIsConnected then raises 0.
s32 SocketConnectAttempt(s32 slot, bool first) {
  SocketRecord& s = g_socket.sockets[slot];
  s32 descriptor = SocketDescriptor(slot);
  bool connected = plat::NetConnect(s.os, s.peer.address, SocketPortFromRecord(&s.peer));
  // Read straight after the connect, before another socket call can replace the error.
  plat::NetError error = connected ? plat::NetError::kNone : plat::NetLastError();
  if (connected || error == plat::NetError::kIsConnected) {
    // Set before the raise, so a callback that runs at once already finds the socket bound.
    s.bound = 1;
    RaiseConnect(descriptor, 0);
    return 0;
  }
  if (first) SocketRecordLastError();
  bool stillConnecting = error == plat::NetError::kWouldBlock || error == plat::NetError::kInProgress ||
                         error == plat::NetError::kAlready;
  if (!stillConnecting) RaiseConnect(descriptor, 1);
  return 1;
}

s32 vktSocketConnect(s32 socket, const vktSocketAddress* address, vktSocketCallbackFn callback, void* userData) {
  if (!SocketModuleOn()) return 1;
  s32 slot = SocketSlot(socket);
  if (slot < 0 || !ParamCheck(address != nullptr, "No address")) return 1;
  // Registered before the attempt, which may raise the callback at once. With no callback given,
  // an earlier one stays in place.
  if (callback && SetCallback(socket, VKT_SOCKET_CB_CONNECT, callback, userData) != 0) return 1;
  // The record keeps its own copy because retries happen after this call has returned.
  vktMemCpy(&g_socket.sockets[slot].peer, address, sizeof *address);
  return SocketConnectAttempt(slot, true);
}

s32 vktSocketBind(s32 socket, const vktSocketAddress* address, vktBool reuse) {
  if (!SocketModuleOn()) return 1;
  s32 slot = SocketSlot(socket);
  if (slot < 0) return 1;
  SocketRecord& s = g_socket.sockets[slot];
  // A connect or a vktSocketSendTo sets bound as well, so an explicit bind has to come before
  // either.
  if (!ParamCheck(!s.bound, "Socket already bound")) return 1;
  u32 host = address ? address->address : 0;
  u16 port = address ? SocketPortFromRecord(address) : 0;
  // Taken for a null address and for a record whose port is 0. The port is in network order here,
  // so the setting is swapped: 5000 (0x1388) becomes 0x8813.
  if (port == 0) port = vktInetHtons(plat::NetClientPortSetting());
  if (!plat::NetBind(s.os, host, port, reuse != 0)) {
    SocketRecordLastError();
    return 1;
  }
  s.bound = 1;
  return 0;
}

s32 vktSocketListen(s32 socket, s32 backlog) {
  if (!SocketModuleOn()) return 1;
  s32 slot = SocketSlot(socket);
  if (slot < 0) return 1;
  if (!plat::NetListen(g_socket.sockets[slot].os, static_cast<u16>(backlog))) {
    SocketRecordLastError();
    return 1;
  }
  g_socket.sockets[slot].acceptArmed = 1;
  return 0;
}

s32 vktSocketAccept(s32 socket, vktSocketAddress* peer, vktSocketCallbackFn callback, void* userData) {
  if (!SocketModuleOn()) return 0;
  s32 slot = SocketSlot(socket);
  if (slot < 0) return 0;
  // Tested before NetAccept, so that with all 32 slots taken a waiting connection is not accepted
  // only to be closed for want of a slot.
  if (g_socket.openCount >= kSocketCount) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_TOO_MANY, 1, "No free vktSocket");
    return 0;
  }
  // The old callback is removed whatever the outcome and the new one is set only when no
  // connection was obtained. After a successful accept, a caller that wants to hear of the next
  // connection has to call again with its callback.
  SetCallback(socket, VKT_SOCKET_CB_ACCEPT, nullptr, nullptr);
  u32 address = 0;
  u16 port = 0;
  int os = plat::NetAccept(g_socket.sockets[slot].os, &address, &port);
  if (os < 0) {
    // Level 0: an empty queue is the usual answer of a poll-driven accept.
    SocketRecordLastError(0);
    if (callback) SetCallback(socket, VKT_SOCKET_CB_ACCEPT, callback, userData);
    return 0;
  }
  s32 accepted = SocketSetUp(os, VKT_SOCKET_TCP);
  // SocketSetUp has already closed the socket when it finds no slot, so nothing is left to
  // release.
  if (!accepted) return 0;
  if (peer) SocketFillRecord(peer, address, port);
  g_socket.sockets[slot].acceptArmed = 1;
  return accepted;
}

s32 vktSocketRecv(s32 socket, void* buffer, s32 length, s32) {
  if (!SocketModuleOn()) return -1;
  s32 slot = SocketSlot(socket);
  // The sign is checked before the cast to size_t, where -1 would become a huge size. A null
  // buffer passes only with length 0.
  if (slot < 0 || !ParamCheck(length >= 0 && (buffer || length == 0), "Invalid buffer")) return -1;
  long n = plat::NetRecv(g_socket.sockets[slot].os, buffer, static_cast<size_t>(length));
  if (n < 0) SocketRecordLastError();
  return static_cast<s32>(n);
}

// Makes a single send and returns its count unchanged. Nothing here sends a remainder, so the
// caller has to compare the count with length.
s32 vktSocketSend(s32 socket, const void* data, s32 length, s32) {
  if (!SocketModuleOn()) return -1;
  s32 slot = SocketSlot(socket);
  if (slot < 0 || !ParamCheck(length >= 0 && (data || length == 0), "Invalid buffer")) return -1;
  long n = plat::NetSend(g_socket.sockets[slot].os, data, static_cast<size_t>(length));
  if (n < 0) SocketRecordLastError();
  return static_cast<s32>(n);
}

s32 vktSocketRecvFrom(s32 socket, void* buffer, s32 length, s32, vktSocketAddress* from) {
  if (!SocketModuleOn()) return -1;
  s32 slot = DatagramSlot(socket);
  if (slot < 0 || !ParamCheck(length >= 0 && (buffer || length == 0), "Invalid buffer")) return -1;
  // An earlier vktSocketSendTo or connect is enough, so a client that sends first can receive
  // without an explicit bind.
  if (!ParamCheck(g_socket.sockets[slot].bound != 0, "Socket is not bound")) return -1;
  u32 address = 0;
  u16 port = 0;
  long n = plat::NetRecvFrom(g_socket.sockets[slot].os, buffer, static_cast<size_t>(length), &address, &port);
  if (n < 0) {
    SocketRecordLastError();
    return -1;
  }
  // The sender is optional and is written only after a successful receive.
  if (from) SocketFillRecord(from, address, port);
  return static_cast<s32>(n);
}

// Once the arguments pass, the socket counts as bound even if the send fails, and vktSocketBind
// refuses it from then on.
s32 vktSocketSendTo(s32 socket, const void* data, s32 length, s32, const vktSocketAddress* to) {
  if (!SocketModuleOn()) return -1;
  s32 slot = DatagramSlot(socket);
  if (slot < 0 || !ParamCheck(to != nullptr && length >= 0 && (data || length == 0), "Invalid buffer or address"))
    return -1;
  // The system binds a datagram socket at its first send, whatever the send's result.
  g_socket.sockets[slot].bound = 1;
  long n = plat::NetSendTo(g_socket.sockets[slot].os, data, static_cast<size_t>(length), to->address,
                           SocketPortFromRecord(to));
  if (n < 0) SocketRecordLastError();
  return static_cast<s32>(n);
}

// The caller's record is written only on success; a failure leaves it as it was.
s32 vktSocketGetPeerName(s32 socket, vktSocketAddress* address) {
  if (!SocketModuleOn()) return 1;
  s32 slot = SocketSlot(socket);
  if (slot < 0 || !ParamCheck(address != nullptr, "No address")) return 1;
  u32 host = 0;
  u16 port = 0;
  if (!plat::NetPeerName(g_socket.sockets[slot].os, &host, &port)) {
    SocketRecordLastError();
    return 1;
  }
  SocketFillRecord(address, host, port);
  return 0;
}

// Asks the system instead of the slot's record, which holds no local address.
s32 vktSocketGetLocalName(s32 socket, vktSocketAddress* address) {
  if (!SocketModuleOn()) return 1;
  s32 slot = SocketSlot(socket);
  if (slot < 0 || !ParamCheck(address != nullptr, "No address")) return 1;
  u32 host = 0;
  u16 port = 0;
  if (!plat::NetLocalName(g_socket.sockets[slot].os, &host, &port)) {
    SocketRecordLastError();
    return 1;
  }
  SocketFillRecord(address, host, port);
  return 0;
}

// Only sets the callback; readiness is not tested here. A null callback removes the current one
// and returns 0.
s32 vktSocketReadable(s32 socket, vktSocketCallbackFn callback, void* userData) {
  if (!SocketModuleOn()) return 1;
  if (SocketSlot(socket) < 0) return 1;
  return SetCallback(socket, VKT_SOCKET_CB_READABLE, callback, userData);
}

// Uses an id of its own, so setting or removing this callback leaves the readable one alone.
s32 vktSocketWritable(s32 socket, vktSocketCallbackFn callback, void* userData) {
  if (!SocketModuleOn()) return 1;
  if (SocketSlot(socket) < 0) return 1;
  return SetCallback(socket, VKT_SOCKET_CB_WRITABLE, callback, userData);
}

namespace {

// This machine's domain: the name of the first address of its own host name,
// after the name's first dot (the whole name when it has none).
bool FindDomain(char* out, s32 size) {
  char host[64];
  u32 address = 0;
  char name[256];
  if (!plat::NetHostName(host, sizeof host) || !plat::NetResolveName(host, &address)) return false;
  // Emptied before the early return below, which would otherwise present the previous answer as
  // the current one.
  out[0] = 0;
  if ((address & 0xFF) == 0) return true;  // an address beginning with a zero byte has no domain
  if (!plat::NetReverseName(address, name, sizeof name)) return false;
  const char* dot = vktStrChr(name, '.');
  // "pc.lan.home" gives "lan.home", and "pc" stays "pc".
  vktStrLCpy(out, dot ? dot + 1 : name, size);
  return true;
}

}  // namespace

// The host name and domain are returned as pointers into g_socket, so the next query of the same
// property overwrites them and a caller that keeps the text has to copy it. A failed query leaves
// the switch and is reported like an unknown property, while 5 answers with an empty string and no
// error.
const char* vktSocketGetString(s32 property) {
  if (!SocketModuleOn()) return "";
  switch (property) {
    case 3:
      if (FindDomain(g_socket.domain, sizeof g_socket.domain)) return g_socket.domain;
      break;
    case 4:
      if (plat::NetHostName(g_socket.hostName, sizeof g_socket.hostName)) return g_socket.hostName;
      break;
    case 5: return "";
    default: break;
  }
  ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Invalid property %d", property);
  return "";
}

// The socket module: its start and end, the table of 32 sockets named by
// descriptors 3000-3031, creating and closing them, and its error recording.
#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/loader/loader.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "services/socket/socket_internal.h"

namespace plat = vkt::platform;

// Holds the socket table and carries a socket from creation to close. vktSocketCreate opens an OS
// socket and hands it to SocketSetUp, which claims a slot and returns the descriptor; later calls
// turn that descriptor back into a slot through SocketSlot, and SocketCloseSlot undoes the set-up.
// The used flags, openList and openCount describe the same set of sockets and have to change
// together. A slot's generation survives reuse, so vktSocketUpdate can tell a new socket from the
// one it collected earlier.
SocketState g_socket;

namespace {

// kNone and kOther both become SOCK_ERR_GENERIC, the code for which SocketRecordLastError adds the
// platform's own text.
s32 CodeOf(plat::NetError error) {
  switch (error) {
    case plat::NetError::kNone: return SOCK_ERR_GENERIC;  // a failure without a cause is still a failure
    case plat::NetError::kParam: return SOCK_ERR_PARAM;
    case plat::NetError::kAccess: return SOCK_ERR_UNAVAIL;
    case plat::NetError::kWouldBlock: return SOCK_ERR_WOULDBLOCK;
    case plat::NetError::kInProgress: return SOCK_ERR_INPROGRESS;
    case plat::NetError::kAlready: return SOCK_ERR_ALREADY;
    case plat::NetError::kNotSocket: return 1003;
    case plat::NetError::kMessageSize: return 1004;
    case plat::NetError::kAddressInUse: return 1005;
    case plat::NetError::kNetDown: return 1006;
    case plat::NetError::kConnReset: return 1007;
    case plat::NetError::kIsConnected: return 1008;
    case plat::NetError::kNotConnected: return 1009;
    case plat::NetError::kShutdown: return 1010;
    case plat::NetError::kTimedOut: return 1011;
    case plat::NetError::kConnRefused: return 1012;
    case plat::NetError::kUnsupported: return SOCK_ERR_UNSUPPORTED;
    case plat::NetError::kOther: return SOCK_ERR_GENERIC;
  }
  return SOCK_ERR_GENERIC;
}

// The search starts at a moving counter, so a slot just closed is not handed out again at once:
// with counter 5 and slots 5 and 6 in use it returns 7 and the counter becomes 6. The slot is not
// marked here; SocketSetUp does that. Returns -1 when the table is full.
s32 TakeSlot() {
  for (s32 tried = 0; tried < kSocketCount; ++tried) {
    s32 slot = static_cast<s32>((g_socket.counter + static_cast<u32>(tried)) % kSocketCount);
    if (!g_socket.used[slot]) {
      ++g_socket.counter;
      return slot;
    }
  }
  return -1;
}

}  // namespace

bool SocketModuleOn() {
  if (SubsystemIsOn(SUBSYS_SOCKET)) return true;
  ErrorSet(VKT_MODULE_SOCKET, SOCK_ERR_UNAVAIL, 1);
  return false;
}

// Descriptor 3005 gives slot 5, while 2999, 3032 and the 0 of a failed create fall outside the
// table. A failure is already reported here, so callers just return their own error value.
s32 SocketSlot(s32 descriptor) {
  s32 slot = descriptor - kSocketFirstDescriptor;
  if (slot >= 0 && slot < kSocketCount && g_socket.used[slot]) return slot;
  ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Invalid vktSocket descriptor %#x", static_cast<u32>(descriptor));
  return -1;
}

void SocketRecordLastError(s32 level) {
  // Read the platform error first, before another call can replace it.
  plat::NetError error = plat::NetLastError();
  s32 code = CodeOf(error);
  if (code == SOCK_ERR_GENERIC) ErrorSetDetail("%s", plat::NetLastErrorText());
  // A negative level leaves the choice to this line: 0 for would-block, which is ordinary on a
  // non-blocking socket, and 1 for other errors.
  if (level < 0) level = error == plat::NetError::kWouldBlock ? 0 : 1;
  ErrorSet(VKT_MODULE_SOCKET, code, level);
}

// Takes ownership of the OS socket, closing it when no slot is free. Returns 0 on failure, which
// cannot be a descriptor because those start at 3000.
s32 SocketSetUp(int os, u8 type) {
  s32 slot = TakeSlot();
  if (slot < 0) {
    plat::NetSocketClose(os);
    ErrorSet(VKT_MODULE_SOCKET, SOCK_ERR_TOO_MANY, 1);
    return 0;
  }
  SocketRecord& s = g_socket.sockets[slot];
  // Carry the generation across the reset; starting again from the default could make a new socket
  // look like an old one to StillOpen.
  u32 generation = s.generation;
  s = SocketRecord{};
  s.generation = generation;
  s.os = os;
  s.type = type;
  g_socket.used[slot] = 1;
  if (type == VKT_SOCKET_TCP) {
    ErrorSuppressScope quiet;
    s32 noDelay = ConfigGetRuntimeIntDefault("SockNoDelay", -1);
    // -1 means the setting is absent and the system's default stays. The result is ignored, so a
    // refused option does not fail the creation.
    if (noDelay != -1) plat::NetSetOption(os, plat::NetOption::kNoDelay, &noDelay, sizeof noDelay);
  }
  g_socket.openList[g_socket.openCount++] = slot;
  return SocketDescriptor(slot);
}

void SocketCloseSlot(s32 slot) {
  s32 descriptor = SocketDescriptor(slot);
  {
    ErrorSuppressScope quiet;
    // Unregister while the descriptor still belongs to this socket, or its callbacks would pass to
    // the next socket in the slot.
    CallbackUnregisterForThread(kDeviceSocket, SocketKey(descriptor));
  }
  SocketRecord& s = g_socket.sockets[slot];
  if (s.os >= 0) plat::NetSocketClose(s.os);
  s.os = -1;
  // From here a poll entry collected before the close fails StillOpen, even if the slot is taken
  // again.
  ++s.generation;
  g_socket.used[slot] = 0;
  for (s32 i = 0; i < g_socket.openCount; ++i)
    if (g_socket.openList[i] == slot) {
      // Shift rather than swap, because vktSocketUpdate serves sockets in opening order: closing 7
      // in [4, 7, 9] leaves [4, 9].
      for (s32 j = i + 1; j < g_socket.openCount; ++j) g_socket.openList[j - 1] = g_socket.openList[j];
      --g_socket.openCount;
      break;
    }
}

u16 SocketPortFromRecord(const vktSocketAddress* record) {
  u16 port = record->port;
  // Applications of versions 2.0 to 2.4 keep the port in host order. On a little-endian machine
  // their 80 (0x0050) becomes 0x5000 here; other versions' ports pass unchanged.
  if (LoaderAppVersionMajor() == 2 && LoaderAppVersionMinor() < 5) port = vktInetHtons(port);
  return port;
}

void SocketPortToRecord(vktSocketAddress* record, u16 networkPort) {
  if (LoaderAppVersionMajor() == 2 && LoaderAppVersionMinor() < 5) networkPort = vktInetNtohs(networkPort);
  record->port = networkPort;
}

void SocketFillRecord(vktSocketAddress* record, u32 address, u16 networkPort) {
  record->kind = 0;
  record->address = address;
  SocketPortToRecord(record, networkPort);
}

s32 vktSocketInit() {
  vktStateBlockInit(kStateSocket, &g_socket, sizeof g_socket);
  // -1 marks a slot without an OS socket; 0 would pass the os >= 0 test in SocketCloseSlot.
  for (SocketRecord& s : g_socket.sockets) s.os = -1;
  SocketWatcherStart();
  return 0;
}

// Closes from the end of openList, so nothing is shifted. The state block is cleared last because
// closing still reads the table.
void vktSocketTerminate() {
  while (g_socket.openCount > 0) SocketCloseSlot(g_socket.openList[g_socket.openCount - 1]);
  SocketLookupDrop();
  SocketWatcherStop();
  vktStateBlockClear(kStateSocket, &g_socket, sizeof g_socket);
}

s32 vktSocketCreate(s32 type, s32 flags) {
  if (!SocketModuleOn()) return 0;
  if (type != VKT_SOCKET_TCP && type != VKT_SOCKET_UDP) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Invalid socket type %d", type);
    return 0;
  }
  // Checked before the OS socket is opened, so a full table costs no system call.
  if (g_socket.openCount >= kSocketCount) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_TOO_MANY, 1, "No free vktSocket");
    return 0;
  }
  if (flags != 0) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_UNSUPPORTED, 1, "Unsupported socket flags %#x", static_cast<u32>(flags));
    return 0;
  }
  int os = plat::NetSocketOpen(type == VKT_SOCKET_UDP);
  if (os < 0) {
    SocketRecordLastError();
    return 0;
  }
  return SocketSetUp(os, static_cast<u8>(type));
}

s32 vktSocketClose(s32 socket) {
  if (!SocketModuleOn()) return 1;
  s32 slot = SocketSlot(socket);
  if (slot < 0) return 1;
  SocketCloseSlot(slot);
  return 0;
}

s32 vktSocketGetInt(s32 property) {
  if (!SocketModuleOn()) return -1;
  switch (property) {
    case 0: return kSocketCount;
    case 1:
    case 2:
    case 6: return 1;
    default:
      ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Invalid property %d", property);
      return -1;
  }
}

// BSD sockets for the runtime's socket module: IPv4 TCP and UDP, always
// non-blocking, errors as the runtime's own kinds (plus the system's text for
// the ones outside them), readiness by poll(), a watcher thread that reports
// when a watched socket becomes ready, and name lookup behind one seam.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

// What went wrong, in the runtime's terms.
enum class NetError : int32_t {
  kNone = 0,
  kParam,         // bad argument, descriptor or address
  kAccess,        // permission refused
  kWouldBlock,
  kInProgress,
  kAlready,
  kNotSocket,
  kMessageSize,
  kAddressInUse,
  kNetDown,       // network or host unreachable, network down
  kConnReset,     // reset or aborted by the peer
  kIsConnected,
  kNotConnected,
  kShutdown,      // the connection is shut down for sending (broken pipe)
  kTimedOut,
  kConnRefused,
  kUnsupported,   // family, protocol or operation not supported
  kOther,         // anything else: see NetLastErrorText
};

// The calling thread's last socket error and its system text.
NetError NetLastError();
const char* NetLastErrorText();

// Addresses are IPv4 in network byte order; ports in network byte order.
// Each call returns -1 (sockets, counts) or false on failure and leaves the
// error for NetLastError.
int NetSocketOpen(bool datagram);  // non-blocking, close-on-exec
bool NetSocketClose(int socket);
bool NetConnect(int socket, uint32_t address, uint16_t port);
bool NetBind(int socket, uint32_t address, uint16_t port, bool reuseAddress);
bool NetListen(int socket, int backlog);
int NetAccept(int socket, uint32_t* address, uint16_t* port);  // the new socket is non-blocking too
// Sends never raise SIGPIPE: a reset peer is an error like any other.
long NetSend(int socket, const void* data, size_t length);
long NetRecv(int socket, void* buffer, size_t length);
long NetSendTo(int socket, const void* data, size_t length, uint32_t address, uint16_t port);
long NetRecvFrom(int socket, void* buffer, size_t length, uint32_t* address, uint16_t* port);
bool NetPeerName(int socket, uint32_t* address, uint16_t* port);
bool NetLocalName(int socket, uint32_t* address, uint16_t* port);

// The socket options the runtime offers, on the system's own levels and numbers.
enum class NetOption : int32_t { kNoDelay, kKeepAlive, kBroadcast, kMulticastJoin, kMulticastLeave };
bool NetSetOption(int socket, NetOption option, const void* data, size_t length);
bool NetGetOption(int socket, NetOption option, void* data, size_t* length);

// One socket of a readiness check.
struct NetPollEntry {
  int socket;
  bool wantRead, wantWrite;
  bool readable, writable;  // filled in; errors and hang-ups count as both wanted kinds
};
// Checks the entries at once (no waiting); false when the check itself failed.
bool NetPollNow(NetPollEntry* entries, size_t count);

// A thread that waits on a set of sockets and calls `ready` (on its own
// thread) once when one of them is ready; it then waits for the next set.
struct NetWatcher;
using NetReadyFunction = void (*)(void* argument);
NetWatcher* NetWatcherStart(NetReadyFunction ready, void* argument);  // null when the thread cannot start
// Replaces the watched set (copied); an empty set watches nothing.
void NetWatcherSet(NetWatcher* watcher, const NetPollEntry* entries, size_t count);
void NetWatcherStop(NetWatcher* watcher);

// ---- Names ----
// With the environment variable VKT_HOSTS_FILE set, names are answered only from
// that file (lines "address name [alias…]", '#' comments) and no name server is
// ever asked: tests use it. Otherwise the system resolver answers.
// The first IPv4 address of a name; false when it has none.
bool NetResolveName(const char* name, uint32_t* address);
// The name of an address (reverse lookup); false when it has none.
bool NetReverseName(uint32_t address, char* name, size_t size);
// This machine's host name; false on failure.
bool NetHostName(char* name, size_t size);

// The environment's AP_CLIENT_PORT as a port in host order, 0 when unset or not
// a decimal number in 1..65535.
uint16_t NetClientPortSetting();

}  // namespace vkt::platform

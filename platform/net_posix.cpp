// BSD sockets, poll() readiness, the socket watcher thread and name lookup.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"

namespace vkt::platform {

namespace {

// The result of the last call that reports through Fail or Succeed, kept per thread so one
// thread's failure can't replace another's. It is a copy because errno itself may change before
// the caller asks.
thread_local int t_lastErrno = 0;
// Backs the pointer NetLastErrorText returns, so that text lasts until the same thread asks again.
thread_local char t_lastText[128];

NetError Classify(int e) {
  switch (e) {
    case 0: return NetError::kNone;
    case EINVAL:
    case EBADF:
    case EFAULT:
    case EADDRNOTAVAIL:
    case EDESTADDRREQ: return NetError::kParam;
    case EACCES:
    case EPERM: return NetError::kAccess;
#if EAGAIN != EWOULDBLOCK
    // Where both names have the same value, a second case label would not compile, hence the
    // condition.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return NetError::kWouldBlock;
    case EINPROGRESS: return NetError::kInProgress;
    case EALREADY: return NetError::kAlready;
    case ENOTSOCK: return NetError::kNotSocket;
    case EMSGSIZE: return NetError::kMessageSize;
    case EADDRINUSE: return NetError::kAddressInUse;
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH: return NetError::kNetDown;
    case ECONNRESET:
    case ECONNABORTED: return NetError::kConnReset;
    case EISCONN: return NetError::kIsConnected;
    case ENOTCONN: return NetError::kNotConnected;
    case EPIPE: return NetError::kShutdown;
    case ETIMEDOUT: return NetError::kTimedOut;
    case ECONNREFUSED: return NetError::kConnRefused;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case EOPNOTSUPP:
    case EPROTOTYPE: return NetError::kUnsupported;
    default: return NetError::kOther;
  }
}

// Must run before anything else can change errno. The template lets one helper return -1, -1L or
// false, whichever the caller's failure value is.
template <typename T>
T Fail(T value) {
  t_lastErrno = errno;
  return value;
}

// Clears the saved error, so NetLastError gives kNone after a success. It returns true to pair
// with Fail(false) in conditional returns.
bool Succeed() {
  t_lastErrno = 0;
  return true;
}

// Address and port are stored unconverted, so callers pass both in network byte order; ReadAddress
// hands them back in the same order.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = port;
  return a;
}

void ReadAddress(const sockaddr_in& a, uint32_t* address, uint16_t* port) {
  if (address) *address = a.sin_addr.s_addr;
  if (port) *port = a.sin_port;
}

bool MakeNonBlocking(int socket) {
  int flags = fcntl(socket, F_GETFL);
  return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Returns false for a value outside the enum and leaves both outputs alone; callers turn that into
// EINVAL.
bool OptionLevel(NetOption option, int* level, int* name) {
  switch (option) {
    case NetOption::kNoDelay: *level = IPPROTO_TCP, *name = TCP_NODELAY; return true;
    case NetOption::kKeepAlive: *level = SOL_SOCKET, *name = SO_KEEPALIVE; return true;
    case NetOption::kBroadcast: *level = SOL_SOCKET, *name = SO_BROADCAST; return true;
    case NetOption::kMulticastJoin: *level = IPPROTO_IP, *name = IP_ADD_MEMBERSHIP; return true;
    case NetOption::kMulticastLeave: *level = IPPROTO_IP, *name = IP_DROP_MEMBERSHIP; return true;
  }
  return false;
}

// An entry that wants neither gives 0, yet poll() can still report errors and hang-ups for it.
short PollEvents(const NetPollEntry& e) { return short((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0)); }

void ReadPollResult(NetPollEntry& e, short revents) {
  // An error or hang-up counts as ready for whatever was wanted, so the caller goes on to the
  // socket call and learns the cause there. With only wantRead set, POLLHUP gives readable true
  // and writable false.
  bool trouble = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  e.readable = e.wantRead && ((revents & POLLIN) || trouble);
  e.writable = e.wantWrite && ((revents & POLLOUT) || trouble);
}

}  // namespace

NetError NetLastError() { return Classify(t_lastErrno); }

const char* NetLastErrorText() {
  char* text = strerror_r(t_lastErrno, t_lastText, sizeof t_lastText);
  // This strerror_r returns a char* that may point at a constant string instead of the buffer, so
  // such text is copied in.
  if (text != t_lastText) snprintf(t_lastText, sizeof t_lastText, "%s", text);
  return t_lastText;
}

int NetSocketOpen(bool datagram) {
  // Setting both flags at creation leaves no moment in which the socket blocks or could leak into
  // a spawned program.
  int s = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC,
                 datagram ? IPPROTO_UDP : 0);
  if (s < 0) return Fail(-1);
  Succeed();
  return s;
}

bool NetSocketClose(int socket) { return close(socket) == 0 ? Succeed() : Fail(false); }

// On a non-blocking stream socket, false with kInProgress is the usual start of a connection, not
// a failure; the socket polls writable once the attempt has ended.
bool NetConnect(int socket, uint32_t address, uint16_t port) {
  sockaddr_in a = MakeAddress(address, port);
  return connect(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? Succeed() : Fail(false);
}

bool NetBind(int socket, uint32_t address, uint16_t port, bool reuseAddress) {
  if (reuseAddress) {
    int on = 1;
    // Must come before bind(), which is where address reuse is decided.
    if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return Fail(false);
  }
  sockaddr_in a = MakeAddress(address, port);
  return bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? Succeed() : Fail(false);
}

bool NetListen(int socket, int backlog) { return listen(socket, backlog) == 0 ? Succeed() : Fail(false); }

// Returns the new socket, non-blocking and close-on-exec, or -1. The address outputs may be null
// and are written only on success.
int NetAccept(int socket, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  int s = accept4(socket, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s < 0) return Fail(-1);
  if (!MakeNonBlocking(s)) {
    // close() may overwrite errno, so the fcntl failure is put back for Fail to record.
    int e = errno;
    close(s);
    errno = e;
    return Fail(-1);
  }
  ReadAddress(a, address, port);
  Succeed();
  return s;
}

long NetSend(int socket, const void* data, size_t length) {
  // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, reported as kShutdown, instead
  // of a SIGPIPE that would end the process. The count returned may be less than length.
  ssize_t n = send(socket, data, length, MSG_NOSIGNAL);
  if (n < 0) return Fail(-1L);
  Succeed();
  return long(n);
}

// On a stream, 0 means the peer closed its sending side; it counts as success, and only -1 is an
// error.
long NetRecv(int socket, void* buffer, size_t length) {
  ssize_t n = recv(socket, buffer, length, 0);
  if (n < 0) return Fail(-1L);
  Succeed();
  return long(n);
}

long NetSendTo(int socket, const void* data, size_t length, uint32_t address, uint16_t port) {
  sockaddr_in a = MakeAddress(address, port);
  ssize_t n = sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n < 0) return Fail(-1L);
  Succeed();
  return long(n);
}

long NetRecvFrom(int socket, void* buffer, size_t length, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  ssize_t n = recvfrom(socket, buffer, length, 0, reinterpret_cast<sockaddr*>(&a), &size);
  if (n < 0) return Fail(-1L);
  ReadAddress(a, address, port);
  Succeed();
  return long(n);
}

bool NetPeerName(int socket, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0) return Fail(false);
  ReadAddress(a, address, port);
  return Succeed();
}

// After a bind to port 0 this is how to learn the port the system picked.
bool NetLocalName(int socket, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0) return Fail(false);
  ReadAddress(a, address, port);
  return Succeed();
}

bool NetSetOption(int socket, NetOption option, const void* data, size_t length) {
  int level = 0, name = 0;
  if (!OptionLevel(option, &level, &name)) {
    // No system call has failed here, so errno is set by hand; NetLastError then gives kParam.
    errno = EINVAL;
    return Fail(false);
  }
  return setsockopt(socket, level, name, data, socklen_t(length)) == 0 ? Succeed() : Fail(false);
}

// On entry *length is the room in data, on success the size written; a failure leaves it
// unchanged.
bool NetGetOption(int socket, NetOption option, void* data, size_t* length) {
  int level = 0, name = 0;
  if (!OptionLevel(option, &level, &name)) {
    errno = EINVAL;
    return Fail(false);
  }
  socklen_t size = socklen_t(*length);
  if (getsockopt(socket, level, name, data, &size) != 0) return Fail(false);
  *length = size;
  return Succeed();
}

bool NetPollNow(NetPollEntry* entries, size_t count) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) fds[i] = pollfd{entries[i].socket, PollEvents(entries[i]), 0};
  int n;
  // With a zero timeout, repeating after a signal adds no waiting. Entries are written only after
  // poll() succeeds, so a failure leaves their old flags.
  do n = poll(fds.data(), nfds_t(count), 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(false);
  for (size_t i = 0; i < count; ++i) ReadPollResult(entries[i], fds[i].revents);
  return Succeed();
}

// ---- Watcher ----

struct NetWatcher {
  // Called on the watcher's thread with the lock released, so it may call NetWatcherSet. It must
  // not call NetWatcherStop, which joins that very thread.
  NetReadyFunction ready;
  void* argument;
  // A pipe that interrupts the endless poll() in WatchLoop when the set changes or the watcher
  // must stop.
  int wakeRead = -1, wakeWrite = -1;
  std::mutex lock;
  std::vector<NetPollEntry> set;  // guarded by lock
  bool changed = false;           // guarded by lock
  bool stop = false;              // guarded by lock
  std::thread thread;
};

namespace {

// The read end is non-blocking, so the loop ends once the pipe is empty. Several wake-ups merge
// into one pass.
void DrainWake(int fd) {
  char buffer[64];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

// Reports at most once per NetWatcherSet: after ready has run, only the wake pipe is polled until
// a new set arrives. Otherwise a socket nobody has read yet would make poll() return at once,
// again and again.
void WatchLoop(NetWatcher* w) {
  std::vector<pollfd> fds;
  bool fired = false;  // reported this set already: wait for the next one
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(w->lock);
      if (w->stop) return;
      if (w->changed) {
        w->changed = false;
        fired = false;
      }
      // Slot 0 is the wake pipe and sockets start at 1. The list is copied under the lock so
      // poll() can wait without holding it.
      fds.assign(1, pollfd{w->wakeRead, POLLIN, 0});
      if (!fired)
        for (const NetPollEntry& e : w->set) fds.push_back(pollfd{e.socket, PollEvents(e), 0});
    }
    int n = poll(fds.data(), nfds_t(fds.size()), -1);
    if (n < 0) continue;  // EINTR
    // A wake-up means the set may be out of date, so socket results from this round are dropped.
    // Nothing is lost, since poll() reports a socket that is still ready next time.
    if (fds[0].revents) {
      DrainWake(w->wakeRead);
      continue;
    }
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].revents) {
        fired = true;
        w->ready(w->argument);
        // One call covers the whole set; ready isn't told which socket it was.
        break;
      }
  }
}

void Wake(NetWatcher* w) {
  char byte = 1;
  // A full pipe makes the write fail harmlessly: the bytes already in it will wake the loop.
  ssize_t ignored = write(w->wakeWrite, &byte, 1);
  (void)ignored;
}

}  // namespace

// Returns null if the pipe or the thread can't be made. The caller ends a started watcher with
// NetWatcherStop.
NetWatcher* NetWatcherStart(NetReadyFunction ready, void* argument) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
  auto* w = new NetWatcher;
  w->ready = ready;
  w->argument = argument;
  w->wakeRead = fds[0];
  w->wakeWrite = fds[1];
  try {
    // Started last, because the thread reads the other fields straight away.
    w->thread = std::thread(WatchLoop, w);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    delete w;
    return nullptr;
  }
  return w;
}

// Replaces the whole set and re-arms reporting, even if the entries are the same. The change is
// stored before the wake-up, so the woken thread is sure to see it.
void NetWatcherSet(NetWatcher* watcher, const NetPollEntry* entries, size_t count) {
  if (!watcher) return;
  {
    std::lock_guard<std::mutex> guard(watcher->lock);
    watcher->set.assign(entries, entries + count);
    watcher->changed = true;
  }
  Wake(watcher);
}

// The order matters: set stop, wake the thread, join it, and only then close the pipe and free the
// object it uses. A ready call in progress finishes first.
void NetWatcherStop(NetWatcher* watcher) {
  if (!watcher) return;
  {
    std::lock_guard<std::mutex> guard(watcher->lock);
    watcher->stop = true;
  }
  Wake(watcher);
  watcher->thread.join();
  close(watcher->wakeRead);
  close(watcher->wakeWrite);
  delete watcher;
}

// ---- Names ----

namespace {

// A variable that is set but empty counts as unset.
const char* HostsFile() {
  const char* file = std::getenv("VKT_HOSTS_FILE");
  return file && *file ? file : nullptr;
}

// Walks the hosts file's entries; stops when `visit` returns true.
template <typename Visit>
bool ScanHostsFile(const char* path, Visit visit) {
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) {
    if (char* hash = std::strchr(line, '#')) *hash = 0;
    char* save = nullptr;
    char* addressText = strtok_r(line, " \t\r\n", &save);
    in_addr address{};
    // Skips blank and comment-only lines, and those not starting with an IPv4 address.
    if (!addressText || inet_pton(AF_INET, addressText, &address) != 1) continue;
    for (char* name = strtok_r(nullptr, " \t\r\n", &save); name && !found; name = strtok_r(nullptr, " \t\r\n", &save))
      found = visit(address.s_addr, name);
  }
  std::fclose(f);
  return found;
}

}  // namespace

// When a hosts file is configured it is the sole source: a name missing from it fails without
// asking the system resolver. The first match wins, ignoring case, and the address is in network
// byte order. Failures here don't touch the saved error.
bool NetResolveName(const char* name, uint32_t* address) {
  if (!name || !*name) return false;
  if (const char* hosts = HostsFile())
    return ScanHostsFile(hosts, [&](uint32_t a, const char* n) {
      if (strcasecmp(n, name) != 0) return false;
      *address = a;
      return true;
    });
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return false;
  *address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(list);
  return true;
}

// Follows the same source rule as NetResolveName. NI_NAMEREQD makes an address without a name fail
// instead of coming back as digits.
bool NetReverseName(uint32_t address, char* name, size_t size) {
  if (!name || size == 0) return false;
  if (const char* hosts = HostsFile())
    return ScanHostsFile(hosts, [&](uint32_t a, const char* n) {
      if (a != address) return false;
      snprintf(name, size, "%s", n);
      return true;
    });
  sockaddr_in a = MakeAddress(address, 0);
  return getnameinfo(reinterpret_cast<sockaddr*>(&a), sizeof a, name, socklen_t(size), nullptr, 0, NI_NAMEREQD) == 0;
}

bool NetHostName(char* name, size_t size) {
  if (!name || size == 0 || gethostname(name, size) != 0) return false;
  // gethostname() need not terminate a name it had to cut short.
  name[size - 1] = 0;
  return true;
}

// Returns 0 for unset, empty, non-numeric or out-of-range text, so 0 means no port was chosen.
uint16_t NetClientPortSetting() {
  const char* text = std::getenv("AP_CLIENT_PORT");
  if (!text || !*text) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    // Checking value before each digit keeps it from overflowing: "999999" stops at the sixth
    // digit, when value is 99999, while "65536" is caught by the final range check.
    if (*p < '0' || *p > '9' || value > 65535) return 0;
    value = value * 10 + (*p - '0');
  }
  return value >= 1 && value <= 65535 ? uint16_t(value) : 0;
}

}  // namespace vkt::platform

// Sockets and name lookup through the real host, on loopback only. Every
// transfer happens inside the callbacks that vktDeviceYield delivers.
#include <cstdarg>

#include "probe_report.h"
#include "vkt/vkt_socket.h"

namespace {

// Report appends here and main writes the first g_reportLength bytes to the file; the text has no
// terminator.
char g_report[16384];
size_t g_reportLength = 0;

u32 Loopback() {
  u32 address = 0;
  vktInetAton(&address, "127.0.0.1");
  return address;
}

// Takes the port in host order and stores it in network order. With port 0 the bind chooses the
// number, which LocalPort then reads back.
vktSocketAddress LoopbackAddress(u16 hostPort) {
  vktSocketAddress a;
  std::memset(&a, 0, sizeof a);
  a.address = Loopback();
  a.port = vktInetHtons(hostPort);
  return a;
}

u16 LocalPort(s32 socket) {
  vktSocketAddress a;
  std::memset(&a, 0, sizeof a);
  vktSocketGetLocalName(socket, &a);
  return vktInetNtohs(a.port);
}

// ---- TCP: 64 KiB each way, moved only from the readable/writable callbacks ----

constexpr s32 kStreamBytes = 64 * 1024;

// Both ends compute this, so the receiver can check each byte without a copy of the data. The i >>
// 8 term keeps the pattern from repeating every 256 bytes: for side 0, byte 0 is 0 and byte 256 is
// 1, so a lost or doubled block shows up.
u8 PatternByte(s32 side, s32 i) { return static_cast<u8>((i * 7 + side * 13 + (i >> 8)) & 0xFF); }

// One end of the connection. StartTransfer hands its address to both callbacks, so it has to
// outlive them.
struct Side {
  s32 socket = 0;
  s32 id = 0;  // 0 client, 1 server: what it sends
  // Also the positions in the pattern: the next byte to send and the next one to expect.
  s32 sent = 0, received = 0;
  // Once set it stays set, so a single bad byte or wrong key fails tcp.intact.
  bool mismatch = false;
};

struct Stream {
  s32 listener = 0;
  Side client, server;
  // connectResult starts at -1 so that a callback that never came is not taken for a result of 0,
  // which means connected.
  s32 connectCalls = 0, connectResult = -1;
  bool connectKeyMatches = false;
  s32 acceptCalls = 0;
};
Stream g_stream;

// Builds the next piece of up to 3000 bytes from the position in sent. If each send is taken
// whole, 65536 bytes go out as 21 pieces of 3000 and a last one of 2536.
s32 OnWritable(void* key, void*, void* user) {
  Side* side = static_cast<Side*>(user);
  // The key carries the socket number itself in the pointer's value; it is not an address to read
  // from.
  if (static_cast<s32>(reinterpret_cast<intptr_t>(key)) != side->socket) side->mismatch = true;
  u8 chunk[3000];
  s32 n = kStreamBytes - side->sent < 3000 ? kStreamBytes - side->sent : 3000;
  for (s32 i = 0; i < n; ++i) chunk[i] = PatternByte(side->id, side->sent + i);
  s32 sent = vktSocketSend(side->socket, chunk, n, 0);
  // Moves on by what was accepted, which may be less than n. The rest, or the whole piece after a
  // failed send, is built again from the same position at the next call.
  if (sent > 0) side->sent += sent;
  // A null callback ends the notifications; otherwise a socket with room to send could keep
  // calling with nothing left to send.
  if (side->sent >= kStreamBytes) vktSocketWritable(side->socket, nullptr, nullptr);
  return 0;
}

// Reads are not aligned with the 3000-byte pieces, so the expected byte comes from received alone.
// Side 0 expects the pattern of side 1 and the other way round; an n of 0 or less checks nothing
// and moves nothing.
s32 OnReadable(void*, void*, void* user) {
  Side* side = static_cast<Side*>(user);
  u8 buffer[5000];
  s32 n = vktSocketRecv(side->socket, buffer, sizeof buffer, 0);
  for (s32 i = 0; i < n; ++i)
    if (buffer[i] != PatternByte(1 - side->id, side->received + i)) side->mismatch = true;
  if (n > 0) side->received += n;
  if (side->received >= kStreamBytes) vktSocketReadable(side->socket, nullptr, nullptr);
  return 0;
}

// Both directions start together, so each end sends and receives in the same yields.
void StartTransfer(Side* side) {
  vktSocketWritable(side->socket, &OnWritable, side);
  vktSocketReadable(side->socket, &OnReadable, side);
}

// data points to the result of the connect. If it is not 0 no transfer starts on the client, and
// TcpTransfer waits out its whole time limit.
s32 OnConnect(void* key, void* data, void*) {
  ++g_stream.connectCalls;
  g_stream.connectResult = *static_cast<s32*>(data);
  g_stream.connectKeyMatches = static_cast<s32>(reinterpret_cast<intptr_t>(key)) == g_stream.client.socket;
  if (g_stream.connectResult == 0) StartTransfer(&g_stream.client);
  return 0;
}

// This second Accept takes the connection that is now waiting; it passes no callback. A socket of
// 0 means that none was taken.
s32 OnAccept(void*, void*, void*) {
  ++g_stream.acceptCalls;
  vktSocketAddress peer;
  std::memset(&peer, 0, sizeof peer);
  g_stream.server.socket = vktSocketAccept(g_stream.listener, &peer, nullptr, nullptr);
  if (g_stream.server.socket) StartTransfer(&g_stream.server);
  return 0;
}

// Both ends live in this one thread: the calls below only set things up, and the connection and
// the data move while YieldUntil yields. The ids must be set before that, as they select the
// pattern.
void TcpTransfer() {
  g_stream.client.id = 0;
  g_stream.server.id = 1;
  g_stream.listener = vktSocketCreate(VKT_SOCKET_TCP, 0);
  vktSocketAddress any = LoopbackAddress(0);
  Report("tcp.bind", "%d", vktSocketBind(g_stream.listener, &any, 1));
  Report("tcp.listen", "%d", vktSocketListen(g_stream.listener, 4));
  // The listener was bound to port 0, so its real port is known only after the bind.
  vktSocketAddress target = LoopbackAddress(LocalPort(g_stream.listener));
  // No client exists yet, so this call leaves OnAccept behind for later; its immediate result is
  // reported and its error dropped.
  Report("tcp.accept_first", "%d", vktSocketAccept(g_stream.listener, nullptr, &OnAccept, nullptr));
  vktSocketGetError();
  g_stream.client.socket = vktSocketCreate(VKT_SOCKET_TCP, 0);
  vktSocketConnect(g_stream.client.socket, &target, &OnConnect, nullptr);
  bool done = YieldUntil(
      [] {
        return g_stream.client.received >= kStreamBytes && g_stream.server.received >= kStreamBytes &&
               g_stream.client.sent >= kStreamBytes && g_stream.server.sent >= kStreamBytes;
      },
      10000);
  Report("tcp.done", "%d", done ? 1 : 0);
  Report("tcp.connect", "calls %d result %d key %d", g_stream.connectCalls, g_stream.connectResult,
         g_stream.connectKeyMatches ? 1 : 0);
  Report("tcp.accept", "calls %d", g_stream.acceptCalls);
  // Two pairs, sent and received for each direction; a complete run shows 65536 four times.
  Report("tcp.bytes", "%d %d %d %d", g_stream.client.sent, g_stream.server.received, g_stream.server.sent,
         g_stream.client.received);
  Report("tcp.intact", "%d", !g_stream.client.mismatch && !g_stream.server.mismatch ? 1 : 0);
  vktSocketAddress peer;
  std::memset(&peer, 0, sizeof peer);
  vktSocketGetPeerName(g_stream.client.socket, &peer);
  Report("tcp.peer", "%s", vktInetToString(&peer));
  vktSocketClose(g_stream.client.socket);
  vktSocketClose(g_stream.server.socket);
  vktSocketClose(g_stream.listener);
}

// ---- A send to a reset peer: -1 with SHUTDOWN or CONNRESET, never a signal ----

s32 g_resetServer = 0;
// The listener's number is passed in the user pointer's value, so there is no object to keep
// alive.
s32 OnResetAccept(void*, void*, void* listener) {
  g_resetServer = vktSocketAccept(static_cast<s32>(reinterpret_cast<intptr_t>(listener)), nullptr, nullptr, nullptr);
  return 0;
}
s32 g_resetConnected = -1;
s32 OnResetConnect(void*, void* data, void*) {
  g_resetConnected = *static_cast<s32*>(data);
  return 0;
}

// Makes the server side close with data still unread, then sends from the client until a send
// fails.
void SendToResetPeer() {
  s32 listener = vktSocketCreate(VKT_SOCKET_TCP, 0);
  vktSocketAddress any = LoopbackAddress(0);
  vktSocketBind(listener, &any, 1);
  vktSocketListen(listener, 1);
  vktSocketAddress target = LoopbackAddress(LocalPort(listener));
  vktSocketAccept(listener, nullptr, &OnResetAccept, reinterpret_cast<void*>(static_cast<intptr_t>(listener)));
  s32 client = vktSocketCreate(VKT_SOCKET_TCP, 0);
  vktSocketConnect(client, &target, &OnResetConnect, nullptr);
  // Both ends must be ready: the client to send, and the accepted socket to be closed below.
  YieldUntil([] { return g_resetServer != 0 && g_resetConnected == 0; }, 5000);
  // Unread data at the server's close makes the system reset the connection.
  vktSocketSend(client, "unread", 6, 0);
  // Gives the six bytes time to arrive; a close before that would find nothing unread.
  vktDeviceYield(50);
  vktSocketClose(g_resetServer);
  vktDeviceYield(50);
  s32 result = 0, error = 0;
  // The first sends may still succeed, as the reset can take a moment to be noticed. Up to 20
  // tries, 10 ms apart, stop at the first negative result.
  for (s32 attempt = 0; attempt < 20 && result >= 0; ++attempt) {
    result = vktSocketSend(client, "more data", 9, 0);
    error = vktSocketGetError();
    vktDeviceYield(10);
  }
  // Either of the two accepted codes is reported as 1, since which one comes depends on timing;
  // another code is printed as it is.
  Report("reset.send", "%d %d", result, error == 1010 || error == 1007 ? 1 : error);
  vktSocketClose(client);
  vktSocketClose(listener);
}

// ---- UDP ----

s32 g_udpReadable = 0;
// Leaves the datagram unread for UdpRoundTrip to fetch. It may therefore be called more than once,
// which is why the wait tests for more than 0 and not for exactly 1.
s32 OnUdpReadable(void*, void*, void*) {
  ++g_udpReadable;
  return 0;
}

void UdpRoundTrip() {
  s32 a = vktSocketCreate(VKT_SOCKET_UDP, 0);
  s32 b = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketAddress any = LoopbackAddress(0);
  vktSocketBind(a, &any, 0);
  vktSocketBind(b, &any, 0);
  u16 portA = LocalPort(a), portB = LocalPort(b);
  vktSocketAddress toB = LoopbackAddress(portB);
  vktSocketReadable(b, &OnUdpReadable, nullptr);
  Report("udp.send", "%d", vktSocketSendTo(a, "ping", 4, 0, &toB));
  YieldUntil([] { return g_udpReadable > 0; }, 3000);
  // Zeroed so that the four bytes received are followed by a terminator when printed as text.
  char buffer[16] = {};
  vktSocketAddress from;
  // Filled with 0xEE so that a sender address that is not written cannot pass for a real one: the
  // port would read 61166.
  std::memset(&from, 0xEE, sizeof from);
  s32 n = vktSocketRecvFrom(b, buffer, sizeof buffer, 0, &from);
  Report("udp.recv", "%d %s from-port-is-a %d", n, buffer, vktInetNtohs(from.port) == portA ? 1 : 0);
  // Answers to the address just received, which shows that it can be used as a destination
  // unchanged.
  Report("udp.reply", "%d", vktSocketSendTo(b, "pong", 4, 0, &from));
  vktDeviceYield(20);
  std::memset(buffer, 0, sizeof buffer);
  vktSocketAddress back;
  n = vktSocketRecvFrom(a, buffer, sizeof buffer, 0, &back);
  Report("udp.back", "%d %s from-port-is-b %d", n, buffer, vktInetNtohs(back.port) == portB ? 1 : 0);
  vktSocketClose(a);
  vktSocketClose(b);
}

// ---- A callback that closes its own socket gets nothing more ----

struct SelfClose {
  s32 socket;
  s32 writableCalls, readableCalls;
};
SelfClose g_selfClose;

// Closes the socket while its readable callback is still due, so a readable count above 0 would
// mean a call for a closed socket.
s32 OnSelfCloseWritable(void*, void*, void*) {
  ++g_selfClose.writableCalls;
  vktSocketClose(g_selfClose.socket);
  return 0;
}
s32 OnSelfCloseReadable(void*, void*, void*) {
  ++g_selfClose.readableCalls;
  return 0;
}

void CallbackClosesItsSocket() {
  s32 sender = vktSocketCreate(VKT_SOCKET_UDP, 0);
  g_selfClose.socket = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketAddress any = LoopbackAddress(0);
  vktSocketBind(g_selfClose.socket, &any, 0);
  vktSocketAddress to = LoopbackAddress(LocalPort(g_selfClose.socket));
  // Sent before either callback is set, so that the socket can be ready for both in the same
  // yield.
  vktSocketSendTo(sender, "x", 1, 0, &to);
  // Readable and writable at once: writable is delivered first and closes it.
  vktSocketWritable(g_selfClose.socket, &OnSelfCloseWritable, nullptr);
  vktSocketReadable(g_selfClose.socket, &OnSelfCloseReadable, nullptr);
  // Keeps yielding for about 100 ms after the close to give a stray callback time to show. The
  // socket is not closed again below, because the callback has done it.
  for (s32 i = 0; i < 10; ++i) vktDeviceYield(10);
  Report("selfclose", "writable %d readable %d", g_selfClose.writableCalls, g_selfClose.readableCalls);
  vktSocketClose(sender);
}

// ---- Descriptors and errors ----

void DescriptorErrors() {
  vktSocketGetError();
  // Descriptors run from 3000 to 3031, so 3032 and 2999 are the nearest numbers outside on either
  // side.
  s32 result = vktSocketClose(3032);
  const char* detail = ErrorWithoutEntry(vktSocketGetErrorString());
  Report("bad.3032", "%d %d %s", result, vktSocketGetError(), detail);
  vktSocketClose(2999);
  Report("bad.2999", "%d", vktSocketGetError());
  s32 freed = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketClose(freed);
  // This number lies in the valid range but is no longer open, a different case from the two
  // above.
  result = vktSocketSend(freed, "x", 1, 0);
  Report("bad.freed", "%d %d", result, vktSocketGetError());

  s32 sockets[33] = {};
  s32 made = 0;
  // Each socket that is not 0 adds 1 to made. A full count of 32 needs every slot free, so a
  // socket left open by an earlier check would lower it.
  for (s32 i = 0; i < 32; ++i) made += (sockets[i] = vktSocketCreate(VKT_SOCKET_UDP, 0)) != 0;
  sockets[32] = vktSocketCreate(VKT_SOCKET_UDP, 0);
  Report("toomany", "%d %d %d", made, sockets[32], vktSocketGetError());
  for (s32 i = 0; i < 32; ++i) vktSocketClose(sockets[i]);

  // Slots are taken from a rotating counter: a freed slot is not the next one handed out.
  s32 first = vktSocketCreate(VKT_SOCKET_UDP, 0);
  s32 second = vktSocketCreate(VKT_SOCKET_UDP, 0);
  s32 third = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketClose(second);
  s32 fourth = vktSocketCreate(VKT_SOCKET_UDP, 0);
  // With first to third at 3005, 3006 and 3007, fourth must be 3008 although 3006 is free. The
  // remainder covers the wrap: after 3031 comes 3000.
  Report("rotation", "%d %d", fourth != second ? 1 : 0, fourth - 3000 == (third - 3000 + 1) % 32 ? 1 : 0);
  vktSocketClose(first);
  vktSocketClose(third);
  vktSocketClose(fourth);
  Report("swaps", "%08x %08x %04x %04x", vktInetHtonl(0x01020304u), vktInetNtohl(0x01020304u), vktInetHtons(0x0102),
         vktInetNtohs(0x0102));

  s32 fresh = vktSocketCreate(VKT_SOCKET_UDP, 0);
  char buffer[8];
  // Nothing was bound or sent, so there is no datagram to return; the null address means that the
  // sender is not wanted.
  result = vktSocketRecvFrom(fresh, buffer, sizeof buffer, 0, nullptr);
  Report("recvfrom.fresh", "%d %d", result, vktSocketGetError());
  s32 tcp = vktSocketCreate(VKT_SOCKET_TCP, 0);
  result = vktSocketRecvFrom(tcp, buffer, sizeof buffer, 0, nullptr);
  Report("recvfrom.tcp", "%d %d", result, vktSocketGetError());
  result = vktSocketCreate(VKT_SOCKET_TCP, 1);
  Report("create.flags", "%d %d", result, vktSocketGetError());
  result = vktSocketCreate(7, 0);
  Report("create.type", "%d %d", result, vktSocketGetError());
  Report("getint", "%d %d %d %d", vktSocketGetInt(0), vktSocketGetInt(1), vktSocketGetInt(6), vktSocketGetInt(3));
  vktSocketGetError();

  // The option extension, on the system's own option numbers.
  struct {
    // The two pointers are filled in as one table by vktExtGet, so their order and signatures have
    // to match the extension's.
    s32 (*set)(s32, s32, const void*, s32);
    s32 (*get)(s32, s32, void*, s32*);
  } options = {};
  Report("opt.get", "%d", vktExtGet("vktSocketOpt", &options, sizeof options));
  s32 on = 1, value = 0, length = sizeof value;
  if (options.set && options.get) {
    result = options.set(tcp, 1, &on, sizeof on);
    // get fills value and length here; they are printed by a separate Report because the order of
    // arguments within one call is not fixed.
    Report("opt.nodelay", "%d %d", result, options.get(tcp, 1, &value, &length));
    Report("opt.nodelay.value", "%d %d", value != 0 ? 1 : 0, length);
    result = options.set(tcp, 6, &on, sizeof on);
    // The text is copied before the error code is read, so the read cannot affect it.
    detail = ErrorWithoutEntry(vktSocketGetErrorString());
    Report("opt.unhandled", "%d %d %s", result, vktSocketGetError(), detail);
    result = options.set(tcp, 1, &on, 0);
    Report("opt.badlength", "%d %d", result, vktSocketGetError());
    // A failed option records its own error: joining a group on a TCP socket.
    u32 group[2] = {0, 0};
    result = options.set(tcp, 4, group, sizeof group);
    Report("opt.join_on_tcp", "%d %d", result, vktSocketGetError() != 0 ? 1 : 0);
    // An error outside the table is GENERIC with the system's text, never NONE.
    length = sizeof group;
    result = options.get(tcp, 4, group, &length);
    s32 code = vktSocketGetError();
    // The system's wording can differ, so only the presence of the separator before the detail is
    // reported.
    Report("opt.generic", "%d %d %d", result, code, std::strstr(vktSocketGetErrorString(), " - ") ? 1 : 0);
  }
  // A datagram larger than UDP allows: MSGSIZE.
  static char huge[70000];
  vktSocketAddress to = LoopbackAddress(9);
  // A UDP datagram over IPv4 carries at most 65507 bytes (65535 less 20 and 8 for the headers), so
  // 70000 cannot be sent.
  result = vktSocketSendTo(fresh, huge, sizeof huge, 0, &to);
  Report("udp.msgsize", "%d %d", result, vktSocketGetError());
  // [vkt] SockNoDelay applies to every new TCP socket.
  s32 plain = vktSocketCreate(VKT_SOCKET_TCP, 0);
  // Reset because the earlier checks used value, which may still hold 1; here a 1 must come from
  // the new socket, on which no option has been set.
  value = 0;
  length = sizeof value;
  if (options.get) options.get(plain, 1, &value, &length);
  Report("opt.nodelay_setting", "%d", value != 0 ? 1 : 0);
  vktSocketClose(plain);
  vktSocketClose(fresh);
  vktSocketClose(tcp);

  vktSocketAddress text = LoopbackAddress(8080);
  Report("inet.tostring", "%s", vktInetToString(&text));
  std::memset(&text, 0, sizeof text);
  text.kind = 1;
  std::strcpy(text.name, "abcdefghij");
  text.shortName = 1;
  Report("inet.short", "%s", vktInetToString(&text));
  u32 address = 0;
  Report("inet.aton.ones", "%d", vktInetAton(&address, "255.255.255.255"));
  // Both must be refused: the first has three parts and not four, the second has a part above 255.
  Report("inet.aton.bad", "%d %d", vktInetAton(&address, "1.2.3"), vktInetAton(&address, "1.2.3.256"));
  char small[8];
  Report("inet.ntoa", "%s %d", vktInetNtoa(Loopback(), buffer, 0) ? "x" : "null",
         vktInetNtoa(Loopback(), small, sizeof small) ? 1 : 0);
  // 16 bytes hold the longest dotted address, 15 characters and a terminator.
  char big[16];
  Report("inet.ntoa.fits", "%s", vktInetNtoa(Loopback(), big, sizeof big));
}

// ---- Name lookup ----

struct Lookup {
  s32 calls = 0;
  void* data = nullptr;
};
Lookup g_first, g_second, g_cancelled, g_missing;

// Stores data without reading it, since it can be null when the name was not found.
s32 OnLookup(void* data, void* user) {
  Lookup* l = static_cast<Lookup*>(user);
  ++l->calls;
  l->data = data;
  return 0;
}

// The lookups fill these local records later, during a yield, so each one started must be finished
// or cancelled before the function returns.
void LookupChecks() {
  vktSocketAddress first, second, cancelled, missing, direct;
  Report("lookup.start", "%d", vktInetLookup("localhost", &first, &OnLookup, &g_first));
  // Asked while the first lookup is still running, as no yield has come between the two.
  s32 again = vktInetLookup("localhost", &second, &OnLookup, &g_second);
  Report("lookup.again", "%d %d", again, vktSocketGetError());
  Report("lookup.calls_before_yield", "%d", g_first.calls);
  YieldUntil([] { return g_first.calls > 0; }, 5000);
  char dotted[16] = "";
  vktInetNtoa(first.address, dotted, sizeof dotted);
  Report("lookup.done", "%d %d %s", g_first.calls, g_first.data == &first ? 1 : 0, dotted);

  // Zeroed so that an address other than 0 after the cancel would show that the lookup still wrote
  // to it.
  std::memset(&cancelled, 0, sizeof cancelled);
  Report("lookup.cancel_start", "%d", vktInetLookup("localhost", &cancelled, &OnLookup, &g_cancelled));
  vktInetLookupCancel();
  // Yields for about 300 ms so that a late callback would be counted.
  for (s32 i = 0; i < 30; ++i) vktDeviceYield(10);
  Report("lookup.cancelled", "%d %u", g_cancelled.calls, cancelled.address);

  Report("lookup.missing_start", "%d", vktInetLookup("nohost.test", &missing, &OnLookup, &g_missing));
  YieldUntil([] { return g_missing.calls > 0; }, 5000);
  Report("lookup.missing", "%d %s", g_missing.calls, g_missing.data ? "record" : "null");
  // Without a callback the answer comes from the call itself: result and error can be read at
  // once, with no yield.
  s32 missingDirect = vktInetLookup("nohost.test", &direct, nullptr, nullptr);
  Report("lookup.direct_missing", "%d %d", missingDirect, vktSocketGetError());
  s32 r = vktInetLookup("localhost", &direct, nullptr, nullptr);
  vktInetNtoa(direct.address, dotted, sizeof dotted);
  Report("lookup.direct", "%d %s", r, dotted);
  Report("host.name", "%s", vktSocketGetString(4));
  Report("host.domain", "%s", vktSocketGetString(3));
  Report("host.five", "[%s]", vktSocketGetString(5));
}

// ---- A socket that becomes ready wakes a long yield ----

u64 g_wakeAt = 0;
// Keeps the time of the first call only. The receive takes the datagram off the socket so that it
// does not stay readable.
s32 OnWakeReadable(void* key, void*, void*) {
  if (!g_wakeAt) g_wakeAt = vktTimerGetMs();
  char buffer[16];
  vktSocketRecv(static_cast<s32>(reinterpret_cast<intptr_t>(key)), buffer, sizeof buffer, 0);
  return 0;
}

void WakeCheck() {
  s32 socket = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketAddress any = LoopbackAddress(0);
  vktSocketBind(socket, &any, 0);
  vktSocketReadable(socket, &OnWakeReadable, nullptr);
  vktDeviceYield(10);  // the poll hands the socket to the watcher
  char port[16];
  int n = std::snprintf(port, sizeof port, "%d", LocalPort(socket));
  // Written after the bind and the first yield, since the sender learns the port from this file
  // and may send as soon as it exists.
  vktFile* file = vktFileOpen("ram://udpport.txt", "wb");
  vktFileWrite(port, 1, static_cast<size_t>(n), file);
  vktFileClose(file);
  // The test sends a datagram a moment later; the callback must not wait for the yield's end.
  u64 start = vktTimerGetMs();
  vktDeviceYield(4000);
  // g_wakeAt can only be set during the long yield, so it is not below start and the unsigned
  // difference does not wrap. A wake after 300 ms gives "1 1"; one at the yield's end, near 4000
  // ms, gives "1 0".
  Report("wake", "%d %d", g_wakeAt ? 1 : 0, g_wakeAt && g_wakeAt - start < 2500 ? 1 : 0);
  vktSocketClose(socket);
}

// ---- AP_CLIENT_PORT stands for a port of 0 in a bind ----

void ClientPortCheck() {
  s32 socket = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketAddress any = LoopbackAddress(0);
  Report("clientport.bind", "%d", vktSocketBind(socket, &any, 1));
  Report("clientport.port", "%d", LocalPort(socket));
  vktSocketClose(socket);
}

// ---- An application of runtime 2 below minor 5 keeps ports in host order ----

void HostOrderCheck() {
  vktSocketAddress a;
  std::memset(&a, 0, sizeof a);
  a.address = Loopback();
  a.port = 8080;
  Report("hostorder.tostring", "%s", vktInetToString(&a));
  s32 sender = vktSocketCreate(VKT_SOCKET_UDP, 0);
  s32 receiver = vktSocketCreate(VKT_SOCKET_UDP, 0);
  vktSocketAddress any;
  std::memset(&any, 0, sizeof any);
  any.address = Loopback();
  vktSocketBind(receiver, &any, 0);
  vktSocketAddress local;
  std::memset(&local, 0, sizeof local);
  vktSocketGetLocalName(receiver, &local);
  vktSocketSendTo(sender, "host", 4, 0, &local);
  vktDeviceYield(20);
  char buffer[8] = {};
  // One byte less than the buffer, so the last zero stays as terminator.
  Report("hostorder.roundtrip", "%d %s", vktSocketRecvFrom(receiver, buffer, sizeof buffer - 1, 0, nullptr), buffer);
  vktSocketClose(sender);
  vktSocketClose(receiver);
}

}  // namespace

// Builds the line in a local buffer first, so that the report receives a whole line or none.
void Report(const char* name, const char* format, ...) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s=", name);
  va_list arguments;
  va_start(arguments, format);
  n += std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n) - 1, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length it wanted, which may exceed the buffer. "name=" of 11 characters
  // and a value of 600 give 611, cut to 510; the line break then goes to index 510.
  if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
  line[n++] = '\n';
  // A line that does not fit is dropped whole; a shorter one after it can still be added.
  if (g_reportLength + static_cast<size_t>(n) >= sizeof g_report) return;
  std::memcpy(g_report + g_reportLength, line, static_cast<size_t>(n));
  g_reportLength += static_cast<size_t>(n);
}

// Cuts from " in " up to the next " - ": "NAME in 0x12 - detail" becomes "NAME - detail". Text
// without " in " is copied as it is. The result lies in one static buffer that the next call
// overwrites, so use it before calling again.
const char* ErrorWithoutEntry(const char* text) {
  static char out[256];
  const char* in = std::strstr(text, " in ");
  const char* dash = in ? std::strstr(in, " - ") : nullptr;
  if (!in) {
    std::snprintf(out, sizeof out, "%s", text);
  } else {
    std::snprintf(out, sizeof out, "%.*s%s", static_cast<int>(in - text), text, dash ? dash : "");
  }
  return out;
}

// A file longer than size yields its first size bytes, and no terminator is added.
long ReadFile(const char* path, unsigned char* buffer, long size) {
  vktFile* file = vktFileOpen(path, "rb");
  if (!file) return -1;
  long n = static_cast<long>(vktFileRead(buffer, 1, static_cast<size_t>(size), file));
  vktFileClose(file);
  return n;
}

// DescriptorErrors comes first because it fills the whole socket table and needs it empty.
void SocketChecks() {
  DescriptorErrors();
  TcpTransfer();
  UdpRoundTrip();
  CallbackClosesItsSocket();
  SendToResetPeer();
  LookupChecks();
}

// "all" covers sockets, crypto and testext; the other actions run only by their own name.
int main(int, char**) {
  char action[256] = "";
  vktConfigGetString("probe", "action", action);
  if (!std::strcmp(action, "sockets") || !std::strcmp(action, "all")) SocketChecks();
  if (!std::strcmp(action, "crypto") || !std::strcmp(action, "all")) CryptoChecks();
  if (!std::strcmp(action, "testext") || !std::strcmp(action, "all")) TestExtChecks();
  if (!std::strcmp(action, "wake")) WakeCheck();
  if (!std::strcmp(action, "hostorder")) HostOrderCheck();
  if (!std::strcmp(action, "clientport")) ClientPortCheck();
  // Added after the checks, so its presence shows that they ran to the end.
  Report("end", "1");
  vktFile* file = vktFileOpen("ram://result.txt", "wb");
  if (file) {
    vktFileWrite(g_report, 1, g_reportLength, file);
    vktFileClose(file);
  }
  // Runs after the file is closed, so nothing it does can appear in the report.
  if (!std::strcmp(action, "pauseend")) PauseResumeAskedAtTheEnd();
  return 0;
}

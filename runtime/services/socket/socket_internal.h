// Shared inside the socket module: the socket table, the lookup state and the
// helpers its entries use.
#pragma once

#include "core/switchboard/switchboard.h"
#include "platform/net.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_socket.h"

constexpr s32 kSocketCount = 32;
constexpr s32 kSocketFirstDescriptor = 3000;
constexpr s32 kStateSocket = 17;
constexpr u32 kDeviceSocket = VKT_MODULE_SOCKET;

enum SocketErrorCode : s32 {
  SOCK_ERR_PARAM = 1,
  SOCK_ERR_TOO_MANY = 2,
  SOCK_ERR_UNAVAIL = 5,
  SOCK_ERR_DEVICE = 6,
  SOCK_ERR_UNSUPPORTED = 7,
  SOCK_ERR_GENERIC = 9,
  SOCK_ERR_WOULDBLOCK = 1000,
  SOCK_ERR_INPROGRESS = 1001,
  SOCK_ERR_ALREADY = 1002,
  SOCK_ERR_UNKNOWN_HOST = 1013,
};

struct SocketRecord {
  s32 os;              // the system's socket, -1 once closed
  u8 type;             // VKT_SOCKET_TCP or VKT_SOCKET_UDP
  u8 bound;            // by bind, a successful connect or any sendto
  u8 acceptArmed;      // by listen and every successful accept; cleared when an incoming connection is reported
  vktSocketAddress peer;  // the address given to connect
  u32 generation;      // grows when the slot is freed, so a poll never reaches a successor
};

struct LookupJob;

struct SocketState {
  u8 used[kSocketCount];
  SocketRecord sockets[kSocketCount];
  u32 counter;                    // where the next free-slot search starts (mod 32)
  s32 openList[kSocketCount];     // slots in the order they were opened
  s32 openCount;
  char hostName[64];
  char domain[256];
  // The name lookup with a callback that is running, if any.
  LookupJob* lookup;
  vktSocketAddress* lookupResult;
  vktCallbackFn lookupCallback;
  void* lookupUser;
  u32 lookupGeneration;
};

extern SocketState g_socket;

bool SocketModuleOn();  // records UNAVAIL when off
// The slot of a valid descriptor; -1 after recording PARAM with the descriptor's text.
s32 SocketSlot(s32 descriptor);
inline void* SocketKey(s32 descriptor) { return reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)); }
inline s32 SocketDescriptor(s32 slot) { return kSocketFirstDescriptor + slot; }
// Records the calling thread's last socket error on the module (never NONE),
// at level 0 for would-block and 1 otherwise unless a level is given.
void SocketRecordLastError(s32 level = -1);
// Takes a slot for an open system socket; the new descriptor, or 0 (socket closed) when none is free.
s32 SocketSetUp(int os, u8 type);
// Closes the socket in the slot and frees it, as vktSocketClose does.
void SocketCloseSlot(s32 slot);
// One connect attempt; 0 when connected. Raises the connect callback when it is
// decided; only the first attempt records its error.
s32 SocketConnectAttempt(s32 slot, bool first);

// The record's port as the system wants it (network order) and back, after the
// application's version.
u16 SocketPortFromRecord(const vktSocketAddress* record);
void SocketPortToRecord(vktSocketAddress* record, u16 networkPort);
void SocketFillRecord(vktSocketAddress* record, u32 address, u16 networkPort);

// The poll's pieces: the lookup's delivery and the watcher that wakes yields.
void SocketLookupDeliver();
void SocketLookupDrop();
void SocketWatcherStart();
void SocketWatcherStop();
void SocketWatcherSet(const vkt::platform::NetPollEntry* entries, size_t count);
// Wakes every thread waiting in a device yield (through the main window when there is one).
void SocketWakeYields();

// Address helpers and name lookup. A lookup with a callback runs on a thread
// of its own as a job that owns its name and its answer; the poll copies the
// answer into the caller's record only while that job is still the current
// one, so a cancelled or replaced lookup can never write into the record.
#include <atomic>

#include "core/callback/callback.h"
#include "core/error/error_store.h"
#include "core/text/text.h"
#include "platform/threads.h"
#include "services/socket/socket_internal.h"

namespace plat = vkt::platform;

struct LookupJob {
  std::atomic<s32> references{2};  // the module's and the worker's
  char name[128];
  u32 address = 0;                 // written by the worker only
  bool found = false;              // written by the worker only
  std::atomic<bool> done{false};
};

namespace {

void Release(LookupJob* job) {
  if (job && job->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete job;
}

void LookupWorker(void* argument) {
  auto* job = static_cast<LookupJob*>(argument);
  u32 address = 0;
  job->found = plat::NetResolveName(job->name, &address) && address != 0;
  job->address = address;
  job->done.store(true, std::memory_order_release);
  Release(job);
  SocketWakeYields();
}

void UnregisterLookupCallback() {
  ErrorSuppressScope quiet;
  CallbackUnregister(kDeviceSocket, 5, VKT_SOCKET_CB_LOOKUP, nullptr, nullptr);
}

bool LookupCallbackRegistered() { return CallbackIsRegistered(kDeviceSocket, VKT_SOCKET_CB_LOOKUP, nullptr, nullptr); }

void FormatDotted(u32 address, char* out, s32 size) {
  const u8* b = reinterpret_cast<const u8*>(&address);
  vktSnprintf(out, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

}  // namespace

void SocketLookupDrop() {
  Release(g_socket.lookup);
  g_socket.lookup = nullptr;
  g_socket.lookupResult = nullptr;
  g_socket.lookupCallback = nullptr;
  ++g_socket.lookupGeneration;
}

void SocketLookupDeliver() {
  LookupJob* job = g_socket.lookup;
  if (!job || !job->done.load(std::memory_order_acquire)) return;
  vktSocketAddress* result = g_socket.lookupResult;
  bool found = job->found;
  if (found) {
    vktMemSet(result, 0, sizeof *result);
    result->address = job->address;
  }
  g_socket.lookup = nullptr;
  g_socket.lookupResult = nullptr;
  g_socket.lookupCallback = nullptr;
  Release(job);
  CallbackRaise(kDeviceSocket, VKT_SOCKET_CB_LOOKUP, found ? result : nullptr, 0, nullptr, true, nullptr, nullptr);
  // The lookup is over even when the callback was queued elsewhere: a new one may start.
  UnregisterLookupCallback();
}

s32 vktInetLookup(const char* hostName, vktSocketAddress* result, vktCallbackFn callback, void* userData) {
  if (!SocketModuleOn()) return 1;
  if (!hostName || !result) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "No host name or result");
    return 1;
  }
  if (LookupCallbackRegistered()) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_ALREADY, 1, "DNS lookup already in progress");
    return 1;
  }
  vktMemSet(result, 0, sizeof *result);
  if (!callback) {
    u32 address = 0;
    if (!plat::NetResolveName(hostName, &address) || address == 0) {
      ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_UNKNOWN_HOST, 1, "Host not found");
      return 1;
    }
    result->address = address;
    return 0;
  }
  if (CallbackSocketRegister(VKT_SOCKET_CB_LOOKUP, callback, userData) != 0) return 1;
  SocketLookupDrop();  // an earlier job nobody waits for any more
  auto* job = new LookupJob;
  vktStrLCpy(job->name, hostName, sizeof job->name);
  u32 threadId = 0;
  plat::OsThread* thread = plat::OsThreadCreate(&LookupWorker, job, 0, &threadId);
  if (!thread) {
    // Without a worker no answer comes: the callback must not stay registered,
    // or every later lookup would be refused as already running.
    delete job;
    UnregisterLookupCallback();
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_DEVICE, 1, "Cannot start the lookup thread");
    return 1;
  }
  plat::OsThreadForget(thread);
  g_socket.lookup = job;
  g_socket.lookupResult = result;
  g_socket.lookupCallback = callback;
  g_socket.lookupUser = userData;
  return 0;
}

void vktInetLookupCancel() {
  if (!SocketModuleOn()) return;
  if (LookupCallbackRegistered()) UnregisterLookupCallback();
  SocketLookupDrop();
}

const char* vktInetToString(vktSocketAddress* address) {
  if (!SocketModuleOn()) return "";
  if (!address) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "No address");
    return "";
  }
  char* text = address->text;
  if (address->kind == 0) {
    char dotted[16];
    FormatDotted(address->address, dotted, sizeof dotted);
    vktSnprintf(text, sizeof address->text, "%s:%d", dotted, static_cast<s32>(vktInetNtohs(SocketPortFromRecord(address))));
  } else if (address->shortName) {
    text[0] = '@';
    vktMemCpy(text + 1, address->name, 6);
    text[7] = 0;
  } else {
    vktStrLCpy(text, address->name, 128);
  }
  return text;
}

char* vktInetNtoa(u32 address, char* buffer, s32 size) {
  if (!SocketModuleOn()) return nullptr;
  char dotted[16];
  FormatDotted(address, dotted, sizeof dotted);
  if (!buffer || size <= 0 || vktStrLen(dotted) > size - 1) return nullptr;
  vktStrLCpy(buffer, dotted, size);
  return buffer;
}

s32 vktInetAton(u32* address, const char* text) {
  if (!SocketModuleOn()) return 1;
  if (!address || !text) return 1;
  u8 bytes[4];
  const char* p = text;
  for (s32 part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return 1;
    if (*p < '0' || *p > '9') return 1;
    u32 value = 0;
    s32 digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) value = value * 10 + static_cast<u32>(*p++ - '0'), ++digits;
    if (value > 255) return 1;
    bytes[part] = static_cast<u8>(value);
  }
  if (*p) return 1;
  u32 result;
  vktMemCpy(&result, bytes, 4);
  // The all-ones address is the classic "no address" answer and counts as a failure.
  if (result == 0xFFFFFFFFu) return 1;
  *address = result;
  return 0;
}

u32 vktInetHtonl(u32 value) { return __builtin_bswap32(value); }
u32 vktInetNtohl(u32 value) { return __builtin_bswap32(value); }
u16 vktInetHtons(u16 value) { return __builtin_bswap16(value); }
u16 vktInetNtohs(u16 value) { return __builtin_bswap16(value); }

// The "vktSocketOpt" extension (also as "vktExtSocketOpt"): the socket options
// an application may set and read, on the system's own levels and numbers.
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "services/socket/socket_internal.h"

namespace plat = vkt::platform;

namespace {

// Sets and reads socket options for the application through a two-entry function table. SetOption
// and GetOption both check the module, the arguments and the descriptor, translate the option with
// MapOption and pass the caller's bytes to the platform layer. They return 0 on success and 1 on
// failure, with the error recorded.
bool MapOption(s32 option, plat::NetOption* out) {
  switch (option) {
    case VKT_SOCKOPT_NODELAY: *out = plat::NetOption::kNoDelay; return true;
    case VKT_SOCKOPT_KEEPALIVE: *out = plat::NetOption::kKeepAlive; return true;
    case VKT_SOCKOPT_BROADCAST: *out = plat::NetOption::kBroadcast; return true;
    case VKT_SOCKOPT_ADD_MEMBERSHIP: *out = plat::NetOption::kMulticastJoin; return true;
    case VKT_SOCKOPT_DROP_MEMBERSHIP: *out = plat::NetOption::kMulticastLeave; return true;
    default:
      ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Unhandled socket option: %d", option);
      return false;
  }
}

s32 SetOption(s32 socket, s32 option, const void* data, s32 length) {
  if (!SocketModuleOn()) return 1;
  // Only the upper bound is tested here; a negative option is refused later by MapOption.
  if (option > 6 || !data || length <= 0) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Invalid socket option arguments");
    return 1;
  }
  s32 slot = SocketSlot(socket);
  plat::NetOption mapped;
  // The slot is tested first, so a bad descriptor is reported once and MapOption adds no second
  // error.
  if (slot < 0 || !MapOption(option, &mapped)) return 1;
  if (!plat::NetSetOption(g_socket.sockets[slot].os, mapped, data, static_cast<size_t>(length))) {
    SocketRecordLastError();
    return 1;
  }
  return 0;
}

// length goes both ways: the buffer's size on entry, the size given back by the platform on
// success. It is left alone on failure.
s32 GetOption(s32 socket, s32 option, void* data, s32* length) {
  if (!SocketModuleOn()) return 1;
  if (option > 5 || !data || !length || *length <= 0) {
    ErrorReport(VKT_MODULE_SOCKET, SOCK_ERR_PARAM, 2, "Invalid socket option arguments");
    return 1;
  }
  s32 slot = SocketSlot(socket);
  plat::NetOption mapped;
  if (slot < 0 || !MapOption(option, &mapped)) return 1;
  size_t size = static_cast<size_t>(*length);
  if (!plat::NetGetOption(g_socket.sockets[slot].os, mapped, data, &size)) {
    SocketRecordLastError();
    return 1;
  }
  *length = static_cast<s32>(size);
  return 0;
}

// Position is the interface: set is entry 0, get is entry 1.
void* const kSocketOptTable[2] = {reinterpret_cast<void*>(&SetOption), reinterpret_cast<void*>(&GetOption)};

}  // namespace

void SocketOptExtRegister() {
  // Both names share one table, so they behave alike.
  ExtRegister("vktSocketOpt", kSocketOptTable, sizeof kSocketOptTable, nullptr, nullptr, nullptr, 0);
  ExtRegister("vktExtSocketOpt", kSocketOptTable, sizeof kSocketOptTable, nullptr, nullptr, nullptr, 0);
}

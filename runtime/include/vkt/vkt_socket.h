/* The socket module's address record: an IPv4 address and port, or a name,
 * with the text buffer vktInetToString fills. 268 bytes, laid out exactly so. */
#ifndef VKT_SOCKET_H
#define VKT_SOCKET_H

#include "vkt/vkt_api_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct vktSocketAddress {
  u8 kind;          /* 0: IPv4 address and port; non-zero: the name below */
  char name[128];   /* used only when kind is non-zero */
  u8 shortName;     /* with a name: its text form is '@' and the name's first 6 bytes */
  u8 reserved0[2];
  u32 address;      /* IPv4, network byte order (0: any) */
  u16 port;         /* network byte order (0: any); host order for applications of runtime 2 below minor 5 */
  char text[128];   /* filled by vktInetToString */
  u8 reserved1[2];
};

enum vktSocketType { VKT_SOCKET_TCP = 0, VKT_SOCKET_UDP = 1 };

/* Device-12 callback ids. */
enum vktSocketCallbackId {
  VKT_SOCKET_CB_LOOKUP = 0,   /* data: the caller's address record, or null when the name was not found */
  VKT_SOCKET_CB_CONNECT = 1,  /* data: s32 result, 0 connected, 1 failed */
  VKT_SOCKET_CB_ACCEPT = 2,
  VKT_SOCKET_CB_READABLE = 3,
  VKT_SOCKET_CB_WRITABLE = 4
};

/* Options of the "vktSocketOpt" extension. */
enum vktSocketOption {
  VKT_SOCKOPT_NODELAY = 1,
  VKT_SOCKOPT_KEEPALIVE = 2,
  VKT_SOCKOPT_BROADCAST = 3,
  VKT_SOCKOPT_ADD_MEMBERSHIP = 4,
  VKT_SOCKOPT_DROP_MEMBERSHIP = 5
};

/* The "vktSocketOpt" / "vktExtSocketOpt" extension table. */
typedef struct vktSocketOptExt {
  s32 (*setOption)(s32 socket, s32 option, const void* data, s32 length);
  s32 (*getOption)(s32 socket, s32 option, void* data, s32* length);
} vktSocketOptExt;

#ifdef __cplusplus
}
static_assert(sizeof(vktSocketAddress) == 268, "the address record is 268 bytes");
static_assert(__builtin_offsetof(vktSocketAddress, shortName) == 129, "short-name flag at 129");
static_assert(__builtin_offsetof(vktSocketAddress, address) == 132, "address at 132");
static_assert(__builtin_offsetof(vktSocketAddress, port) == 136, "port at 136");
static_assert(__builtin_offsetof(vktSocketAddress, text) == 138, "text at 138");
#endif

#endif

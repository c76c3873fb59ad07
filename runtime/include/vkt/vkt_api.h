/* C declarations of every function of the runtime's API, from the one list.
 * For the host and for extension libraries. The game module never includes this
 * header: it reaches the same names through its own call layer (kvcrt/api).
 *
 * A runtime module defines its entries in the runtime library (runtime/core,
 * runtime/display or runtime/services) and includes this header in the defining
 * file, so the compiler holds each definition to the list's signature; its
 * definition then replaces the entry's weak fallback. */
#ifndef VKT_API_H
#define VKT_API_H

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_list.h"

#define VKT_API_DECLARE_UNAVAIL(ret, name, params) VKT_API ret name params;
#define VKT_API_DECLARE_GLZERO(ret, name, params) VKT_API ret name params;
#define VKT_API_DECLARE_ERRGET(ret, name, params) VKT_API ret name params;
#define VKT_API_DECLARE_ERRSTR(ret, name, params) VKT_API ret name params;
#define VKT_API_DECLARE_OWN(ret, name, params) VKT_API ret name params;
#define VKT_API_DECLARE_SHARED(ret, name, params)
#define VKT_API_DECLARE(ret, name, impl, params, args, flags, fallback, module, fail) \
  VKT_API_DECLARE_##fallback(ret, name, params)
VKT_API_LIST(VKT_API_DECLARE)
#undef VKT_API_DECLARE

/* Shared functions that serve several entries. */
VKT_API void vktStubNoOp(void);
VKT_API intptr_t vktStubReturnZero(void); /* the whole result register is zero, whatever the entry returns */
VKT_API vktBool vktStubReturnTrue(void);
VKT_API vktBool vktStubReturnFalse(void); /* serves no entry; an empty hook for other modules */

#endif

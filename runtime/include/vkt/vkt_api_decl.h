/* Declaration helpers for the runtime's flat C interface. */
#ifndef VKT_API_DECL_H
#define VKT_API_DECL_H

#include "vkt/vkt_types.h"

/* An entry of the runtime's C interface: plain C linkage, so the same name can be
 * bound from the API table, an extension library or a test. */
#define VKT_API VKT_EXTERN_C

#endif

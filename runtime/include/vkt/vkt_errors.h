/* Error code constants VKT_<MODULE>_ERR_<NAME>, expanded from vkt_error_list.h. */
#ifndef VKT_ERRORS_H
#define VKT_ERRORS_H

#include "vkt/vkt_types.h"
#include "vkt/vkt_error_list.h"

enum vktErrorCode {
#define VKT_ERROR(module, name, code) VKT_##module##_ERR_##name = code,
  VKT_ERROR_LIST
#undef VKT_ERROR
};

#endif

// The forwarders of the graphics entries: vktGLForward_<name> calls the
// library's function of that name with the same arguments.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_list.h"

#define VKT_GL_FORWARD_DECL_GLZERO(ret, name, params) ret vktGLForward_##name params;
#define VKT_GL_FORWARD_DECL_UNAVAIL(ret, name, params)
#define VKT_GL_FORWARD_DECL_ERRGET(ret, name, params)
#define VKT_GL_FORWARD_DECL_ERRSTR(ret, name, params)
#define VKT_GL_FORWARD_DECL_OWN(ret, name, params)
#define VKT_GL_FORWARD_DECL_SHARED(ret, name, params)
#define VKT_GL_FORWARD_DECL(ret, name, impl, params, args, flags, fallback, module, fail) \
  VKT_GL_FORWARD_DECL_##fallback(ret, name, params)
VKT_API_LIST_BOUND(VKT_GL_FORWARD_DECL)

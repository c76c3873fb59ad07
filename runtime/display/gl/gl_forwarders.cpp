// The plain graphics entries: each calls its slot's library function with the
// application's arguments (binding first on the very first call). The EGL
// entries that do more than forward are written by hand in gl_module.cpp;
// for them this file makes only the forwarder that those entries call.
#include "display/gl/gl_binding.h"
#include "display/gl/gl_forward.h"
#include "vkt/vkt_api.h"

// Marks the entries with a hand-written public definition.
#define VKT_GL_PROBE ~, 1
#define VKT_GL_OWN_eglGetDisplay VKT_GL_PROBE
#define VKT_GL_OWN_eglInitialize VKT_GL_PROBE
#define VKT_GL_OWN_eglTerminate VKT_GL_PROBE
#define VKT_GL_OWN_eglCreateContext VKT_GL_PROBE
#define VKT_GL_OWN_eglDestroyContext VKT_GL_PROBE
#define VKT_GL_OWN_eglSwapBuffers VKT_GL_PROBE
#define VKT_GL_OWN_eglGetProcAddress VKT_GL_PROBE
#define VKT_GL_OWN_eglChooseConfig VKT_GL_PROBE
#define VKT_GL_OWN_eglGetConfigAttrib VKT_GL_PROBE
#define VKT_GL_OWN_eglCreateWindowSurface VKT_GL_PROBE

#define VKT_GL_SECOND(a, b, ...) b
#define VKT_GL_IS_PROBE(...) VKT_GL_SECOND(__VA_ARGS__, 0, ~)
#define VKT_GL_IS_OWN(name) VKT_GL_IS_PROBE(VKT_GL_OWN_##name)
#define VKT_GL_CAT_(a, b) a##b
#define VKT_GL_CAT(a, b) VKT_GL_CAT_(a, b)

#define VKT_GL_CALL(ret, name, params, args) \
  reinterpret_cast<ret(*) params>(vkt::gl::SlotFunction(vkt::gl::kSlot_##name)) args

// The forwarder every graphics entry has.
#define VKT_GL_FORWARDER(ret, name, params, args) \
  ret vktGLForward_##name params { return VKT_GL_CALL(ret, name, params, args); }
// The public entry, unless it is written by hand.
#define VKT_GL_PUBLIC_0(ret, name, params, args) \
  VKT_API ret name params { return VKT_GL_CALL(ret, name, params, args); }
#define VKT_GL_PUBLIC_1(ret, name, params, args)

#define VKT_GL_DEFINE_GLZERO(ret, name, params, args) \
  VKT_GL_FORWARDER(ret, name, params, args)           \
  VKT_GL_CAT(VKT_GL_PUBLIC_, VKT_GL_IS_OWN(name))(ret, name, params, args)
#define VKT_GL_DEFINE_UNAVAIL(ret, name, params, args)
#define VKT_GL_DEFINE_ERRGET(ret, name, params, args)
#define VKT_GL_DEFINE_ERRSTR(ret, name, params, args)
#define VKT_GL_DEFINE_OWN(ret, name, params, args)
#define VKT_GL_DEFINE_SHARED(ret, name, params, args)
#define VKT_GL_DEFINE(ret, name, impl, params, args, flags, fallback, module, fail) \
  VKT_GL_DEFINE_##fallback(ret, name, params, args)

VKT_API_LIST_BOUND(VKT_GL_DEFINE)

// Weak definitions of every API entry, so that the table is complete while a
// runtime module is not linked in. A module's own (strong) definition replaces
// its fallbacks: the runtime library is always linked whole.
#include "core/api/api_table.h"
#include "core/api/thunk_hook.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

constexpr s32 kErrorUnavailable = 5;

void ApiFallbackUnavailable(s32 module) {
  ErrorSetDetailText("not available");
  ErrorSet(module, kErrorUnavailable, 1);
}

}  // namespace

#define VKT_WEAK extern "C" __attribute__((weak))
#define VKT_API_FALLBACK_UNAVAIL(ret, name, params, module, fail) \
  VKT_WEAK ret name params {                                      \
    ApiFallbackUnavailable(VKT_MODULE_##module);                  \
    return (ret)(fail);                                           \
  }
#define VKT_API_FALLBACK_GLZERO(ret, name, params, module, fail) \
  VKT_WEAK ret name params { return (ret)(fail); }
#define VKT_API_FALLBACK_ERRGET(ret, name, params, module, fail) \
  VKT_WEAK ret name params { return ErrorGet(VKT_MODULE_##module); }
#define VKT_API_FALLBACK_ERRSTR(ret, name, params, module, fail) \
  VKT_WEAK ret name params { return ErrorGetString(VKT_MODULE_##module); }
#define VKT_API_FALLBACK_OWN(ret, name, params, module, fail)
#define VKT_API_FALLBACK_SHARED(ret, name, params, module, fail)
#define VKT_API_FALLBACK(ret, name, impl, params, args, flags, fallback, module, fail) \
  VKT_API_FALLBACK_##fallback(ret, name, params, module, fail)
VKT_API_LIST(VKT_API_FALLBACK)

// Until the thunk pool is linked in, every entry is called as it is.
VKT_WEAK void* vktStackSwitchThunkCreate(void* function, u8 /*lockRequest*/) { return function; }

// Until the GL binding is linked in, OpenGL ES counts as available exactly when
// the GL module is on, which is the binding's own rule while a module is on.
__attribute__((weak)) bool vktGLIsAvailable() { return SubsystemIsOn(SUBSYS_GL); }

__attribute__((weak)) void ThreadCancelPoint() {}

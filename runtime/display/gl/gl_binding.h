// Binding of the OpenGL ES and EGL libraries. The runtime carries no GL of its
// own: at the first GL or EGL call it opens the back end's libraries (from a
// folder beside the host, then the system path) and fills one slot per entry
// of the API list. Entries that the back end does not offer get the shared
// zero stub, so they answer 0 without reaching a library.
#pragma once

#include <atomic>
#include "vkt/vkt_api_list.h"
#include "vkt/vkt_types.h"

namespace vkt::platform {
class GlLoader;
}

namespace vkt::gl {

// One slot per graphics entry of the API list, in list order.
#define VKT_GL_SLOT_ENUM_GLZERO(name) kSlot_##name,
#define VKT_GL_SLOT_ENUM_UNAVAIL(name)
#define VKT_GL_SLOT_ENUM_ERRGET(name)
#define VKT_GL_SLOT_ENUM_ERRSTR(name)
#define VKT_GL_SLOT_ENUM_OWN(name)
#define VKT_GL_SLOT_ENUM_SHARED(name)
#define VKT_GL_SLOT_ENUM(ret, name, impl, params, args, flags, fallback, module, fail) \
  VKT_GL_SLOT_ENUM_##fallback(name)
enum Slot : int { VKT_API_LIST_BOUND(VKT_GL_SLOT_ENUM) kSlotCount };

constexpr s32 kBackendGles2 = 9;
constexpr s32 kBackendGles1 = 4;

// The bound functions; null before the first binding. Threads call GL entries
// while another may be binding, so a slot is read and written atomically.
extern void* g_slots[kSlotCount];

// The slot's function, binding first when the slot is still empty. A failed
// binding ends the process with exit code -1 (the reason was shown already).
void* SlotBindSlow(int slot);
inline void* SlotFunction(int slot) {
  void* function = std::atomic_ref<void*>(g_slots[slot]).load(std::memory_order_acquire);
  return __builtin_expect(function != nullptr, 1) ? function : SlotBindSlow(slot);
}

// 9 for the GLES 2.0 back end (SysGlesVersion 2, the default), 4 for GLES 1.x.
s32 BackendCurrent();
// Whether the entry of this slot exists under the back end.
bool SlotAvailable(int slot, s32 backend);
const char* SlotName(int slot);

// Opens the libraries and fills every slot: 0, or 1 when the GLES or EGL
// library could not be opened (reported on the first attempt only).
s32 Bind();
// Binds when nothing was attempted since the GL module started; ends the
// process like a first call would when that fails.
void BindIfNotAttempted();
s32 BindAttempts();
// The GL module's termination: the next eglGetDisplay binds again.
void BindResetAttempts();
// The loaded libraries (valid after a successful Bind).
const platform::GlLoader& Loader();

}  // namespace vkt::gl

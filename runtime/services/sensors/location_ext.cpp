// The built-in extension "vktLocation" (also "Location"). A desktop has no
// position provider: its init fails, so applications can never fetch it. The
// table is complete all the same.
#include <cstring>

#include "core/callback/callback.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/thread/thread.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_sensors.h"

namespace {

constexpr const char* kName = "vktLocation";
constexpr const char* kOtherName = "Location";
constexpr s32 kCallbackIds = 1;

struct LocationGlobal {
  s32 started;
  vktLocationData last;
};

// The hash of the first name is the module's identity for callbacks and errors, even for an
// application that uses the second name. It is computed once, at the first call.
u32 Hash() {
  static const u32 hash = ExtNameHash(kName);
  return hash;
}

// Prefers the block of the first name and falls back to the second. The result may be null, so a
// caller has to test it.
LocationGlobal* Global() {
  static const u32 otherHash = ExtNameHash(kOtherName);
  if (auto* global = static_cast<LocationGlobal*>(ExtGlobalDataGet(Hash()))) return global;
  return static_cast<LocationGlobal*>(ExtGlobalDataGet(otherHash));
}

// There is no position provider to open.
s32 Init() { return 1; }

s32 Register(s32 callbackId, vktCallbackFn callback, void* userData) {
  return CallbackRegisterForThread(Hash(), kCallbackIds, callbackId, reinterpret_cast<const void*>(callback),
                                   userData, false);
}

s32 Unregister(s32 callbackId, vktCallbackFn callback) {
  return CallbackUnregister(Hash(), kCallbackIds, callbackId, reinterpret_cast<const void*>(callback), nullptr);
}

// Both error entries read under the same signed cast of the hash that the ErrorReport calls below
// use; a different key would miss those errors.
const char* ErrorGetStringEntry() { return ErrorGetString(s32(Hash())); }
s32 ErrorGetEntry() { return ErrorGet(s32(Hash())); }

// Called through an untyped pointer, so the compiler cannot check the signature: parameter and
// result have to stay u64 to match the calls in Start and Stop. It returns 0 even without a block,
// and that becomes their result.
u64 SetStartedOnOSThread(u64 started) {
  if (LocationGlobal* global = Global()) global->started = s32(started);
  return 0;
}

s32 Start() { return s32(vktOSThreadCall(reinterpret_cast<const void*>(&SetStartedOnOSThread), 1, u64(1))); }
s32 Stop() { return s32(vktOSThreadCall(reinterpret_cast<const void*>(&SetStartedOnOSThread), 1, u64(0))); }

s32 LocationGet(vktLocationData* out) {
  if (!out) {
    ErrorReport(s32(Hash()), VKT_LOCATION_ERR_PARAM, 1, "VKT_LOCATION_ERR_PARAM");
    return 1;
  }
  // The record is zeroed although the call fails, so the caller finds no stale position in it.
  // Only the null case reports an error.
  std::memset(out, 0, sizeof *out);
  return 1;  // never a position
}

s32 Reserved0() { return -1; }

// Fails for each value, but only 0 leaves an error behind: 0 reports PARAM and returns 1, while 5
// just returns 1.
s32 ReservedWithValue(s32 value) {
  if (value == 0) ErrorReport(s32(Hash()), VKT_LOCATION_ERR_PARAM, 1, "VKT_LOCATION_ERR_PARAM");
  return 1;
}

// Filled by position, so the order has to follow the fields of vktLocationExt. The size check
// below would not notice two swapped entries.
const vktLocationExt kTable = {
    &Register,         &Unregister,         &ErrorGetStringEntry, &ErrorGetEntry,     &Start,
    &Stop,             &LocationGet,        &Reserved0,           &ReservedWithValue, &ReservedWithValue,
};
static_assert(sizeof kTable == 10 * sizeof(void*), "vktLocation has 10 functions");

}  // namespace

void vktLocationExtRegister() {
  ExtRegister(kName, &kTable, s32(sizeof kTable), nullptr, &Init, nullptr, s32(sizeof(LocationGlobal)));
  ExtRegister(kOtherName, &kTable, s32(sizeof kTable), nullptr, &Init, nullptr, s32(sizeof(LocationGlobal)));
}

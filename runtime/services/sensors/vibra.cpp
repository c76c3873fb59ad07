// The vibration module. A desktop has no vibration motor: the module's init
// always fails, so its bit stays clear and every entry answers as for a module
// that is off.
#include "core/device/device_hooks.h"
#include "core/error/error_store.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_sensors.h"

namespace {

constexpr s32 kStateBlock = 11;
constexpr s32 kLastProperty = VKT_VIBRA_PROPERTY_THRESHOLD;

struct VibraState {
  s32 enabled;
  s32 threshold;
  s32 vibrating;
  s32 reserved;
};
VibraState g_vibra;

void Fail(s32 code, const char* detail) { ErrorReport(VKT_MODULE_VIBRA, code, 1, detail); }

bool OutOfRange(s32 property) {
  if (property >= 0 && property <= kLastProperty) return false;
  Fail(VKT_VIBRA_ERR_PARAM, "enum out of range");
  return true;
}

bool Unavailable() {
  if (SubsystemIsOn(SUBSYS_VIBRA)) return false;
  Fail(VKT_VIBRA_ERR_UNAVAIL, nullptr);
  return true;
}

// The platform side: there is no motor to drive.
bool MotorRun(s32 /*level*/, s32 /*milliseconds*/) { return false; }

}  // namespace

s32 vktVibraInit() {
  vktStateBlockInit(kStateBlock, &g_vibra, sizeof g_vibra);
  g_vibra.enabled = 1;
  return 1;  // no motor on this host
}

void vktVibraTerminate() { vktStateBlockClear(kStateBlock, &g_vibra, sizeof g_vibra); }

void vktVibraUpdate() {}

// The properties answer whether the module is on or off: availability is
// whether it is on, the enabled flag and the threshold what its init left
// (enabled 1 and threshold 0 once the init ran, even though it failed).
s32 vktVibraGetInt(s32 property) {
  if (OutOfRange(property)) return -1;
  if (property == VKT_SENSOR_PROPERTY_AVAILABLE) return SubsystemIsOn(SUBSYS_VIBRA) ? 1 : 0;
  return property == VKT_VIBRA_PROPERTY_ENABLED ? g_vibra.enabled : g_vibra.threshold;
}

s32 vktVibraSetInt(s32 property, s32 value) {
  if (OutOfRange(property) || Unavailable()) return 1;
  if (property == VKT_SENSOR_PROPERTY_AVAILABLE) {
    Fail(VKT_VIBRA_ERR_PARAM, "availability cannot be set");
    return 1;
  }
  (property == VKT_VIBRA_PROPERTY_ENABLED ? g_vibra.enabled : g_vibra.threshold) = value;
  return 0;
}

s32 vktVibraVibrate(s32 level, s32 milliseconds) {
  if (Unavailable()) return 1;
  if (!g_vibra.enabled) {
    Fail(VKT_VIBRA_ERR_DISABLED, nullptr);
    return 1;
  }
  if (!MotorRun(level, milliseconds)) {
    Fail(VKT_VIBRA_ERR_DEVICE, nullptr);
    return 1;
  }
  g_vibra.vibrating = 1;
  return 0;
}

void vktVibraStop() {
  if (Unavailable()) return;
  g_vibra.vibrating = 0;
}

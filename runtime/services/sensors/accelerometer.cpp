// The accelerometer module. A desktop has no motion sensor: the module starts,
// but Start always fails, so the readings applications see stay 0.
#include "core/error/error_store.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_sensors.h"

namespace {

constexpr s32 kStateBlock = 27;
// The reading of a device lying flat, face up: one g straight down.
constexpr s32 kRestingZ = -1000;

struct AccelerometerState {
  s32 x, y, z;
  s32 started;
};
AccelerometerState g_accel;

bool Unavailable() {
  if (SubsystemIsOn(SUBSYS_ACCELEROMETER)) return false;
  ErrorReport(VKT_MODULE_ACCELEROMETER, VKT_ACCELEROMETER_ERR_UNAVAIL, 1, nullptr);
  return true;
}

// The platform side of Start: there is no sensor to open.
bool SensorOpen() { return false; }

s32 Reading(s32 AccelerometerState::*axis) {
  if (Unavailable()) return 0;
  return g_accel.started ? g_accel.*axis : 0;
}

}  // namespace

s32 vktAccelerometerInit() {
  vktStateBlockInit(kStateBlock, &g_accel, sizeof g_accel);
  return 0;
}

void vktAccelerometerTerminate() {
  g_accel.started = 0;
  vktStateBlockClear(kStateBlock, &g_accel, sizeof g_accel);
}

s32 vktAccelerometerStart() {
  if (Unavailable()) return 1;
  if (g_accel.started) return 0;
  g_accel.x = 0;
  g_accel.y = 0;
  g_accel.z = kRestingZ;
  if (!SensorOpen()) {
    ErrorReport(VKT_MODULE_ACCELEROMETER, VKT_ACCELEROMETER_ERR_UNAVAIL, 1, nullptr);
    return 1;
  }
  g_accel.started = 1;
  return 0;
}

void vktAccelerometerStop() {
  if (Unavailable()) return;
  g_accel.started = 0;
}

s32 vktAccelerometerGetX() { return Reading(&AccelerometerState::x); }
s32 vktAccelerometerGetY() { return Reading(&AccelerometerState::y); }
s32 vktAccelerometerGetZ() { return Reading(&AccelerometerState::z); }

s32 vktAccelerometerGetInt(s32 property) {
  if (Unavailable()) return -1;
  if (property == VKT_SENSOR_PROPERTY_AVAILABLE) return 0;
  ErrorReport(VKT_MODULE_ACCELEROMETER, VKT_ACCELEROMETER_ERR_PARAM, 1, nullptr);
  return -1;
}

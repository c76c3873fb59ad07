// The built-in extension "vktCompass" (also "Compass"). A desktop has no
// compass: it starts, but never has a heading.
#include "core/ext/ext_registry.h"
#include "vkt/vkt_sensors.h"

namespace {

constexpr const char* kName = "vktCompass";
constexpr const char* kOtherName = "Compass";
constexpr s32 kNoHeading = -1;
constexpr s32 kHeading = 3;  // the fourth reading

// The extension's global data. Each name is its own extension with its own block.
struct CompassGlobal {
  s32 readings[4];
  s32 started;
  s32 reserved;
};

// Both registrations share these functions; the block is found by either name.
CompassGlobal* Global() {
  static const u32 hash = ExtNameHash(kName);
  static const u32 otherHash = ExtNameHash(kOtherName);
  if (auto* global = static_cast<CompassGlobal*>(ExtGlobalDataGet(hash))) return global;
  return static_cast<CompassGlobal*>(ExtGlobalDataGet(otherHash));
}

s32 Init() { return 0; }

s32 Start() {
  CompassGlobal* global = Global();
  if (!global) return 0;
  global->started = 1;
  global->readings[kHeading] = kNoHeading;
  return 0;
}

void Stop() {
  if (CompassGlobal* global = Global()) global->started = 0;
}

s32 HeadingGet() {
  CompassGlobal* global = Global();
  return global && global->started ? global->readings[kHeading] : kNoHeading;
}

s32 DataGet(s32 out[4]) {
  CompassGlobal* global = Global();
  if (!global || !global->started || global->readings[kHeading] == kNoHeading || !out) return 1;
  for (s32 i = 0; i < 4; ++i) out[i] = global->readings[i];
  return 0;
}

const vktCompassExt kTable = {&Start, &Stop, &HeadingGet, &DataGet};
static_assert(sizeof kTable == 4 * sizeof(void*), "vktCompass has 4 functions");

}  // namespace

void vktCompassExtRegister() {
  ExtRegister(kName, &kTable, s32(sizeof kTable), nullptr, &Init, nullptr, s32(sizeof(CompassGlobal)));
  ExtRegister(kOtherName, &kTable, s32(sizeof kTable), nullptr, &Init, nullptr, s32(sizeof(CompassGlobal)));
}

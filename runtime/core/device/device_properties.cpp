// Device properties and strings: what the application asks about the device.
#include <cstring>

#include "core/device/device.h"
#include "core/device/device_identity.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/loader/loader.h"
#include "core/switchboard/module_hooks.h"
#include "core/text/text.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

// Properties 17 and 18 (set by the keyboard module) and the rotation in effect
// (the surface module); until those are linked in, both values read 0.
__attribute__((weak)) void KeyboardOrientationValues(s32* value17, s32* value18) { *value17 = *value18 = 0; }
__attribute__((weak)) s32 vktDeviceGetDisplayRotation() { return 0; }

namespace {

constexpr s32 kArchitectureX86 = 9;
// Packed as major, minor and revision, like the release below: 7.2.1 gives 0x070201, which is
// 459265. Minor and revision must stay below 256, or their bits run into the field above.
constexpr s32 kInterfaceVersion = (kLoaderVersionMajor << 16) | (kLoaderVersionMinor << 8) | kLoaderVersionRevision;
constexpr s32 kRuntimeRelease = (7 << 16) | (2 << 8) | 1;

struct LanguageRow {
  char code[3];
  s32 value;
};
// Searched from the top by two-letter prefix, and the first match wins. Chinese has no "zh" row
// because DeviceLanguageCode settles it before the search. A new row also needs the count in the
// assertion below raised.
constexpr LanguageRow kLanguages[] = {
    {"en", 1},  {"fr", 2},  {"de", 3},  {"es", 4},  {"it", 5},  {"pt", 6},  {"nl", 7},  {"tr", 8},  {"hr", 9},
    {"cs", 10}, {"da", 11}, {"fi", 12}, {"hu", 13}, {"no", 14}, {"pl", 15}, {"ru", 16}, {"sr", 17}, {"sk", 18},
    {"sl", 19}, {"sv", 20}, {"uk", 21}, {"el", 22}, {"ja", 23}, {"zn", 25}, {"ko", 26}, {"is", 27}, {"th", 29},
    {"af", 30}, {"sq", 31}, {"am", 32}, {"ar", 33}, {"hy", 34}, {"az", 35}, {"tl", 36}, {"be", 37}, {"bn", 38},
    {"bg", 39}, {"my", 40}, {"ca", 41}, {"et", 42}, {"gd", 44}, {"ka", 45}, {"gu", 46}, {"iw", 47}, {"hi", 48},
    {"in", 49}, {"ga", 50}, {"kn", 51}, {"kk", 52}, {"lo", 54}, {"lv", 55}, {"lt", 56}, {"mk", 57}, {"ms", 58},
    {"ml", 59}, {"mr", 60}, {"mo", 61}, {"mn", 62}, {"pa", 63}, {"ro", 64}, {"so", 66}, {"sw", 67}, {"tg", 68},
    {"ta", 69}, {"bo", 71}, {"tk", 73}, {"ur", 74}, {"uz", 75}, {"vi", 76}, {"cy", 77}, {"zu", 78},
};
static_assert(sizeof kLanguages / sizeof kLanguages[0] == 71, "the language table");

// Shared by string properties 13, 20 and 31. The pointer a caller gets holds its text only until
// one of these is asked for again, so a caller that needs it longer has to copy it.
char g_stringBuffer[64];

const char* ArchitectureNameX86() { return "X86"; }

s32 ParamError() {
  ErrorSet(VKT_MODULE_DEVICE, VKT_DEVICE_ERR_PARAM, 1);
  return -1;
}

// Only as many characters as the prefix has are compared, so "en-US" matches "en", while an empty
// text matches no row of the language table.
bool StartsWithNoCase(const char* text, const char* prefix) {
  return vktStrNICmp(text, prefix, vktStrLen(prefix)) == 0;
}

// Turned by the display rotation in effect when that is 1, 2 or 3.
s32 Rotated(s32 value) {
  // With a value of 3 and a rotation of 2 the result is (3 + 2) % 4 = 1. A rotation of 0 or
  // outside 1 to 3 leaves the value as it came.
  s32 rotation = vktDeviceGetDisplayRotation();
  return rotation >= 1 && rotation <= 3 ? (value + rotation) % 4 : value;
}

}  // namespace

s32 DeviceLanguageCode(const char* localeName) {
  // A longer name is cut to 15 characters, which still leaves the language and region prefixes
  // that are compared. A null name becomes an empty text and falls through to 0.
  char text[16];
  vktStrLCpy(text, localeName ? localeName : "", sizeof text);
  if (StartsWithNoCase(text, "zh")) {
    // Fewer than five characters cannot hold a region, as in "zh" alone; returning here also keeps
    // the pointer below inside the text.
    if (vktStrLen(text) < 5) return 24;
    // Skips the two letters and one separator, whichever character that is: "zh-TW" leaves "TW"
    // and gives 25, "zh-Hant-HK" gives 25 as well, and "zh-CN" gives 24.
    const char* region = text + 3;
    return StartsWithNoCase(region, "tw") || StartsWithNoCase(region, "cht") || StartsWithNoCase(region, "hant") ? 25
                                                                                                                 : 24;
  }
  for (const LanguageRow& row : kLanguages)
    if (StartsWithNoCase(text, row.code)) return row.value;
  return 0;
}

// A result of -1 is not by itself a failure: property 35 answers -1 without recording an error,
// while ParamError records one. Callers tell the two apart through the error store.
s32 vktDeviceGetInt(s32 property) {
  const DeviceIdentity& identity = DeviceIdentityGet();
  switch (property) {
    case 0: return 3;
    case 1: return 3000;
    case 2: return identity.deviceId;
    case 4: {
      char locale[64];
      plat::SystemLocaleName(locale, sizeof locale);
      return DeviceLanguageCode(locale);
    }
    case 5: return DeviceStateGet();
    // Properties 30 and 29 scaled to bytes: neither is known here, and a scaled
    // "not available" would read as a negative size; the caller gets -1 with
    // the parameter error as for 29 and 30 themselves.
    case 6:
    case 7: {
      // Property 6 starts from the free memory in kilobytes. Property 7 keeps -1 and so takes the
      // error path.
      s32 kb = property == 6 ? DeviceFreeMemoryKb() : -1;
      // The largest figure let through is 2097151 KB, or 2147482624 bytes; one kilobyte more would
      // be 2^31 and overflow s32.
      if (kb < 0 || kb > 0x7FFFFFFF / 1024) return ParamError();
      return kb * 1024;
    }
    case 8: return kArchitectureX86;
    case 9: return kInterfaceVersion;
    case 10: return 100;
    case 11: return 0;
    case 13: return static_cast<s32>(identity.osVersion);
    // Read back as the exec loop hands it over: one byte, sign-extended.
    case 15: return static_cast<s8>(DevicePreviousExitCode());
    case 16: return 1;
    case 17:
    case 18: {
      // The hook fills both values in one call, and the property number then picks the one to
      // turn.
      s32 v17 = 0, v18 = 0;
      KeyboardOrientationValues(&v17, &v18);
      return Rotated(property == 17 ? v17 : v18);
    }
    case 19: return kRuntimeRelease;
    case 22: return 1;
    // Cut to one signed byte like property 15, so a stored 255 reads back as -1 and 256 as 0.
    case 23: return static_cast<s8>(DevicePreviousCrashCode());
    case 27: return 0;
    case 28: return plat::SystemProcessorCount();
    case 30: {
      s32 kb = DeviceFreeMemoryKb();
      return kb < 0 ? ParamError() : kb;
    }
    case 33: return plat::SystemProcessId();
    case 34: return 1;
    case 35: return -1;
    default: return ParamError();
  }
}

// Property 15 is the one that can be set. The value becomes the running application's exit code,
// whereas vktDeviceGetInt(15) reads the previous application's code, so a value set here is not
// read back there. Failure is 1 here, not -1.
s32 vktDeviceSetInt(s32 property, s32 value) {
  if (property != 15) {
    ErrorSet(VKT_MODULE_DEVICE, VKT_DEVICE_ERR_PARAM, 1);
    return 1;
  }
  DeviceExitCodeSet(value);
  return 0;
}

const char* vktDeviceGetString(s32 property) {
  const DeviceIdentity& identity = DeviceIdentityGet();
  // The major version sits in the upper 16 bits and the minor in the lower 16: 0x00060001 gives
  // "Windows 6.1" for property 13.
  u32 major = identity.osVersion >> 16, minor = identity.osVersion & 0xFFFF;
  switch (property) {
    case 0: return identity.osName;
    case 2: return identity.deviceName;
    // An empty string is the regular answer here; for an unknown property the same text comes with
    // a recorded error.
    case 3: return "";
    case 8: return ArchitectureNameX86();
    case 9: return "4.37.0";
    case 13:
      vktSnprintf(g_stringBuffer, sizeof g_stringBuffer, "Windows %d.%d", static_cast<s32>(major), static_cast<s32>(minor));
      return g_stringBuffer;
    case 14: return "i386";
    case 19: return "7.2.1 [374244]";
    case 20:
      plat::SystemLocaleName(g_stringBuffer, sizeof g_stringBuffer);
      return g_stringBuffer;
    case 31:
      plat::ClockTimeZoneName(g_stringBuffer, sizeof g_stringBuffer);
      return g_stringBuffer;
    default:
      ErrorSet(VKT_MODULE_DEVICE, VKT_DEVICE_ERR_PARAM, 1);
      return "";
  }
}

const char* DeviceVersionText() { return "Velmorand v7.2.1 [374244]"; }

s32 vktDeviceGetModulePath(char* out, s32 size) {
  // The size is checked while still signed, since a negative one would turn into a huge u32 in the
  // cast below. Failure is reported by the return value 1, with no error recorded here.
  if (!out || size <= 0) return 1;
  return plat::SystemProgramPath(out, static_cast<u32>(size)) ? 0 : 1;
}

void DeviceExitProcess(s32 code) { plat::SystemExitProcess(code); }
void DeviceDebugOutput(const char* text) { plat::SystemDebugOutput(text); }

#include "core/device/device_identity.h"

namespace {

// The operating-system version reported is fixed rather than read from the
// host: 6.2, what the original platform's version query answers to programs
// of this kind, so "{OS = WINDOWS >= 5.1}" style blocks keep applying.
constexpr DeviceIdentity kIdentity{"WINDOWS", "", 2, "Windows Desktop", (6u << 16) | 2u};

}  // namespace

const DeviceIdentity& DeviceIdentityGet() { return kIdentity; }

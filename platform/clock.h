// The clocks the runtime's timer module reads: a monotonic counter, the wall
// clock and the local time-zone rules.
#pragma once

#include <cstdint>

namespace vkt::platform {

// Monotonic nanoseconds since an arbitrary start (CLOCK_MONOTONIC).
uint64_t ClockMonotonicNs();
// Milliseconds since 1970-01-01 UTC (the wall clock).
int64_t ClockWallMs();
// Local time minus UTC, in seconds, at the given UTC time (seconds since 1970),
// under the process's time-zone rules (TZ or /etc/localtime).
int64_t ClockLocalOffsetSeconds(int64_t utcSeconds);
// The time-zone name in effect now: the daylight-saving name when the zone
// observes daylight saving, else the standard name. Empty when unknown.
void ClockTimeZoneName(char* out, uint32_t size);

}  // namespace vkt::platform

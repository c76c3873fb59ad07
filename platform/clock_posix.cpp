/*
 * Answers each clock query directly from the POSIX time calls and keeps no state of its own,
 * applying the time-zone rules afresh for the local-time queries.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstring>

namespace vkt::platform {

uint64_t ClockMonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

int64_t ClockWallMs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t ClockLocalOffsetSeconds(int64_t utcSeconds) {
  // localtime_r is not required to load the zone rules itself, so they are set up first.
  tzset();
  time_t when = static_cast<time_t>(utcSeconds);
  tm local;
  if (!localtime_r(&when, &local)) return 0;
  return static_cast<int64_t>(local.tm_gmtoff);
}

void ClockTimeZoneName(char* out, uint32_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  tzset();
  // tzname[1] is the daylight-saving name; `daylight` says whether the zone has one.
  const char* name = daylight && tzname[1] && tzname[1][0] ? tzname[1] : tzname[0];
  if (!name) return;
  // strncpy adds no terminator when it cuts a long name, hence the next line.
  std::strncpy(out, name, size - 1);
  out[size - 1] = 0;
}

}  // namespace vkt::platform

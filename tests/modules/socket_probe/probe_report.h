// The probe's report: "name=value" lines collected in memory and written to
// ram://result.txt at the end, which the test reads.
#pragma once

#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"

void Report(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Yields in 10 ms steps until done() or the time is up; whether done() held.
template <typename Done>
bool YieldUntil(Done done, u32 milliseconds) {
  u64 start = vktTimerGetMs();
  while (!done()) {
    if (vktTimerGetMs() - start >= milliseconds) return false;
    vktDeviceYield(10);
  }
  return true;
}

// Reads a whole file of the working folder; its length, or -1.
long ReadFile(const char* path, unsigned char* buffer, long size);

// The error's name and detail ("NAME - detail"), without the entry address between them.
const char* ErrorWithoutEntry(const char* text);

void SocketChecks();
void CryptoChecks();
void TestExtChecks();
vktBool PauseResumeAskedAtTheEnd();

// A trace of when frames are presented and files opened, read by the start-up
// benchmark. With VKT_TRACE_FILE naming a host file, every presented frame
// appends "frame <count> <ns>" and every file the runtime opens appends
// "open <ns> <host path>", one line each, <ns> on the monotonic clock that all
// processes share. Without the variable nothing is traced.
#pragma once

#include <cstdint>

namespace vkt::platform {

void TraceFrame(uint64_t frame);
void TraceOpen(const char* hostPath);

}  // namespace vkt::platform

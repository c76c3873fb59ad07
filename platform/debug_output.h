// The process's debug output stream: standard error, and a log file when one is open.
#pragma once

#include <cstddef>

namespace vkt::platform {

// Writes to standard error and, when one is open, to the debug log file.
void DebugOutputWrite(const char* text, size_t length);
// Opens (appending, mode 0600) the debug log; null or empty closes it. False when it cannot be opened.
bool DebugLogOpen(const char* hostPath);

}  // namespace vkt::platform

// The debugger and the debug output stream of the process.
#pragma once

#include <cstddef>

namespace vkt::platform {

// True when a tracer (a debugger) is attached to the process.
bool DebuggerIsAttached();
// Stops in the attached debugger; does nothing without one.
void DebuggerBreak();

// Writes to standard error and, when one is open, to the debug log file.
void DebugOutputWrite(const char* text, size_t length);
// Opens (appending, mode 0600) the debug log; null or empty closes it. False when it cannot be opened.
bool DebugLogOpen(const char* hostPath);

}  // namespace vkt::platform

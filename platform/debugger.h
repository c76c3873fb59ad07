// Whether a debugger is attached to the process, and a break into it.
#pragma once

namespace vkt::platform {

bool DebuggerAttached();
// Stops in the attached debugger; does nothing when none is attached.
void DebuggerBreakIfAttached();

}  // namespace vkt::platform

// The module's environment and process end. exit and abort end the
// application through the runtime, never through the C library's own.
#pragma once

namespace kvcrt {
// The value behind "name=", or null (EINVAL for a null name). The only
// variable is HOME, "/".
char* getenv(const char* name);
// Runs the module's exit handlers and static destructors, then ends the
// application with the code.
[[noreturn]] void exit(int code);
// Ends the application at once with code 255.
[[noreturn]] void abort();
}  // namespace kvcrt

// The module's environment and process end. exit and abort end the
// application through the runtime, never through the C library's own.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace kvcrt {
// The value behind "name=", or null (EINVAL for a null name). The only
// variable is HOME, "/".
char* getenv(const char* name);
// Runs the module's exit handlers and static destructors, then ends the
// application with the code.
[[noreturn]] void exit(int code);
// Ends the application at once with code 255.
[[noreturn]] void abort();

// Formatting as the C library's, except that a text that does not fit gives -1.
int vsnprintf(char* out, size_t size, const char* format, va_list arguments);
int snprintf(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Compares ignoring ASCII case.
int stricmp(const char* a, const char* b);
}  // namespace kvcrt

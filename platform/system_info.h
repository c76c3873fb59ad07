// What the device module asks the host about: the user's locale, the
// processor count, the process id and the file that holds the running program.
#pragma once

#include <cstdint>

namespace vkt::platform {

// "<language>_<COUNTRY>" of the user's locale, from LC_ALL, LC_MESSAGES or LANG
// (the first one set and not "C"/"POSIX"); "en_US" when none names a language.
void SystemLocaleName(char* out, uint32_t size);
// NUMBER_OF_PROCESSORS when it reads as a number above 0, else the online
// processor count, else 1.
int32_t SystemProcessorCount();
int32_t SystemProcessId();
// The path of the running program (/proc/self/exe); false when it cannot be read.
bool SystemProgramPath(char* out, uint32_t size);
// Ends the process at once with the code.
[[noreturn]] void SystemExitProcess(int32_t code);
// Text for a debugger's output: standard error here.
void SystemDebugOutput(const char* text);

}  // namespace vkt::platform

// The run half of the module's entry: start the C-library layer, run the static
// initialisers, build argv from the configuration, call main and hand its result
// to the runtime as the application's exit code, then shut the layer down.
#pragma once

#include "vkt/vkt_types.h"

// The game's own entry (the framework's, or a test module's): argc 1 to 31,
// argv[argc] null; the result becomes the application's exit code.
int main(int argc, char** argv);

void AppStart();
// Builds argc and argv, calls main, frees the arguments; main's result.
s32 AppMainTrampoline();

// Only the interrupt signal (2) is known: the installed handler runs, if any,
// and the result is 0; any other signal gives -1.
s32 AppRaiseSignal(s32 signal);
constexpr s32 kAppSignalInterrupt = 2;
// The interrupt handler slot; nothing in the module installs one by default.
extern void (*g_appInterruptHandler)(int signal);

// Whether AppStart has started the C library and not yet shut it down.
bool AppStarted();

// The on-screen console of the standard streams: output lines drawn with the
// debug printer on the software surface, scrolling at the bottom, a blinking
// cursor, and typed lines (keyboard character events) as standard input.
#pragma once

#include <cstddef>

// Allocates the console, switches character input on, starts the cursor timer
// and the character callback. false when memory runs out.
bool KvConsoleStart();
// Prints bytes; the line is drawn when a newline came or present is set.
void KvConsoleOutput(const char* bytes, size_t n, bool present);
// Waits for a typed line; up to n of its bytes, 0 at the end of input (Ctrl-D).
size_t KvConsoleRead(char* bytes, size_t n);
// Redraws the current line and shows the surface.
void KvConsoleRefresh();
// Stops the cursor timer and the character callback, frees the console.
void KvConsoleEnd();

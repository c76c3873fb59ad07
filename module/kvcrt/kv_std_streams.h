// Standard output, error and input of the module: lines to the runtime's
// debug output and to files named by [vkt] SysStdOut / SysStdErr / SysStdIn,
// or, with [VKT] SysConsole set, an on-screen console on the software surface
// that also takes typed input.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

// Standard output (isError false) or error: n bytes; returns n.
size_t KvStdStreamWrite(bool isError, const void* bytes, size_t n);
// Standard input: up to n bytes; 0 at the end of input or without a source.
size_t KvStdStreamRead(void* bytes, size_t n);
// fflush of stdout or stderr: redraws the console line; 0.
s32 KvStdStreamRefresh();
// Layer end: redirect files closed, the set-up undone.
void KvStdStreamsEnd();

constexpr size_t kKvStdLineBytes = 512;
// A line is sent without its newline once this many characters wait.
constexpr size_t kKvStdLineSendAt = 127;

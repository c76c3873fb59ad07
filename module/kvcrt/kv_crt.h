// Start and end of the module's C-library layer, and its error display.
//
// This holds what the module start needs today: the allocation tables' thread
// key and the starting thread's table. The rest of the layer (standard streams,
// console, descriptors, the layer's locks) starts from KvCrtInit as it lands.
#pragma once

#include "vkt/vkt_types.h"

void KvCrtInit();
void KvCrtTerminate();

// Creates the thread key of the allocation tables (once per load) and looks up
// the calling thread's table, which creates it.
void KvMallocTableKeyCreate();

// Formats at most 2047 characters (a null or empty format shows "Error") and
// shows them with vktDebugErrorShow; returns its answer.
s32 KvErrorShow(const char* format, ...) __attribute__((format(printf, 1, 2)));

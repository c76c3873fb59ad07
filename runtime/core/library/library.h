// Dynamic libraries by runtime path: the game module, extension libraries and
// the GL libraries load through here.
#pragma once

#include "vkt/vkt_api_decl.h"

void* vktLibraryLoad(const char* path);
s32 vktLibraryUnload(void* library);
const char* vktLibraryGetErrorString();
void* vktLibraryGetSymbol(void* library, const char* name);

// The loader's reason for the last failed load on this thread (for messages).
const char* LibraryLastLoadError();

// The "vktLibrary" extension table: load, unload, error text, get symbol, then the same four again.
extern void* const kVktLibraryExtTable[8];

// The extension kit: the runtime services an extension library reaches
// through the last entries of the API table.
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/library/library.h"
#include "core/loader/loader.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "vkt/vkt_api.h"

// One parameter carries either a module number or an extension's name hash, so a hash passes
// through here as a signed value with the same bits.
s32 vktExtKitErrorGet(s32 moduleOrHash) { return ErrorGet(moduleOrHash); }
const char* vktExtKitErrorGetString(s32 moduleOrHash) { return ErrorGetString(moduleOrHash); }
void vktExtKitErrorSet(s32 moduleOrHash, s32 code, s32 severity) { ErrorSet(moduleOrHash, code, severity); }

// Formats into 128 bytes, which matches the 127 characters the error store keeps. A null format is
// never passed to the formatter; null goes on as the detail text.
void vktExtKitErrorDetailSetV(const char* format, va_list arguments) {
  char text[128];
  if (!format) {
    ErrorSetDetailText(nullptr);
    return;
  }
  vktVsnprintf(text, sizeof text, format, arguments);
  ErrorSetDetailText(text);
}

// Blocks from this family must be released with vktExtKitFreeOS, not with the library's own free.
void* vktExtKitMallocOS(size_t size) { return vktMallocOS(size); }
void* vktExtKitReallocOS(void* block, size_t size) { return vktReallocOS(block, size); }
void vktExtKitFreeOS(void* block) { vktFreeOS(block); }

s32 vktExtKitAppVersionMajor() { return LoaderAppVersionMajor(); }
s32 vktExtKitAppVersionMinor() { return LoaderAppVersionMinor(); }
// Null until the extension's first lookup has allocated the block, and also when it was registered
// with a global data size of 0.
void* vktExtKitGlobalDataGet(u32 nameHash) { return ExtGlobalDataGet(nameHash); }
// Still 0 while the extension's own init is running, since the entry is marked only after init
// succeeds.
s32 vktExtKitIsInitialised(u32 nameHash) { return ExtIsInitialised(nameHash) ? 1 : 0; }

void* vktExtKitLibraryLoad(const char* path) { return vktLibraryLoad(path); }
void* vktExtKitLibraryGetSymbol(void* library, const char* name) { return vktLibraryGetSymbol(library, name); }
s32 vktExtKitLibraryUnload(void* library) { return vktLibraryUnload(library); }
const char* vktExtKitLibraryGetErrorString() { return vktLibraryGetErrorString(); }

// The flags must point to 32-bit words, one per function. The table and flags are copied, so they
// may be temporary; the name is kept by pointer and must outlive the registration.
void vktExtKitRegister(const char* name, const void* table, s32 size, const void* flags, vktExtInitFn init,
                       vktExtTerminateFn terminate, s32 globalDataSize) {
  ExtRegister(name, table, size, static_cast<const u32*>(flags), reinterpret_cast<ExtInitFunction>(init),
              reinterpret_cast<ExtTerminateFunction>(terminate), globalDataSize);
}

void vktExtKitThreadBlockBegin() { ThreadBlockBegin(); }
void vktExtKitThreadBlockEnd() { ThreadBlockEnd(); }

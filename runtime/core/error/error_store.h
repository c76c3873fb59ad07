// The error store: per thread and per runtime module the last error's code,
// severity and text, read by each module's GetError/GetErrorString entries.
#pragma once

#include "core/device/thread_record.h"
#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_errors.h"

// Detail text for the calling thread's next error (at most 127 characters).
void ErrorSetDetail(const char* format, ...);
void ErrorSetDetailText(const char* text);
// Records an error in the calling thread's slot for the module (or the extension
// whose name hash is the id).
void ErrorSet(s32 module, s32 code, s32 severity);
// Sets the detail text and records the error in one call.
void ErrorReport(s32 module, s32 code, s32 severity, const char* detailFormat, ...);
// VKT_<MODULE>_ERR_<NAME>, "unknown error on device<MODULE>", or "" for ids without a module.
const char* ErrorName(s32 module, s32 code);
s32 ErrorGet(s32 module);
s32 ErrorPeek(s32 module, const char** text);
const char* ErrorGetString(s32 module);
void ErrorSuppressBegin();
void ErrorSuppressEnd();
void ErrorDepthRaise();
void ErrorDepthLower();

// Errors raised on a thread without a ThreadRecord land in one process-wide record;
// a marshalled call's caller takes it back into its own store.
struct ErrorFallback {
  s32 module, code, severity;
};
ErrorFallback ErrorFallbackTake();

// The extension registry supplies the slot for an extension's name hash.
using ErrorExtSlotFinder = ErrorSlot* (*)(u32 nameHash);
void ErrorInstallExtSlotFinder(ErrorExtSlotFinder finder);

// RAII bracket for the runtime's internal use of its own API functions.
struct ErrorSuppressScope {
  ErrorSuppressScope() { ErrorSuppressBegin(); }
  ~ErrorSuppressScope() { ErrorSuppressEnd(); }
  ErrorSuppressScope(const ErrorSuppressScope&) = delete;
  ErrorSuppressScope& operator=(const ErrorSuppressScope&) = delete;
};

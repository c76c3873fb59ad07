// Two built-in extensions of the runtime: running programs and opening links
// ("vktOSExec"), and asking the person for a line of text ("vktOSReadString").
// Their tables are registered with the extension registry when it registers the
// built-in extensions.
#pragma once

#include "vkt/vkt_api_decl.h"

// The extension registry's registration: name, table, table size in bytes, per-function
// flags or null, init or null, terminate or null, size of the extension's global data.
using ExtRegisterFn = s32 (*)(const char* name, const void* table, s32 size, const u32* flags, s32 (*init)(),
                              void (*terminate)(), s32 globalDataSize);

// ---- vktOSExec ----

// Runs a program (a path, quoted when it holds spaces, then its arguments) or opens
// an http, https or mailto link in the desktop's handler. 0 on success, 1 on failure.
// With exitAfter the application is asked to exit afterwards, whatever the result.
s32 OSExecRun(const char* command, vktBool exitAfter);

struct OSExecTable {
  s32 (*exec)(const char* command, vktBool exitAfter);
};
extern const OSExecTable kOSExecTable;
// Registers the table as "vktOSExec" and "vktExtOSExec".
void OSExecRegister(ExtRegisterFn registerExtension);

// ---- vktOSReadString ----

enum vktReadStringFlags : u32 {
  VKT_READSTRING_MASKED = 0x1,
  VKT_READSTRING_HINT_EMAIL = 0x2,
  VKT_READSTRING_HINT_URL = 0x4,
};

// The entered text as UTF-8 (at most 1023 bytes) in a buffer the extension owns and
// overwrites on the next call, or null when the person cancelled.
const char* OSReadString(const char* prompt, u32 flags);
const char* OSReadStringWithDefault(const char* prompt, const char* defaultText, u32 flags);

struct OSReadStringTable {
  const char* (*readString)(const char* prompt, u32 flags);
  const char* (*readStringWithDefault)(const char* prompt, const char* defaultText, u32 flags);
  const char* (*readString2)(const char* prompt, u32 flags);
  const char* (*readStringWithDefault2)(const char* prompt, const char* defaultText, u32 flags);
};
extern const OSReadStringTable kOSReadStringTable;
// Registers the table as "vktOSReadString"; its terminate wipes the last text.
void OSReadStringRegister(ExtRegisterFn registerExtension);
void OSReadStringWipe();

// Services of other runtime modules: by default vktDeviceExit and the thread
// module's ThreadBlockBegin/End; tests put their own in place.
struct OSRuntimeHooks {
  void (*deviceExit)(s32 code);  // asks the application to exit
  void (*threadBlockBegin)();    // the calling runtime thread is about to block
  void (*threadBlockEnd)();
};
void OSInstallRuntimeHooks(const OSRuntimeHooks* hooks);  // null restores the defaults

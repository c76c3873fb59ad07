// The module's side of the runtime extensions it uses besides vktThread
// (kv_thread_specific.h): vktWindow, vktOSExec, vktOSReadString and vktSnapshot. Each is
// bound on first use by its folded name hash; a missing extension is reported
// once per run ("error loading extension: <name>") and its calls give their
// fallback results.
#pragma once

#include "vkt/vkt_api_types.h"
#include "vkt/vkt_types.h"

// Whether the window extension binds; never reports.
bool vktWindowAvailable();

// vktWindow (14 entries); 1 without the extension.
s32 vktWindowRegisterCallback(s32 callbackId, vktCallbackFn function, void* userData);
s32 vktWindowUnRegisterCallback(s32 callbackId, vktCallbackFn function);
s32 vktWindowSetInt(s32 property, s32 value);
// modes: 20-byte display-mode records.
s32 vktWindowGetDisplayModes(void* modes, s32* count);
s32 vktWindowSetFullscreen(const void* mode);
s32 vktWindowSetSize(s32 width, s32 height);
// false without the extension.
vktBool vktWindowIsFullscreen();

// vktOSExec (1 entry); 1 without the extension.
s32 vktOSExecExecute(const char* command, vktBool exitAfter);
// vktOSReadString (4 entries); null without the extension.
const char* vktOSReadStringWithDefault(const char* prompt, const char* defaultText, u32 flags);

// vktSnapshot (1 entry): the next frame presented written as a PNG to the
// runtime path; 1 without the extension.
s32 vktSnapshotFrameWrite(const char* path);

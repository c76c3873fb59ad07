// The application loader: one run of the loader brings the runtime up, finds
// the game module, runs the applications of the exec stack one after another
// and takes the runtime down again.
#pragma once

#include "vkt/vkt_api_decl.h"

// The host's own interface version.
constexpr s32 kLoaderVersionMajor = 4;
constexpr s32 kLoaderVersionMinor = 37;
constexpr s32 kLoaderVersionRevision = 0;
constexpr s32 kExecStackDepth = 3;

s32 LoaderMain();
s32 LoaderInit();
s32 LoaderRun();
s32 LoaderStartup(const char* subFolder);
void LoaderTerminate();

s32 LoaderFindGameBinary(char* out);  // out: 256 bytes
s32 ExecStackPush(const char* name, const char* dataFolder, const char* prepend, const char* append);
void ExecStackPop();
s32 ExecStackCount();
// The newest entry's configuration texts (null when none), read by the configuration loader.
const char* ExecStackPrependText();
const char* ExecStackAppendText();
s32 LoaderExecLoop();

s32 LoaderCheckVersion(s32 revision);
bool LoaderAppVersionAtLeast(s32 major, s32 minor);
s32 LoaderAppVersionMajor();
s32 LoaderAppVersionMinor();
s32 LoaderCheckMemory();
void LoaderReportLowMemory();

// Whether a loader failure was reported during this process (for the host's exit code).
bool LoaderFailureSeen();
// The host's exit code after a loader failure: [vkt] LoaderFailureExitCode,
// 1 by default. A host that could not run its game never ends with 0, so a
// value of 0 (or one that is no exit status, outside 1 to 255) gives 1.
s32 LoaderFailureExitCode();

VKT_API s32 vktDeviceExecPushNext(const char* moduleName, const char* prependText, const char* appendText);

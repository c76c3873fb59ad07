// The configuration store: settings of the kcf files, looked up by section and
// key (or their precomputed hash). Filled at start-up, read-only afterwards.
#pragma once

#include "vkt/vkt_api_decl.h"

// API entries; 0 on success, 1 on failure (the out value is then left unchanged).
VKT_API s32 vktConfigGetString(const char* section, const char* key, char* out);  // out: 256 bytes
VKT_API s32 vktConfigGetStringHash(u32 keyHash, char* out);
VKT_API s32 vktConfigGetInt(const char* section, const char* key, s32* out);
VKT_API s32 vktConfigGetIntHash(u32 keyHash, s32* out);
VKT_API s32 vktConfigGetError();
VKT_API const char* vktConfigGetErrorString();

// djb2 over section then key, A-Z folded to a-z, no separator between them.
// So "[ab] c" and "[a] bc" are one setting: the module precomputes key hashes
// this way, and the store keeps only hashes, never the names.
u32 ConfigKeyHash(const char* section, const char* key);

// The Config module's init and terminate for the switchboard.
s32 ConfigInit();
void ConfigTerminate();
// Reads the configuration texts in order; 0 all found, 1 something missing, 2 out of memory.
s32 ConfigLoadAll();
// Parses a whole configuration text held in memory (used for the exec-stack texts and tests).
s32 ConfigParseText(const char* text, size_t length);
void ConfigSetString(const char* section, const char* key, const char* value);

// Integer conversion of a value text: "on"/"true" 1, "off"/"false" 0, else "%i".
bool ConfigParseInt(const char* text, s32* out);

// Conveniences over section "vkt".
s32 ConfigGetRuntimeInt(const char* key, s32* out);
s32 ConfigGetRuntimeIntDefault(const char* key, s32 defaultValue);
u8 ConfigGetRuntimeBoolDefault(const char* key, u8 defaultValue);
s32 ConfigGetRuntimeString(const char* key, char* out);
s32 ConfigGetStringEither(const char* sectionA, const char* sectionB, const char* key, char* out);
s32 ConfigGetIntEither(const char* sectionA, const char* sectionB, const char* key, s32* out);

// The desktop size that the SCREENSIZE values and conditions are computed from.
// Tests inject one; by default the window layer's desktop size is used.
void ConfigSetDesktopSizeOverride(s32 width, s32 height);  // 0,0 removes the override
// The window layer installs where the desktop size comes from; without it and
// without an override the size is 1920 x 1080.
using ConfigDesktopSizeSource = bool (*)(s32* width, s32* height);
void ConfigInstallDesktopSizeSource(ConfigDesktopSizeSource source);

// The loader installs where the newest execution-stack entry's prepend and
// append texts come from (either may be null).
using ConfigExecTextsSource = void (*)(const char** prepend, const char** append);
void ConfigInstallExecTextsSource(ConfigExecTextsSource source);

// The settings in order of first definition, for tools that list the store.
s32 ConfigEntryCount();
bool ConfigEntryGet(s32 index, u32* keyHash, const char** value);

// Until the file system lands, ConfigLoadAll reads host files through this hook:
// it returns the whole file in a malloc'd buffer (caller frees) or null when missing.
using ConfigFileReader = char* (*)(const char* name, size_t* length);
void ConfigInstallFileReader(ConfigFileReader reader);
bool ConfigFileExists(const char* name);

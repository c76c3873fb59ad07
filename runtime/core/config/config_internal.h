// Shared inside the Config module: the store record and its primitive operations.
#pragma once

#include "vkt/vkt_types.h"

struct ConfigEntry {
  u32 keyHash;
  u32 poolOffset;
};

struct ConfigStore {
  ConfigEntry* entries;
  u32 entryCount, entryCapacity;
  char* pool;  // NUL-terminated values, each text stored once
  u32 poolLength, poolCapacity;
  // Parse state of the text being read.
  u32 sectionHash;  // 0: no valid section yet
  bool active;      // false inside a conditional block whose condition failed
  char osName[32];
  char className[32];
  s32 deviceId;
};

ConfigStore* ConfigStoreGet();  // null while the module is down
u32 ConfigHashContinue(u32 hash, const char* text);
// Interns the value and stores it under the hash; false when memory ran out.
bool ConfigStoreSet(u32 keyHash, const char* value);
const char* ConfigStoreFind(u32 keyHash);
void ConfigDesktopSize(s32* width, s32* height);

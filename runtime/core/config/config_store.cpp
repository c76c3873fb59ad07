// The configuration store and its getters. Lookups are linear scans by key
// hash: a configuration set holds a few hundred settings, read mostly at
// start-up, and the store never changes after loading.
#include "core/config/config.h"
#include "core/config/config_internal.h"
#include "core/error/error_store.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"

namespace {

// The module's state block: only the store pointer.
struct ConfigState {
  ConfigStore* store;
};
// Null until ConfigInit has run. The functions that touch the store test the pointer first, so
// calls before start-up or after a failed init return a failure, a null or a zero count.
ConfigState g_state;

// Growth rule of both arrays: the needed size plus an eighth of the old
// capacity (or 2 while small), plus one.
u32 GrownCapacity(u32 needed, u32 oldCapacity) { return needed + (oldCapacity > 15 ? oldCapacity / 8 : 2) + 1; }

// The API getters return 1 without reporting an error when this is false, so a caller sees a plain
// failure while the module is down.
bool Ready() { return SubsystemIsOn(SUBSYS_CONFIG) && g_state.store; }

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Compares no more than the length of the word, so whatever follows it in the text is ignored.
bool StartsWithNoCase(const char* text, const char* word) { return vktStrNICmp(text, word, vktStrLen(word)) == 0; }

}  // namespace

ConfigStore* ConfigStoreGet() { return g_state.store; }

// Folds ASCII capitals to lower case, so section and key names match in any case. Starting from
// 5381, "A" and "a" both give 5381 * 33 + 97 = 177670. Overflow wraps modulo 2^32, and reading
// through u8 keeps bytes above 127 from being sign-extended.
u32 ConfigHashContinue(u32 hash, const char* text) {
  for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
    u32 c = *p >= 'A' && *p <= 'Z' ? *p + 32u : *p;
    hash = hash * 33u + c;
  }
  return hash;
}

// The key carries on from the section's hash with no separator, so the result equals the hash of
// the two texts joined. Callers of the hash getters must build their value in this order and from
// the same start value.
u32 ConfigKeyHash(const char* section, const char* key) { return ConfigHashContinue(ConfigHashContinue(5381u, section), key); }

// Puts the text into the pool first and then points the entry at it. Entries hold offsets and not
// pointers, because growing the pool may move it.
bool ConfigStoreSet(u32 keyHash, const char* value) {
  ConfigStore* s = g_state.store;
  if (!s) return false;
  // Intern the text: reuse an identical one already in the pool.
  u32 offset = s->poolLength;
  // The pool is a run of null-terminated texts, so the scan steps by length plus one. With "on"
  // and "off" stored, the texts start at 0 and 3 and poolLength is 7. An offset still equal to
  // poolLength afterwards means that no identical text was found.
  for (u32 at = 0; at < s->poolLength;) {
    const char* text = s->pool + at;
    if (vktStrCmp(text, value) == 0) {
      offset = at;
      break;
    }
    at += static_cast<u32>(vktStrLen(text)) + 1;
  }
  if (offset == s->poolLength) {
    u32 length = static_cast<u32>(vktStrLen(value)) + 1;
    // For an empty pool and the value "on", 0 + 3 exceeds 0 and the new capacity is 3 + 2 + 1 = 6
    // bytes.
    if (s->poolLength + length > s->poolCapacity) {
      u32 capacity = GrownCapacity(s->poolLength + length, s->poolCapacity);
      char* pool = static_cast<char*>(vktReallocOS(s->pool, capacity));
      // The pointer and the capacity change only after the allocation has succeeded, so the store
      // goes on describing its old pool on failure.
      if (!pool) return false;
      s->pool = pool;
      s->poolCapacity = capacity;
    }
    vktMemCpy(s->pool + s->poolLength, value, length);
    s->poolLength += length;
  }
  // Replacing in place keeps one entry per hash, which lets ConfigStoreFind stop at its first
  // match. The entry also keeps its index for ConfigEntryGet.
  for (u32 i = 0; i < s->entryCount; ++i) {
    if (s->entries[i].keyHash == keyHash) {
      s->entries[i].poolOffset = offset;  // the replaced text stays in the pool
      return true;
    }
  }
  if (s->entryCount == s->entryCapacity) {
    u32 capacity = GrownCapacity(s->entryCount + 1, s->entryCapacity);
    auto* entries = static_cast<ConfigEntry*>(vktReallocOS(s->entries, capacity * sizeof(ConfigEntry)));
    // The text added above stays in the pool without an entry, and a later set of the same value
    // finds and reuses it.
    if (!entries) return false;
    s->entries = entries;
    s->entryCapacity = capacity;
  }
  s->entries[s->entryCount++] = {keyHash, offset};
  return true;
}

// The result points into the pool, so it must not be kept across a ConfigStoreSet, which may move
// the pool. The getters copy it out at once.
const char* ConfigStoreFind(u32 keyHash) {
  ConfigStore* s = g_state.store;
  if (!s) return nullptr;
  for (u32 i = 0; i < s->entryCount; ++i)
    if (s->entries[i].keyHash == keyHash) return s->pool + s->entries[i].poolOffset;
  return nullptr;
}

s32 ConfigInit() {
  vktStateBlockInit(STATE_CONFIG, &g_state, sizeof g_state);
  // A store that the block already holds after its init is kept, and no second one is allocated
  // over it.
  if (g_state.store) return 0;
  auto* store = static_cast<ConfigStore*>(vktMallocOS(sizeof(ConfigStore)));
  if (!store) return 1;
  // Zeroed counts and capacities make the first ConfigStoreSet allocate both arrays, so nothing is
  // reserved for an empty configuration.
  vktMemZero(store, sizeof *store);
  store->active = true;
  g_state.store = store;
  return 0;
}

void ConfigTerminate() {
  if (ConfigStore* s = g_state.store) {
    // The arrays are freed before the struct, which holds the only pointers to them.
    vktFreeOS(s->entries);
    vktFreeOS(s->pool);
    vktFreeOS(s);
  }
  vktStateBlockClear(STATE_CONFIG, &g_state, sizeof g_state);
}

// A null argument is ignored, and a failure to store the value isn't passed on to the caller.
void ConfigSetString(const char* section, const char* key, const char* value) {
  if (!section || !key || !value) return;
  ConfigStoreSet(ConfigKeyHash(section, key), value);
}

s32 ConfigEntryCount() { return g_state.store ? static_cast<s32>(g_state.store->entryCount) : 0; }

// Entries come in the order in which their keys were first set. Either output may be null when the
// caller doesn't need it. Only the hash is available, as the store doesn't keep section and key
// names.
bool ConfigEntryGet(s32 index, u32* keyHash, const char** value) {
  ConfigStore* s = g_state.store;
  if (!s || index < 0 || static_cast<u32>(index) >= s->entryCount) return false;
  if (keyHash) *keyHash = s->entries[index].keyHash;
  if (value) *value = s->pool + s->entries[index].poolOffset;
  return true;
}

// Words are tried before numbers and match as prefixes, so "ON" followed by blanks gives 1. On
// failure the output is left as it was.
bool ConfigParseInt(const char* text, s32* out) {
  if (!text || !out) return false;
  while (IsSpace(*text)) ++text;
  if (StartsWithNoCase(text, "true") || StartsWithNoCase(text, "on")) {
    *out = 1;
    return true;
  }
  if (StartsWithNoCase(text, "false") || StartsWithNoCase(text, "off")) {
    *out = 0;
    return true;
  }
  s32 value = 0;
  // The %i format takes the base from the prefix: "0x10" gives 16, "010" gives 8 and "10" gives
  // 10. Characters after the number are ignored.
  if (vktSscanf(text, "%i", &value) != 1) return false;
  *out = value;
  return true;
}

// ---- API entries ----

VKT_API s32 vktConfigGetString(const char* section, const char* key, char* out) {
  if (!Ready()) return 1;
  if (!section || !key || !out) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARAM, 2, "Null ptr");
    return 1;
  }
  const char* value = ConfigStoreFind(ConfigKeyHash(section, key));
  if (!value) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_NOT_FOUND, 0, "Configuration setting [%s] [%s] not found", section, key);
    return 1;
  }
  // The function takes no size, so the caller's buffer must have room for 256 bytes.
  vktStrLCpy(out, value, 256);
  return 0;
}

VKT_API s32 vktConfigGetStringHash(u32 keyHash, char* out) {
  if (!Ready()) return 1;
  if (!out) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARAM, 2, "Null ptr");
    return 1;
  }
  const char* value = ConfigStoreFind(keyHash);
  if (!value) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_NOT_FOUND, 0, "Configuration setting [hash=%#x] not found", keyHash);
    return 1;
  }
  vktStrLCpy(out, value, 256);
  return 0;
}

VKT_API s32 vktConfigGetInt(const char* section, const char* key, s32* out) {
  if (!Ready()) return 1;
  if (!out) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARAM, 1, nullptr);
    return 1;
  }
  if (!section || !key) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARAM, 2, "Null ptr");
    return 1;
  }
  const char* value = ConfigStoreFind(ConfigKeyHash(section, key));
  if (!value) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_NOT_FOUND, 0, "Configuration setting [%s] [%s] not found", section, key);
    return 1;
  }
  // The value is parsed from a local copy of at most 127 characters, and the error message prints
  // that same copy.
  char text[128];
  vktStrLCpy(text, value, sizeof text);
  // Parsing goes into a local, so the caller's variable changes only on success.
  s32 number;
  if (!ConfigParseInt(text, &number)) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARSE, 2, "Config ([%s]%s) value (%s) could not be parsed as an integer",
                section, key, text);
    return 1;
  }
  *out = number;
  return 0;
}

VKT_API s32 vktConfigGetIntHash(u32 keyHash, s32* out) {
  if (!Ready()) return 1;
  if (!out) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARAM, 1, nullptr);
    return 1;
  }
  const char* value = ConfigStoreFind(keyHash);
  if (!value) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_NOT_FOUND, 0, "Configuration setting [hash=%#x] not found", keyHash);
    return 1;
  }
  char text[128];
  vktStrLCpy(text, value, sizeof text);
  s32 number;
  if (!ConfigParseInt(text, &number)) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARSE, 2, "Config (hash=%#x) value (%s) could not be parsed as an integer",
                keyHash, text);
    return 1;
  }
  *out = number;
  return 0;
}

VKT_API s32 vktConfigGetError() { return ErrorGet(VKT_MODULE_CONFIG); }
VKT_API const char* vktConfigGetErrorString() { return ErrorGetString(VKT_MODULE_CONFIG); }

// ---- conveniences for the runtime's own settings ----

s32 ConfigGetRuntimeInt(const char* key, s32* out) { return vktConfigGetInt("vkt", key, out); }

// The default also covers a value that can't be parsed and a configuration module that isn't up,
// since vktConfigGetInt returns nonzero for these too.
s32 ConfigGetRuntimeIntDefault(const char* key, s32 defaultValue) {
  // A missing setting is the normal case here, not an error of the caller.
  ErrorSuppressScope quiet;
  s32 value;
  return vktConfigGetInt("vkt", key, &value) == 0 ? value : defaultValue;
}

// Keeps the low byte instead of reducing to 0 or 1, so a setting of 2 comes back as 2. Callers
// should test for nonzero.
u8 ConfigGetRuntimeBoolDefault(const char* key, u8 defaultValue) {
  return static_cast<u8>(ConfigGetRuntimeIntDefault(key, defaultValue) & 0xFF);
}

s32 ConfigGetRuntimeString(const char* key, char* out) { return vktConfigGetString("vkt", key, out); }

s32 ConfigGetStringEither(const char* sectionA, const char* sectionB, const char* key, char* out) {
  if (vktConfigGetString(sectionA, key, out) == 0) return 0;
  return vktConfigGetString(sectionB, key, out);
}

// Any failure in the first section leads to the second, including a value there that isn't an
// integer.
s32 ConfigGetIntEither(const char* sectionA, const char* sectionB, const char* key, s32* out) {
  if (vktConfigGetInt(sectionA, key, out) == 0) return 0;
  return vktConfigGetInt(sectionB, key, out);
}

// Static initialisers that may use the runtime.
//
// The module is an ELF shared object: its ordinary constructors run inside
// dlopen, before the host has bound the module's API table, so they must not
// call the runtime or allocate. An initialiser that does either is registered
// here instead and runs at module start, after binding and after the C-library
// layer is up, in link order:
//
//   static void InitSoundTables() { ... }
//   KV_STATIC_INIT(InitSoundTables);
//
// The list is a linker section of the module; each module walks only its own.
// A registration inside a static library is linked into a module only when the
// module uses something else of the same source file.
#pragma once

using KvStaticInitFunction = void (*)();

#define KV_STATIC_INIT_SECTION "kv_static_init"

#define KV_STATIC_INIT_NAME2(function, line) kvStaticInit_##function##_##line
#define KV_STATIC_INIT_NAME(function, line) KV_STATIC_INIT_NAME2(function, line)
#define KV_STATIC_INIT(function)                                                             \
  [[gnu::used, gnu::no_reorder, gnu::section(KV_STATIC_INIT_SECTION), gnu::aligned(sizeof(void*))]] \
  static KvStaticInitFunction KV_STATIC_INIT_NAME(function, __LINE__) = (function)

// Runs every registered initialiser once, in order.
void KvStaticInitRunAll();

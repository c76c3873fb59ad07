/* An extension library: the host calls _KvMain with an API table, then
 * RegisterExt, which registers the "TestExt" table through the kit. With
 * TESTEXT_FAULT set in the environment RegisterExt faults instead, as the host
 * loads its extensions before any game module runs: "null" writes through a
 * null pointer, "abort" aborts. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "vkt/vkt_api_table.h"

typedef void (*RegisterFn)(const char* name, const void* table, int size, const void* flags, void* init,
                           void* terminate, int globalDataSize);

static RegisterFn g_register;

static int Answer(void) { return 42; }
static void* Self(void) { return (void*)&Answer; }
static void* const kTable[2] = {(void*)&Answer, (void*)&Self};

static unsigned Djb2(const char* name) {
  unsigned h = 5381;
  while (*name) h = h * 33 + (unsigned char)*name++;
  return h;
}

__attribute__((visibility("default"))) const char* _KvMain(const AppApiTable* table) {
  unsigned want = Djb2("vktExtKitRegister");
  for (int i = 0; i < table->count; ++i)
    if (table->hashes[i] == want) g_register = (RegisterFn)table->plainEntries[i];
  return g_register ? NULL : "TestExt: the host offers no vktExtKitRegister";
}

static int* volatile g_null;

__attribute__((visibility("default"), no_sanitize("undefined"))) void RegisterExt(void) {
  const char* fault = getenv("TESTEXT_FAULT");
  if (fault && strcmp(fault, "null") == 0) *g_null = 1;
  if (fault && strcmp(fault, "abort") == 0) abort();
  g_register("TestExt", kTable, (int)sizeof kTable, NULL, NULL, NULL, 0);
}

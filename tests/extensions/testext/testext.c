/* An extension library: the host calls _KvMain with an API table, then
 * RegisterExt, which registers the "TestExt" table through the kit. */
#include <stddef.h>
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

__attribute__((visibility("default"))) void RegisterExt(void) {
  g_register("TestExt", kTable, (int)sizeof kTable, NULL, NULL, NULL, 0);
}

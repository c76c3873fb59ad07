/* An extension library registered as "windowsMouseExt": it takes the place
 * of the host's own and answers the start-up test (function 2) with a
 * refusal; its other functions answer as a quiet extension would. */
#include <stddef.h>

#include "vkt/vkt_api_table.h"

/* _KvMain searches the host's API table for the registration function and keeps it in g_register;
   RegisterExt then calls it to hand over kTable, so _KvMain has to run first. The table entry is a
   bare pointer cast to this type, so the arguments here must agree with the host's function. */
typedef void (*RegisterFn)(const char* name, const void* table, int size, const void* flags, void* init,
                           void* terminate, int globalDataSize);

static RegisterFn g_register;

static void* TextGet(void) { return NULL; }
static int NameQuery(const char* text) { return text != NULL; }
/* The refusal: 1 says that the start is blocked. */
static int StartBlocked(void) { return 1; }
static int PointerInClient(void) { return 1; }
static int Reserved(void) { return 0; }
static int CursorShow(int show) { return show >= 0; }
static int MessageDone(void* text) { return text != NULL; }
/* Gives 0 for a type of 0 or more with a callback and no user data, otherwise 1. */
static int Register(int type, void* callback, void* userData) { return type < 0 || !callback || userData; }
static int UnRegister(int type, void* callback) { return type < 0 || !callback; }

/* Functions are found by position, so the order must stay: StartBlocked has to be at index 2. */
static void* const kTable[9] = {(void*)&TextGet,   (void*)&NameQuery,   (void*)&StartBlocked,
                                (void*)&PointerInClient, (void*)&Reserved, (void*)&CursorShow,
                                (void*)&MessageDone, (void*)&Register,   (void*)&UnRegister};

/* Must agree with the hash used for table->hashes. The sum wraps as unsigned arithmetic does; "a"
   gives 5381 * 33 + 97 = 177670. */
static unsigned Djb2(const char* name) {
  unsigned h = 5381;
  while (*name) h = h * 33 + (unsigned char)*name++;
  return h;
}

__attribute__((visibility("default"))) const char* _KvMain(const AppApiTable* table) {
  unsigned want = Djb2("vktExtKitRegister");
  for (int i = 0; i < table->count; ++i)
    if (table->hashes[i] == want) g_register = (RegisterFn)table->plainEntries[i];
  return g_register ? NULL : "refusingmouseext: the host offers no vktExtKitRegister";
}

__attribute__((visibility("default"))) void RegisterExt(void) {
  g_register("windowsMouseExt", kTable, (int)sizeof kTable, NULL, NULL, NULL, 0);
}

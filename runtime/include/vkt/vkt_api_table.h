/* The record the host hands to a game module's _KvAppEntry and to an extension
 * library's _KvMain: every API entry with the djb2 hash of its name. */
#ifndef VKT_API_TABLE_H
#define VKT_API_TABLE_H

#include "vkt/vkt_types.h"

/* Flag byte of an entry. */
#define VKT_API_FLAG_KIND_MASK 0x0F  /* result kind: 0 none, 1 8-bit truth, 2 16-bit, 4 32-bit or address, 8 64-bit */
#define VKT_API_FLAG_REQUEST 0x10    /* carried into the thunk request; no effect here */
#define VKT_API_FLAG_GRAPHICS 0x20   /* replaced by a zero-returning stub when OpenGL ES is unavailable */
#define VKT_API_FLAG_NO_LOCK 0x40    /* runs without the global runtime lock */

typedef struct AppApiTable {
  s32 count;                  /* number of entries */
  const char* const* names;   /* always null: the table carries no names */
  const u32* hashes;          /* djb2 of each entry's name */
  void** entries;             /* what callers call: thunks, or the plain functions */
  const u8* flags;            /* one flag byte per entry */
  void** plainEntries;        /* the plain functions (the same array when there are no thunks) */
} AppApiTable;

#endif

/* Types that appear in the signatures of the runtime's API entries. Records
 * whose layout belongs to one runtime module are only named here; that module's
 * header gives the layout. */
#ifndef VKT_API_TYPES_H
#define VKT_API_TYPES_H

#include <stdarg.h>

#include "vkt/vkt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Open file of the file module; a handle value, never dereferenced by callers. */
typedef struct vktFile vktFile;
/* Open directory listing of the file module. */
typedef struct vktFileList vktFileList;
/* Table of an application-supplied file system (16 function slots). */
typedef struct vktFileUserFileSys vktFileUserFileSys;
/* A running SHA-1 computation of the crypto module. */
typedef struct vktSha1 vktSha1;
/* The applications' 268-byte socket address record. */
typedef struct vktSocketAddress vktSocketAddress;
/* The three allocation functions a thread's vktMalloc/vktRealloc/vktFree call. */
typedef struct vktUserMemMgr vktUserMemMgr;
/* {buffer, size} handed to a decompression read function. */
typedef struct vktDecompReadRequest vktDecompReadRequest;

/* A device callback as the registry calls it: (system data, user data). */
typedef s32 (*vktCallbackFn)(void* systemData, void* userData);
/* A callback bound to an object (a socket): (key, system data, user data). */
typedef s32 (*vktSocketCallbackFn)(void* key, void* systemData, void* userData);
/* Called after an event's callbacks have run. */
typedef void (*vktCallbackCompletionFn)(u32 device, s32 callbackId, void* data, void* key, s32 lastResult,
                                        void* argument);
/* Supplies compressed input: fills up to request->size bytes, returns how many. */
typedef s32 (*vktDecompReadFn)(vktDecompReadRequest* request, void* userData);
/* An extension's init (0 success, 1 failure) and terminate. */
typedef s32 (*vktExtInitFn)(void);
typedef void (*vktExtTerminateFn)(void);

#ifdef __cplusplus
}
#endif

#endif

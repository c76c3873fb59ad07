/* The built-in "vktTest" extension: the runtime's callback registry,
 * configuration store, threads and main window for test applications, and
 * self-checks of argument passing and cross-thread callbacks. vktExtGet fills
 * this table (32 entries, in this order). */
#ifndef VKT_TEST_EXT_H
#define VKT_TEST_EXT_H

#include "vkt/vkt_api_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lays out 32 C function pointers through which a test application reaches the callback registry,
   the configuration store, and the window and thread checks. A caller finds an entry by its
   position alone, so the side that fills the table and the side that calls through it must agree
   on order and signatures. The event record is named without a layout: code with only this header
   can pass its address but cannot build or read one. */
typedef struct vktTestCallbackEvent vktTestCallbackEvent; /* the registry's event record */
/* Has room for five numbers, while argumentOrder takes seven besides the function: p4 to p6 have
   no parameter of their own here. */
typedef s32 (*vktTestOrderFn)(s32 base, s32 p1, s32 p2, s32 p3, s32 zero);
/* Arguments and result are pointer-sized, so an address passes through whole on a 64-bit host,
   where an s32 would cut it. */
typedef intptr_t (*vktTestThreadFn)(intptr_t a, intptr_t b);

typedef struct vktTestExt {
  s32 (*registerCallback)(s32 callbackId, vktCallbackFn function, void* userData);        /* 1 */
  s32 (*unregisterCallback)(s32 callbackId, vktCallbackFn function);                      /* 2 */
  const char* (*getErrorString)(void);                                                    /* 3 */
  s32 (*getError)(void);                                                                  /* 4 */
  s32 (*configSet)(const char* section, const char* key, const char* value);              /* 5 */
  s32 (*dispatchEvent)(const vktTestCallbackEvent* event);                                /* 6 */
  s32 (*queueEvent)(const vktTestCallbackEvent* event, s32* result);                      /* 7 */
  s32 (*guardedStackCheck)(void* stack, void* a, void* b);                                /* 8 */
  s32 (*configParseFile)(const char* path);                                               /* 9 */
  void (*deliverQueued)(void);                                                            /* 10 */
  /* Entry 1 takes neither a device nor an id limit; here the caller names both. */
  s32 (*registerForThread)(u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* userData,
                           vktBool single);                                               /* 11 */
  s32 (*unregister)(u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* key); /* 12 */
  s32 (*registerWithData)(u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* userData,
                          vktBool single, void* key);                                     /* 13 */
  s32 (*argumentOrder)(vktTestOrderFn function, s32 base, s32 p1, s32 p2, s32 p3, s32 p4, s32 p5, s32 p6); /* 14 */
  s32 (*raiseOwnEvent)(void);                                                             /* 15 */
  vktBool (*postWindowMessage)(void);                                                     /* 16 */
  /* Reserved slots keep later entries at their offsets: without 17 and 18, osThreadCall would move
     from byte 144 to byte 128 with 8-byte pointers. */
  vktBool (*reserved17)(void);
  vktBool (*reserved18)(void);
  intptr_t (*osThreadCall)(vktTestThreadFn function, vktBool asynchronous, intptr_t a, intptr_t b); /* 19 */
  vktBool (*sendWindowMessage)(uintptr_t w, intptr_t l);                                 /* 20 */
  void (*reserved21)(void);
  vktBool (*crossThreadCallbackCheck)(void);                                              /* 22 */
  s32 (*osThreadReturn0)(void);                                                           /* 23 */
  s32 (*osThreadReturn1)(void);                                                           /* 24 */
  void (*reserved25)(void);
  void (*reserved26)(void);
  s32 (*reserved27)(void);
  s32 (*reserved28)(void);
  s32 (*reserved29)(void);
  s32 (*reserved30)(void);
  s32 (*reserved31)(void);
  s32 (*reserved32)(void);
} vktTestExt;

#ifdef __cplusplus
}
#endif

#endif

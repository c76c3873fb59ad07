/* Basic types of the runtime's C interface, shared by the host, the game module
 * and extension libraries. */
#ifndef VKT_TYPES_H
#define VKT_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef int8_t s8;
typedef uint8_t u8;
typedef int16_t s16;
typedef uint16_t u16;
typedef int32_t s32;
typedef uint32_t u32;
typedef int64_t s64;
typedef uint64_t u64;
typedef uint16_t vktWChar; /* one UTF-16 unit */
typedef u8 vktBool;

#ifdef __cplusplus
#define VKT_EXTERN_C extern "C"
#else
#define VKT_EXTERN_C
#endif

/* Runtime module ids: the slots of the per-thread error store. */
enum vktModuleId {
  VKT_MODULE_DEVICE = 0,
  VKT_MODULE_FILE = 1,
  VKT_MODULE_SURFACE = 2,
  VKT_MODULE_AUDIO = 3,
  VKT_MODULE_POINTER = 6,
  VKT_MODULE_DEBUG = 7,
  VKT_MODULE_VIDEO = 8,
  VKT_MODULE_MEMORY = 9,
  VKT_MODULE_SOUND = 11,
  VKT_MODULE_SOCKET = 12,
  VKT_MODULE_KEYBOARD = 13,
  VKT_MODULE_TIMER = 14,
  VKT_MODULE_SECURESTORAGE = 16,
  VKT_MODULE_VIBRA = 17,
  VKT_MODULE_CONFIG = 18,
  VKT_MODULE_GL = 20,
  VKT_MODULE_COMPRESSION = 21,
  VKT_MODULE_CRYPTO = 22,
  VKT_MODULE_EXT = 24,
  VKT_MODULE_ACCELEROMETER = 25,
  VKT_MODULE_SLOT_COUNT = 26
};

#endif

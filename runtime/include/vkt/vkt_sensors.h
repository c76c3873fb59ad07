/* The desktop's small device extensions: "vktClipboard", "vktCompass" (also
 * "Compass") and "vktLocation" (also "Location"). Fetch a table with
 * vktExtGet(name, &table, sizeof table). The accelerometer and vibration are
 * API entries of their own (vktAccelerometer..., vktVibra...). */
#ifndef VKT_SENSORS_H
#define VKT_SENSORS_H

#include "vkt/vkt_api_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* vktAccelerometerGetInt / vktVibraGetInt property 0: whether the device is there. */
#define VKT_SENSOR_PROPERTY_AVAILABLE 0
/* vktVibraGetInt / vktVibraSetInt: 1 the enabled flag, 2 the threshold level. */
#define VKT_VIBRA_PROPERTY_ENABLED 1
#define VKT_VIBRA_PROPERTY_THRESHOLD 2

typedef struct vktClipboardExt {
  const char* (*errorGetString)(void);
  s32 (*errorGet)(void);
  /* 0 placed (an empty text empties the clipboard), 1 failed or null. */
  s32 (*setText)(const char* text);
  /* Copies at most size - 1 bytes and a terminator: the copied length + 1;
   * 0 when the clipboard holds no text, -1 when it cannot be read. */
  s32 (*getText)(char* buffer, s32 size);
} vktClipboardExt;

typedef struct vktCompassExt {
  s32 (*start)(void);
  void (*stop)(void);
  s32 (*headingGet)(void);       /* degrees, or -1 without a reading */
  s32 (*dataGet)(s32 out[4]);    /* 0 and the four readings, or 1 without a reading */
} vktCompassExt;

typedef enum vktLocationError {
  VKT_LOCATION_ERR_NONE = 0,
  VKT_LOCATION_ERR_PARAM = 1
} vktLocationError;

/* A position; the extension never has one on a desktop. */
typedef struct vktLocationData {
  double latitude;
  double longitude;
  double altitude;
  double horizontalAccuracy;
  double verticalAccuracy;
  s64 timeMs;
} vktLocationData;

typedef struct vktLocationExt {
  s32 (*callbackRegister)(s32 callbackId, vktCallbackFn callback, void* userData);
  s32 (*callbackUnregister)(s32 callbackId, vktCallbackFn callback);
  const char* (*errorGetString)(void);
  s32 (*errorGet)(void);
  s32 (*start)(void);
  s32 (*stop)(void);
  s32 (*locationGet)(vktLocationData* out); /* 1: no position */
  s32 (*reserved0)(void);                   /* -1 */
  s32 (*reserved1)(s32 value);              /* 1; PARAM for 0 */
  s32 (*reserved2)(s32 value);              /* 1; PARAM for 0 */
} vktLocationExt;

#ifdef __cplusplus
}
#endif

#endif

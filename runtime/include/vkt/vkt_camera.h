/* Records of the "vktCamera" and "vktCameraCapture" extensions. */
#ifndef VKT_CAMERA_H
#define VKT_CAMERA_H

#include "vkt/vkt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel formats: 1093 packed 24-bit RGB as the camera delivers it; 43981
 * asks for the best the runtime offers, which is 16-bit 5-6-5 (red in the top
 * five bits) with a pitch of width x 2. */
#define VKT_CAMERA_FORMAT_RGB 1093
#define VKT_CAMERA_FORMAT_BEST 43981

/* The frame handed to the new-frame callback (id 1). */
typedef struct vktCameraFrame {
  void* data;
  s32 width;
  s32 height;
  s32 pitch; /* bytes from one row to the next */
  s32 pixelFormat;
  s32 further[4]; /* [0] cleared before each frame, [1] cleared at stop, [2] 0, [3] 1 */
} vktCameraFrame;

/* The extension's global data, in this order. */
typedef struct vktCameraGlobals {
  u8* conversion;
  vktCameraFrame frame;
  s32 convert;
  s32 targetFormat;
  void* library;
  s32 deviceNumber;
  s32 running;
  s32 reserved;
  u8* capture; /* width x height x 3 */
} vktCameraGlobals;

/* The capture-to-file path written back to the caller's buffer, terminator included. */
#define VKT_CAMERA_CAPTURE_PATH_MAX 64
/* The command a press of the capture button sends to the main window. */
#define VKT_CAMERA_CAPTURE_COMMAND 0xA625

/* What a capture to a buffer would return (that capture is not supported). */
typedef struct vktCameraCaptureResult {
  void* data;
  s32 size;
} vktCameraCaptureResult;

#ifdef __cplusplus
}
#endif

#endif

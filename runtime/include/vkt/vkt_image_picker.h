/* The "vktImagePicker" extension: asks the person for image or video files.
 * Fetch the table with vktExtGet("vktImagePicker", &table, sizeof table). */
#ifndef VKT_IMAGE_PICKER_H
#define VKT_IMAGE_PICKER_H

#include "vkt/vkt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum vktImagePickerError {
  VKT_IMAGEPICKER_ERR_NONE = 0,
  VKT_IMAGEPICKER_ERR_PARAM = 1,
  VKT_IMAGEPICKER_ERR_UNAVAIL = 5,
  VKT_IMAGEPICKER_ERR_UNSUPPORTED = 7,
  VKT_IMAGEPICKER_ERR_MEM = 8,
  VKT_IMAGEPICKER_ERR_CANCELLED = 1001
};

/* The pick's filter: which files the dialog offers first. */
enum vktImagePickerFilter {
  VKT_IMAGEPICKER_FILTER_ALL = 0,
  VKT_IMAGEPICKER_FILTER_JPEG = 1,
  VKT_IMAGEPICKER_FILTER_PNG = 2,
  VKT_IMAGEPICKER_FILTER_BMP = 3,
  VKT_IMAGEPICKER_FILTER_GIF = 4,
  VKT_IMAGEPICKER_FILTER_VIDEO = 5,
  VKT_IMAGEPICKER_FILTER_IMAGE = 6
};

/* A result's media type, guessed from the file's extension. */
enum vktImagePickerMediaType {
  VKT_IMAGEPICKER_TYPE_JPEG = 1,
  VKT_IMAGEPICKER_TYPE_PNG = 2,
  VKT_IMAGEPICKER_TYPE_BMP = 3,
  VKT_IMAGEPICKER_TYPE_GIF = 4,
  VKT_IMAGEPICKER_TYPE_VIDEO = 5,
  VKT_IMAGEPICKER_TYPE_OTHER = 7
};

/* Host paths longer than this are refused. */
#define VKT_IMAGEPICKER_PATH_MAX 128

/* One chosen file, kept until the results are cleared. */
typedef struct vktImagePickerResult {
  s32 type;          /* vktImagePickerMediaType */
  char* path;        /* "raw://" + the file's real path, on the OS heap */
  s32 pathSize;      /* bytes of path, its terminator included */
  u8 typeGuessed;    /* 1: type comes from the file's extension */
} vktImagePickerResult;

typedef struct vktImagePickerExt {
  const char* (*errorGetString)(void);
  s32 (*errorGet)(void);
  /* Shows the dialog; limit 1 chooses one file, any other several. Files added, 0 or -1. */
  s32 (*pick)(s32 filter, s32 limit);
  s32 (*pickOther)(s32 filter, s32 limit); /* not offered here: -1, UNSUPPORTED */
  s32 (*resultCount)(void);
  const vktImagePickerResult* (*result)(s32 index);
  s32 (*clear)(void);
  s32 (*saveToGallery)(const char* path); /* not offered here: 1, UNAVAIL */
} vktImagePickerExt;

#ifdef __cplusplus
}
#endif

#endif

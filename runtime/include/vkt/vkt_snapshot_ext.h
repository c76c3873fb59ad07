/* The built-in "vktSnapshot" extension: an application keeps a picture of
 * what it shows. vktExtGet fills this table (1 entry). */
#ifndef VKT_SNAPSHOT_EXT_H
#define VKT_SNAPSHOT_EXT_H

#include "vkt/vkt_api_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vktSnapshotExt {
  /* Writes the next frame presented (a GL swap or a surface show) as an RGBA
   * PNG to the runtime path; a path that cannot be written is reported on the
   * debug output then. 0 when asked, 1 for a null or empty path. */
  s32 (*frameWrite)(const char* path); /* 1 */
} vktSnapshotExt;

#ifdef __cplusplus
}
#endif

#endif

// The folders the device module provides: the private temporary drive and the
// development kit's folder.
#include <cstdlib>

#include "core/device/device.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/text/text.h"
#include "platform/files.h"

namespace plat = vkt::platform;

// "tmp://" is a folder of this process only (mode 0700, made afresh with a
// random name) that the file module removes when it terminates; nothing is
// written under a predictable name in a shared folder, so there is no probe
// file and no "__temp__" fallback. Without such a folder there is no "tmp://".
void TempDriveSetup() {
  ErrorSuppressScope quiet;
  vktFileTempDriveCreate();
}

namespace {

bool HoldsKit(const char* folder) {
  char path[600];
  vktSnprintf(path, sizeof path, "%s/vkt/VelmorandVersion.h", folder);
  if (!plat::FileIsRegular(path)) return false;
  vktSnprintf(path, sizeof path, "%s/vkt/h", folder);
  return plat::FileIsDirectory(path);
}

}  // namespace

s32 DeviceSdkFolderFind(char* out, s32 size) {
  if (!out || size <= 0) return 1;
  char folder[512];
  if (vktDeviceGetModulePath(folder, sizeof folder) == 0) {
    for (;;) {
      char* slash = vktStrRChr(folder, '/');
      if (!slash) break;
      *slash = 0;
      if (!folder[0]) break;  // the top is reached
      if (HoldsKit(folder)) {
        char joined[600];
        vktSnprintf(joined, sizeof joined, "%s/vkt", folder);
        return PathNormalise(joined, out, size, false) ? 0 : 1;
      }
    }
  }
  // Paths are bytes here: the variable is taken as it is.
  const char* kit = std::getenv("VKT_DIR");
  if (!kit) return 1;
  vktStrLCpy(out, kit, size);
  return 0;
}

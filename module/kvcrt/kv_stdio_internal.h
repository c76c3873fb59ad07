// What the stream layer shares with the descriptor layer.
#pragma once

#include "vkt/vkt_api_types.h"

namespace kvcrt {
// Opens a descriptor for path with a stream mode ("rb", "w+b", …): the
// descriptor (its runtime file through fileOut, null for a directory), or -1
// with errno set.
int DescriptorOpen(const char* path, const char* mode, vktFile** fileOut);
// errno from the runtime's last file error.
void SetErrnoFromFileError();
}  // namespace kvcrt

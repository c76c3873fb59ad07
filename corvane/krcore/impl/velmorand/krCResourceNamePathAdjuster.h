// This platform's paths: sound effects ship as WAV files, and writable files
// live on the runtime's "ram://" drive.
#pragma once

#include "krcore/krIResourceNamePathAdjuster.h"

class krCResourceNamePathAdjuster : public krIResourceNamePathAdjuster {
 public:
  void pathAdjust(krStr& path, s32 kind) override;
};

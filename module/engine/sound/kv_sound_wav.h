// Builds sound data from RIFF WAVE files: 8-bit and 16-bit PCM, IMA ADPCM.
#pragma once

#include "engine/sound/kv_sound_data.h"
#include "engine/util/kv_resource.h"

class CKvResHandlerWAV : public CKvResHandler {
 public:
  CKvResHandlerWAV() : CKvResHandler("wav", "CKvSoundData") { SetName("WAV"); }
  const char* GetClassName() const override { return "CKvResHandlerWAV"; }
  // A new CKvSoundData (CKvSoundDataADPCM for IMA ADPCM), or null.
  CKvResource* Build(const char* fileName) override;

  const char* LastFileName() const { return mFileName; }

 private:
  char mFileName[256] = {};  // the host's longest path and its terminator
};

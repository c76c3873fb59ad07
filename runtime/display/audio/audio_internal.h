// The audio module's own records: its channels, the per-play device and the
// media type numbers that name both a file's type and a codec.
#pragma once

#include "display/media/media_device.h"
#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

constexpr s32 kAudioStateBlockId = 6;
constexpr s32 kAudioChannelCount = 16;
constexpr s32 kAudioCallbackDevice = 3;
constexpr s32 kAudioCallbackEnded = 2;
constexpr s32 kAudioCallbackIdLimit = 3;
constexpr s32 kAudioHeaderBytes = 32;

enum AudioType : s32 {
  AUDIO_TYPE_NONE = 0,
  AUDIO_TYPE_MIDI = 1,
  AUDIO_TYPE_MP3 = 2,
  AUDIO_TYPE_AAC = 3,
  AUDIO_TYPE_AACPLUS = 4,
  AUDIO_TYPE_QCP = 5,
  AUDIO_TYPE_PCM = 6,
  AUDIO_TYPE_SPF = 7,
  AUDIO_TYPE_AMR = 8,
  AUDIO_TYPE_MP4 = 9,
};

// One play of one channel; the end of each pass comes back through GraphEvents.
class vktAudioDevice : public vktMediaDevice {
 public:
  explicit vktAudioDevice(s32 channel) : vktMediaDevice(channel) {}
  void GraphEvents() override;
};

// The type named by a file's first bytes (fewer than 32: none).
s32 AudioTypeDetect(const u8* bytes, s32 count);
// The type from the MP4 probe of an open file at its start.
s32 AudioTypeProbeMp4(vktFile* file);

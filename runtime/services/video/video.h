// The video module's services to the rest of the runtime.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_types.h"

constexpr s32 kVideoStateBlockId = 18;

// Container and codec numbers of the media probe, IsCodecSupported and DefaultVideoFormat.
enum VideoFormat : s32 {
  VIDEO_FORMAT_MP4 = 1,
  VIDEO_FORMAT_3GP = 2,
  VIDEO_FORMAT_JPEG = 3,
  VIDEO_CODEC_H263 = 4,
  VIDEO_CODEC_AVC_OUTSIDE_MP4 = 5,
  AUDIO_CODEC_AMR = 6,
  AUDIO_CODEC_AAC_OUTSIDE_MP4 = 7,
  VIDEO_CODEC_MPEG4 = 8,
  VIDEO_CODEC_AVC = 9,
  AUDIO_CODEC_AAC = 10,
  VIDEO_FORMAT_SWF = 11,
};

s32 vktVideoInit();
void vktVideoTerminate();
void vktVideoSuspend();
void vktVideoResumeSuspended();
// The size in a JPEG's header (0 x 0 when it has none); reads the header only.
void vktImageJpegGetSize(const void* data, s32 size, s32* width, s32* height);

// Media type detection from a file's first bytes, the MP4 probe's answer and
// the codec table with its configuration overrides.
#include <cstring>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "display/audio/audio_internal.h"
#include "vkt/vkt_api.h"

namespace {

// Names a sound file's type from signatures in its first 32 bytes, or from the MP4 probe's audio
// number, and says whether that type may be played. The type number doubles as the row in kCodecs,
// which holds the configuration key to ask and the answer when the key is absent.
struct CodecRow {
  const char* key;
  bool byDefault;
};

// Indexed by type number; 0 is no type and never supported.
constexpr CodecRow kCodecs[] = {
    {nullptr, false},
    {"WinMobAudioSupportMIDI", true},
    {"WinMobAudioSupportMP3", true},
    {"WinMobAudioSupportAAC", false},
    {"WinMobAudioSupportAACPLUS", false},
    {"WinMobAudioSupportQCP", false},
    {"WinMobAudioSupportPCM", true},
    {"WinMobAudioSupportSPF", false},
    {"WinMobAudioSupportAMR", false},
    {"WinMobAudioSupportMP4", false},
};
constexpr s32 kCodecCount = static_cast<s32>(sizeof kCodecs / sizeof kCodecs[0]);

// Has no length check of its own. The 32-byte minimum in AudioTypeDetect covers it, as the
// furthest comparison, in RiffOf, ends after byte 15.
bool Starts(const u8* bytes, const char* text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

bool RiffOf(const u8* b, const char* form) { return Starts(b, "RIFF") && Starts(b + 8, form) && Starts(b + 12, "fmt "); }

}  // namespace

s32 AudioTypeDetect(const u8* b, s32 count) {
  if (!b || count < kAudioHeaderBytes) return AUDIO_TYPE_NONE;
  if (Starts(b, "ID3")) return AUDIO_TYPE_MP3;
  if (b[0] == 0xFF && (b[1] == 0xFA || b[1] == 0xFB || b[1] == 0xF2 || b[1] == 0xF3)) return AUDIO_TYPE_MP3;
  if (RiffOf(b, "WAVE")) return AUDIO_TYPE_PCM;
  if (Starts(b, "MThd")) return AUDIO_TYPE_MIDI;
  if (RiffOf(b, "QLCM")) return AUDIO_TYPE_QCP;
  if (Starts(b, "#!AMR\n")) return AUDIO_TYPE_AMR;
  if (Starts(b, "MMMD")) return AUDIO_TYPE_SPF;
  // The mask leaves two bits of the second byte free: 0xF1 & 0xF6 = 0xF0 matches, while 0xFB gives
  // 0xF2 and does not.
  if (b[0] == 0xFF && (b[1] & 0xF6) == 0xF0 && (b[2] & 0xC0) != 0xC0 && (b[2] & 0x3C) != 0) return AUDIO_TYPE_AAC;
  if (Starts(b, "ADIF")) return AUDIO_TYPE_AAC;
  return AUDIO_TYPE_NONE;
}

s32 AudioTypeProbeMp4(vktFile* file) {
  s32 container = 0, video = 0, audio = 0;
  vktMediaProbeFile(file, &container, &video, &audio);
  if (audio == 6) return AUDIO_TYPE_AMR;
  if (audio == 7 || audio == 10) return AUDIO_TYPE_AAC;
  return AUDIO_TYPE_NONE;
}

VKT_API vktBool vktAudioIsCodecSupported(s32 codec) {
  if (!SubsystemIsOn(SUBSYS_AUDIO)) return 0;
  if (codec < 0 || codec >= kCodecCount) {
    ErrorReport(VKT_MODULE_AUDIO, VKT_AUDIO_ERR_PARAM, 1, "enum out of range");
    return 0;
  }
  // Has to come before the lookup, because row 0 has a null key.
  if (codec == AUDIO_TYPE_NONE) return 0;
  s32 value = 0;
  bool present;
  {
    ErrorSuppressScope quiet;  // an absent key means the table's default
    present = ConfigGetRuntimeInt(kCodecs[codec].key, &value) == 0;
  }
  // Only the low byte counts: 1 switches the codec on, while 256 & 0xFF = 0 switches it off.
  if (present) return (value & 0xFF) != 0;
  return kCodecs[codec].byDefault;
}

// The MP4 probe: walks an MP4/3GP file's box tree from the file's current
// position far enough to name its container and its first video and audio
// sample entries. Every box size is checked against its parent, and the walk
// is bounded, so a broken or hostile file ends the probe rather than the run.
#include <cstring>

#include "display/media/media_device.h"
#include "vkt/vkt_api.h"

namespace {

constexpr s32 kContainerMp4 = 1;
constexpr s32 kContainer3gp = 2;
constexpr s32 kAudioAmr = 6;
constexpr s32 kAudioAac3gp = 7;
constexpr s32 kAudioAac = 10;
constexpr s32 kVideoH264 = 1;
constexpr s32 kVideoMpeg4 = 2;
constexpr s32 kVideoH263 = 3;
constexpr s32 kMaxBoxes = 4096;

u32 Be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }
bool Is(const u8* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct Probe {
  vktFile* file;
  s64 at;  // bytes from where the probe started
  bool is3gp = false;
  s32 boxes = 0;
  s32 video = 0, audio = 0;

  bool Read(void* out, u32 n) {
    if (vktFileRead(out, 1, n, file) != n) return false;
    at += n;
    return true;
  }
  bool Skip(s64 n) {
    if (n <= 0) return n == 0;
    if (vktFileSeek(file, n, 1) != 0) return false;
    at += n;
    return true;
  }

  void SampleEntries(s64 end) {
    u8 head[8];
    if (!Read(head, 8)) return;  // version, flags and the entry count
    while (at + 8 <= end && ++boxes < kMaxBoxes) {
      u8 box[8];
      if (!Read(box, 8)) return;
      u32 size = Be32(box);
      if (size < 8 || at - 8 + size > end) return;
      const u8* type = box + 4;
      if (!audio && (Is(type, "samr") || Is(type, "sawb"))) audio = kAudioAmr;
      if (!audio && (Is(type, "mp4a") || Is(type, "enca"))) audio = is3gp ? kAudioAac3gp : kAudioAac;
      if (!video && (Is(type, "avc1") || Is(type, "encv"))) video = kVideoH264;
      if (!video && Is(type, "mp4v")) video = kVideoMpeg4;
      if (!video && (Is(type, "s263") || Is(type, "h263"))) video = kVideoH263;
      if (!Skip(size - 8)) return;
    }
  }

  // Walks the boxes up to `end`, descending into the containers on the way to the sample entries.
  void Walk(s64 end, s32 depth) {
    while (at + 8 <= end && ++boxes < kMaxBoxes) {
      u8 box[8];
      if (!Read(box, 8)) return;
      s64 size = Be32(box);
      if (size == 1) {
        u8 wide[8];
        if (!Read(wide, 8)) return;
        size = static_cast<s64>((u64{Be32(wide)} << 32) | Be32(wide + 4));
        if (size < 16) return;
        size -= 8;  // the 8 bytes of the wide size were read already
      } else if (size == 0) {
        size = end - at + 8;  // to the end of the parent
      } else if (size < 8) {
        return;
      }
      s64 boxEnd = at - 8 + size;
      if (boxEnd > end) return;
      const u8* type = box + 4;
      if (depth < 8 && (Is(type, "moov") || Is(type, "trak") || Is(type, "mdia") || Is(type, "minf") ||
                        Is(type, "stbl"))) {
        Walk(boxEnd, depth + 1);
      } else if (Is(type, "stsd")) {
        SampleEntries(boxEnd);
      }
      if (at > boxEnd || !Skip(boxEnd - at)) return;
    }
  }
};

}  // namespace

bool vktMediaProbeFile(vktFile* file, s32* container, s32* videoCodec, s32* audioCodec) {
  *container = *videoCodec = *audioCodec = 0;
  if (!file) return false;
  Probe probe{file, 0};
  u8 head[12];
  if (!probe.Read(head, 12)) return false;
  if (!Is(head + 4, "ftyp")) return false;
  u32 ftypSize = Be32(head);
  if (ftypSize < 12) return false;
  probe.is3gp = std::memcmp(head + 8, "3gp", 3) == 0 || std::memcmp(head + 8, "3g2", 3) == 0;
  *container = probe.is3gp ? kContainer3gp : kContainerMp4;
  if (!probe.Skip(static_cast<s64>(ftypSize) - 12)) return false;
  probe.Walk(INT64_MAX / 2, 0);
  *videoCodec = probe.video;
  *audioCodec = probe.audio;
  return *container != 0 && *videoCodec != 0;
}

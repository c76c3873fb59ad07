// The media probe: names a file's container and its first video and audio
// sample entries from its first bytes and, for MP4 and 3GPP files, its box
// tree. Every box size is checked against its parent, sizes are 64-bit, and
// the depth and the number of boxes are bounded, so a broken or hostile file
// ends the probe rather than the run.
#include <cstring>

#include "display/media/media_device.h"
#include "vkt/vkt_api.h"

namespace {

// The numbers of the video module's format table.
constexpr s32 kContainerMp4 = 1;
constexpr s32 kContainer3gp = 2;
constexpr s32 kJpeg = 3;
constexpr s32 kVideoH263 = 4;
constexpr s32 kVideoAvcOutsideMp4 = 5;
constexpr s32 kAudioAmr = 6;
constexpr s32 kAudioAacOutsideMp4 = 7;
constexpr s32 kVideoMpeg4 = 8;
constexpr s32 kVideoAvc = 9;
constexpr s32 kAudioAac = 10;
constexpr s32 kSwf = 11;
constexpr s32 kMaxBoxes = 4096;
constexpr s32 kMaxDepth = 8;

u32 Be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }
bool Is(const u8* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

s32 BrandContainer(const u8* brand) {
  if (Is(brand, "mp42") || Is(brand, "mp41") || Is(brand, "isom") || Is(brand, "iso2") ||
      std::memcmp(brand, "qt", 2) == 0)
    return kContainerMp4;
  if (std::memcmp(brand, "3g", 2) == 0) return kContainer3gp;
  return 0;
}

struct Probe {
  vktFile* file;
  s64 at;  // bytes from where the probe started
  s32 boxes = 0;
  s32 container = 0, video = 0, audio = 0;
  bool failed = false;

  bool Read(void* out, u32 n) {
    if (vktFileRead(out, 1, n, file) != n) return false;
    at += n;
    return true;
  }
  bool Skip(s64 n) {
    if (n < 0) return false;
    if (n == 0) return true;
    if (vktFileSeek(file, static_cast<s32>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 1) != 0) return false;
    at += n > 0x7FFFFFFF ? 0x7FFFFFFF : n;
    return n > 0x7FFFFFFF ? Skip(n - 0x7FFFFFFF) : true;
  }
  bool Done() const { return video != 0 && audio != 0; }

  // "ftyp": the first brand the table knows names the container.
  bool Brands(s64 end) {
    while (at + 4 <= end) {
      u8 brand[4];
      if (!Read(brand, 4)) return false;
      if (!container) container = BrandContainer(brand);
    }
    return container != 0;
  }

  // "stsd": the first sample entry names the track's codec.
  void SampleEntry(s64 end) {
    u8 head[16];
    if (at + 16 > end || !Read(head, 16)) return;  // version, flags, entry count; the entry's size and type
    const u8* type = head + 12;
    bool mp4 = container == kContainerMp4;
    if (!video) {
      if (Is(type, "mp4v")) video = kVideoMpeg4;
      else if (Is(type, "avc1")) video = mp4 ? kVideoAvc : kVideoAvcOutsideMp4;
      else if (Is(type, "encv") || Is(type, "s263")) video = kVideoH263;
    }
    if (!audio) {
      if (Is(type, "mp4a") || Is(type, "enca")) audio = mp4 ? kAudioAac : kAudioAacOutsideMp4;
      else if (Is(type, "samr") || Is(type, "sawb")) audio = kAudioAmr;
    }
  }

  // Walks the boxes up to `end`, descending into the containers on the way to the sample entries.
  void Walk(s64 end, s32 depth) {
    while (!failed && !Done() && at + 8 <= end) {
      if (++boxes > kMaxBoxes) {
        failed = true;
        return;
      }
      u8 box[8];
      if (!Read(box, 8)) {
        failed = true;
        return;
      }
      s64 size = Be32(box);
      if (size == 1) {
        u8 wide[8];
        if (!Read(wide, 8)) {
          failed = true;
          return;
        }
        u64 large = (u64{Be32(wide)} << 32) | Be32(wide + 4);
        if (large < 16 || large > static_cast<u64>(INT64_MAX / 4)) {
          failed = true;
          return;
        }
        size = static_cast<s64>(large) - 8;  // the 8 bytes of the wide size were read already
      } else if (size < 8) {
        failed = true;  // size 0 (to the end of the file) and broken sizes end the walk
        return;
      }
      s64 boxEnd = at - 8 + size;
      if (boxEnd > end) {
        failed = true;
        return;
      }
      const u8* type = box + 4;
      if (Is(type, "ftyp")) {
        if (!Brands(boxEnd)) {
          failed = true;
          return;
        }
      } else if (Is(type, "moov") || Is(type, "trak") || Is(type, "mdia") || Is(type, "minf") || Is(type, "stbl")) {
        if (depth >= kMaxDepth) {
          failed = true;
          return;
        }
        Walk(boxEnd, depth + 1);
      } else if (Is(type, "stsd")) {
        SampleEntry(boxEnd);
      }
      if (failed || Done()) return;
      if (at > boxEnd || !Skip(boxEnd - at)) {
        failed = true;
        return;
      }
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
  if ((head[0] == 'F' || head[0] == 'C') && head[1] == 'W' && head[2] == 'S') {
    *container = *videoCodec = *audioCodec = kSwf;
    return true;
  }
  bool jfif = head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE0 &&
              std::memcmp(head + 6, "JFIF", 5) == 0;
  bool exif = head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE1 &&
              std::memcmp(head + 6, "Exif", 5) == 0;
  if (jfif || exif) {
    *container = *videoCodec = *audioCodec = kJpeg;
    return true;
  }
  if (vktFileSeek(file, -12, 1) != 0) return false;
  probe.at = 0;
  s64 end = vktFileGetSize(file);
  if (end <= 0) return false;
  probe.Walk(end, 0);
  *container = probe.container;
  *videoCodec = probe.video;
  *audioCodec = probe.audio;
  return !probe.failed && probe.container != 0 && probe.video != 0;
}

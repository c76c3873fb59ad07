// The media probe over real clips (encoded here) and hand-made headers: the
// container and codec numbers it names, and files that must fail without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/switchboard/switchboard.h"
#include "display/media/media_device.h"
#include "video_media_writers.h"
#include "vkt/vkt_api.h"

namespace {

// Feeds byte vectors to the media probe as in-memory files and compares the container, video and
// audio numbers it reports. Real clips come from MakeClip; hand-made movies are built from the
// inside out, because a box starts with its length and that is known only when its body is
// complete. The fixture brings up the thread record, the configuration and the file layer in this
// order and takes them down in reverse. Probe opens and closes one file per call.
struct ProbeResult {
  bool ok;
  s32 container, video, audio;
};

struct MediaProbe : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
    ASSERT_EQ(FileInit(), 0);
    SubsystemMarkOn(SUBSYS_FILE);
  }
  void TearDown() override {
    FileTerminate();
    SubsystemMarkOff(SUBSYS_FILE);
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    ThreadRecordRelease();
  }
  static ProbeResult Probe(std::vector<uint8_t> bytes) {
    // Starting at -1 keeps an output the probe never wrote apart from a reported 0.
    ProbeResult r{false, -1, -1, -1};
    // The by-value parameter keeps the bytes alive until the file is closed.
    vktFile* file = vktFileOpenFromMemory(bytes.data(), static_cast<s32>(bytes.size()));
    EXPECT_NE(file, nullptr);
    if (!file) return r;
    r.ok = vktMediaProbeFile(file, &r.container, &r.video, &r.audio);
    vktFileClose(file);
    return r;
  }
};

// Most significant byte first, as MP4 boxes need it: 16 becomes 00 00 00 10.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}
// The length counts its own four bytes and the four of the type, so a body of 12 bytes gives a box
// of 20.
void Box(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
  Put32(out, static_cast<uint32_t>(8 + body.size()));
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), body.begin(), body.end());
}
// The body is the major brand, a zero minor version and the same brand again as the one compatible
// brand: 12 bytes, 20 as a box.
std::vector<uint8_t> Ftyp(const char* brand) {
  std::vector<uint8_t> body(brand, brand + 4), out;
  Put32(&body, 0);
  body.insert(body.end(), brand, brand + 4);
  Box(&out, "ftyp", body);
  return out;
}
// moov/trak/mdia/minf/stbl/stsd with one sample entry of `type`.
std::vector<uint8_t> Track(const char* type) {
  std::vector<uint8_t> entry, stsd, level;
  // The entry's own length: 4 for the size, 4 for the type and 8 zero bytes.
  Put32(&entry, 16);
  entry.insert(entry.end(), type, type + 4);
  Put32(&entry, 0);
  Put32(&entry, 0);
  std::vector<uint8_t> stsdBody(8, 0);
  // Four bytes of version and flags come first, then a big-endian entry count, whose last byte is
  // set to 1.
  stsdBody[7] = 1;
  stsdBody.insert(stsdBody.end(), entry.begin(), entry.end());
  Box(&stsd, "stsd", stsdBody);
  // Innermost first, each pass wrapping the result of the one before. The 16-byte entry makes a
  // 32-byte stsd and, after four more headers, a 64-byte trak.
  for (const char* name : {"stbl", "minf", "mdia", "trak"}) {
    level.clear();
    Box(&level, name, stsd);
    stsd = level;
  }
  return stsd;
}
// A null audioType gives a movie with one track. Nothing ties the first track to video, and the
// audio-only row passes an audio type there.
std::vector<uint8_t> Movie(const char* brand, const char* videoType, const char* audioType) {
  std::vector<uint8_t> tracks = Track(videoType), out = Ftyp(brand), moov;
  if (audioType) {
    std::vector<uint8_t> second = Track(audioType);
    tracks.insert(tracks.end(), second.begin(), second.end());
  }
  Box(&moov, "moov", tracks);
  out.insert(out.end(), moov.begin(), moov.end());
  return out;
}

TEST_F(MediaProbe, EncodedClipsNameTheirContainerAndCodecs) {
  std::string error;
  ClipSpec h264;
  std::vector<uint8_t> clip = MakeClip(h264, &error);
  ASSERT_FALSE(clip.empty()) << error;
  ProbeResult r = Probe(clip);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.container, 1);
  EXPECT_EQ(r.video, 9);
  EXPECT_EQ(r.audio, 10);

  ClipSpec mpeg4;
  mpeg4.h264 = false;
  r = Probe(MakeClip(mpeg4, &error));
  EXPECT_TRUE(r.ok) << error;
  EXPECT_EQ(r.container, 1);
  EXPECT_EQ(r.video, 8);
  EXPECT_EQ(r.audio, 10);

  // Encoded like the clip before, but in the other container: the video number stays 8 while the
  // sound is expected as 7 in place of 10.
  ClipSpec phone = mpeg4;
  phone.muxer = "3gp";
  r = Probe(MakeClip(phone, &error));
  EXPECT_TRUE(r.ok) << error;
  EXPECT_EQ(r.container, 2);
  EXPECT_EQ(r.video, 8);
  EXPECT_EQ(r.audio, 7);

  ClipSpec silent = h264;
  silent.audio = false;
  r = Probe(MakeClip(silent, &error));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.audio, 0);
}

TEST_F(MediaProbe, HeadersAndSampleEntriesAsATable) {
  std::vector<uint8_t> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1};
  std::vector<uint8_t> exif = {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> fws = {'F', 'W', 'S', 9, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> cws = {'C', 'W', 'S', 9, 0, 0, 0, 0, 0, 0, 0, 0};
  // The expected number depends on the container as well as on the sample entry: avc1 is 9 under
  // mp42 but 5 under 3gp4.
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    s32 container, video, audio;
  } rows[] = {
      {"jfif", jfif, true, 3, 3, 3},
      {"exif", exif, true, 3, 3, 3},
      {"fws", fws, true, 11, 11, 11},
      {"cws", cws, true, 11, 11, 11},
      {"mp42 avc1 mp4a", Movie("mp42", "avc1", "mp4a"), true, 1, 9, 10},
      {"isom mp4v enca", Movie("isom", "mp4v", "enca"), true, 1, 8, 10},
      {"qt   avc1", Movie("qt  ", "avc1", nullptr), true, 1, 9, 0},
      {"3gp4 avc1 samr", Movie("3gp4", "avc1", "samr"), true, 2, 5, 6},
      {"3gp5 s263 sawb", Movie("3gp5", "s263", "sawb"), true, 2, 4, 6},
      {"mp41 encv mp4a", Movie("mp41", "encv", "mp4a"), true, 1, 4, 10},
      {"unknown brand", Movie("abcd", "avc1", "mp4a"), false, 0, 0, 0},
      {"unknown brand only", Movie("M4A ", "mp4a", nullptr), false, 0, 0, 0},
      {"audio only", Movie("isom", "mp4a", nullptr), false, 1, 0, 10},
  };
  for (const Row& row : rows) {
    ProbeResult r = Probe(row.bytes);
    EXPECT_EQ(r.ok, row.ok) << row.name;
    // For an unknown container just the failure matters. The audio-only row fails too, yet its
    // container 1 and audio 10 are still compared.
    if (!row.ok && row.container == 0) continue;
    EXPECT_EQ(r.container, row.container) << row.name;
    EXPECT_EQ(r.video, row.video) << row.name;
    EXPECT_EQ(r.audio, row.audio) << row.name;
  }
}

TEST_F(MediaProbe, BrokenFilesFailWithoutHarm) {
  std::vector<uint8_t> good = Movie("mp42", "avc1", "mp4a");
  // Movie makes 156 bytes here. The first 40 hold the ftyp box (20), the moov and trak headers (8
  // each) and the size field of mdia.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
  std::vector<uint8_t> sizeZero = Ftyp("mp42");
  Put32(&sizeZero, 0);
  sizeZero.insert(sizeZero.end(), {'m', 'o', 'o', 'v', 0, 0, 0, 0});
  std::vector<uint8_t> nested = Track("avc1");
  // Forty moov boxes around one valid track, so the walk meets far deeper nesting than a real file
  // has.
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> outer;
    Box(&outer, "moov", nested);
    nested = outer;
  }
  std::vector<uint8_t> deep = Ftyp("mp42");
  deep.insert(deep.end(), nested.begin(), nested.end());
  std::vector<uint8_t> oversized = Ftyp("mp42");
  // A declared size of almost 2 GiB with nothing behind the type.
  Put32(&oversized, 0x7FFFFFF0);
  oversized.insert(oversized.end(), {'m', 'o', 'o', 'v'});
  std::vector<uint8_t> wide = Ftyp("mp42");
  // Size 1 announces a 64-bit length after the type. Added to the box's offset of 20, this one
  // would wrap round to 4.
  Put32(&wide, 1);
  wide.insert(wide.end(), {'m', 'o', 'o', 'v', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0});
  std::vector<uint8_t> tiny = {'f', 't', 'y'};
  std::vector<uint8_t> clip = MakeClip(ClipSpec{}, nullptr);
  std::vector<uint8_t> cutClip(clip.begin(), clip.begin() + static_cast<long>(clip.size() / 3));
  for (const auto& bytes : {truncated, sizeZero, deep, oversized, wide, tiny}) EXPECT_FALSE(Probe(bytes).ok);
  // A clip cut short keeps its header (moov at the end is lost): no crash, no video.
  ProbeResult r = Probe(cutClip);
  // Either outcome is accepted, as long as success and a non-zero video number go together.
  EXPECT_EQ(r.ok, r.video != 0);
}

}  // namespace

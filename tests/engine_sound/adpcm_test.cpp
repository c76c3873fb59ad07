// The IMA-ADPCM decoder against a plain reference of the same arithmetic:
// block layout, partial last block, step index from the file, volume gate,
// resampling and mixing.
#include <string>
#include <vector>

#include "engine/sound/kv_sound_adpcm.h"
#include "sound_fixture.h"
#include "platform/wav_writer.h"

namespace {

struct Stream {
  std::string data;
  u32 blockAlign;
  u32 perBlock;
  KvSoundAdpcmState st{};
  Stream(std::string bytes, u32 align) : data(std::move(bytes)), blockAlign(align), perBlock((align - 4) * 2 + 1) {
    KvSoundAdpcmTablesBuild();
    Restart();
  }
  void Restart() {
    st = KvSoundAdpcmState{};
    st.source = reinterpret_cast<const u8*>(data.data());
    st.end = st.source + (data.size() & ~size_t{1});
    st.samplesPerBlock = perBlock;
    st.blockAlign = blockAlign;
  }
  // Everything at unit step and full volume, asked for in pieces of `piece`.
  std::vector<s16> All(s32 piece, bool* ended = nullptr) {
    std::vector<s16> out;
    s32 end = 0;
    while (!end) {
      std::vector<s16> buf(piece, 0);
      s32 got = KvSoundAdpcmDecode(&st, buf.data(), piece, 4096, 256, 0, &end);
      out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    if (ended) *ended = end != 0;
    return out;
  }
};

std::vector<s16> Wave(size_t n) {
  std::vector<s16> pcm(n);
  for (size_t i = 0; i < n; ++i) pcm[i] = static_cast<s16>(((i * 517) % 32000) - 16000 + (i % 7) * 300);
  return pcm;
}

TEST(AdpcmTables, DifferenceTable) {
  KvSoundAdpcmTablesBuild();
  const s32 step7[8] = {0, 1, 3, 5, 7, 8, 10, 12};
  for (int m = 0; m < 8; ++m) EXPECT_EQ(g_kvAdpcmDiffTable[0][m], step7[m]) << m;
  EXPECT_EQ(g_kvAdpcmStepTable[88], 32767);
  for (int i = 0; i < kKvAdpcmStepCount; ++i)
    for (int m = 0; m < 8; ++m) EXPECT_EQ(g_kvAdpcmDiffTable[i][m], wavw::Diff(i, m));
}

TEST(AdpcmDecode, MatchesTheReferenceBlockByBlock) {
  // 512-byte blocks of 1017 samples and a last block of 100 bytes.
  std::string blocks = wavw::AdpcmBlocks(Wave(3 * 1017), 512);
  blocks += wavw::AdpcmBlocks(Wave(193), 100);
  ASSERT_EQ(blocks.size(), 3u * 512 + 100);
  std::vector<s16> ref = wavw::AdpcmReference(blocks, 512, 1017);
  ASSERT_EQ(ref.size(), 3u * 1016 + 192);
  for (s32 piece : {1, 7, 256, 5000}) {
    Stream s(blocks, 512);
    bool ended = false;
    EXPECT_EQ(s.All(piece, &ended), ref) << piece;
    EXPECT_TRUE(ended);
    EXPECT_EQ(s.st.source, nullptr);  // the next call starts again
  }
}

TEST(AdpcmDecode, StepIndexFromTheFileIsClamped) {
  // Headers with step index 200: decoding must stay inside the tables.
  std::string blocks = wavw::AdpcmBlocks(Wave(2 * 121), 64);
  for (size_t b = 0; b < blocks.size(); b += 64) blocks[b + 2] = static_cast<char>(200);
  std::vector<s16> ref = wavw::AdpcmReference(blocks, 64, 121);
  Stream s(blocks, 64);
  EXPECT_EQ(s.All(64), ref);
}

TEST(AdpcmDecode, VolumeBelowEightKeepsTimeWithoutDecoding) {
  std::string blocks = wavw::AdpcmBlocks(Wave(3 * 121), 64);
  std::vector<s16> ref = wavw::AdpcmReference(blocks, 64, 121);
  Stream s(blocks, 64);
  std::vector<s16> buf(150, 99);
  s32 ended = 0;
  EXPECT_EQ(KvSoundAdpcmDecode(&s.st, buf.data(), 150, 4096, 7, 0, &ended), 150);
  for (s16 v : buf) ASSERT_EQ(v, 0);
  // Volume 8 decodes: time was kept, and from the next block header on the
  // values are the reference's again.
  std::vector<s16> rest(ref.size(), 0);
  s32 got = KvSoundAdpcmDecode(&s.st, rest.data(), static_cast<s32>(rest.size()), 4096, 8, 0, &ended);
  ASSERT_EQ(got, static_cast<s32>(ref.size()) - 150);
  for (size_t i = 240; i < ref.size(); ++i) ASSERT_EQ(rest[i - 150], (ref[i] * 8) >> 8) << i;
}

TEST(AdpcmDecode, ResamplesAndMixesWithSaturation) {
  std::string blocks = wavw::AdpcmBlocks(Wave(121), 64);
  std::vector<s16> ref = wavw::AdpcmReference(blocks, 64, 121);
  // Step 2048: two outputs per input, the second half-way back to the previous.
  Stream s(blocks, 64);
  std::vector<s16> out(10, 0);
  s32 ended = 0;
  ASSERT_EQ(KvSoundAdpcmDecode(&s.st, out.data(), 10, 2048, 256, 0, &ended), 10);
  EXPECT_EQ(out[2], ref[1] + (((ref[0] - ref[1]) * 2048) >> 12));
  EXPECT_EQ(out[3], ref[1]);
  // Mix: added into the target with saturation.
  s.Restart();
  std::vector<s16> mix(4, 32000);
  ASSERT_EQ(KvSoundAdpcmDecode(&s.st, mix.data(), 4, 4096, 256, 1, &ended), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mix[i], wavw::Clamp(32000 + ref[i], -32768, 32767)) << i;
  EXPECT_EQ(KvSoundAdpcmDecode(&s.st, mix.data(), 0, 4096, 256, 0, &ended), 0);
}

}  // namespace

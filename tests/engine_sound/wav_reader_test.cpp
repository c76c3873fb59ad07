// The WAV reader: the formats it builds, the chunk walk, and the files it
// refuses without keeping anything it built for them.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/sound/kv_sound_adpcm.h"
#include "engine/sound/kv_sound_wav.h"
#include "sound_fixture.h"
#include "platform/wav_writer.h"

namespace {

using wavw::Chunk;

// One handler serves all the loads of a test, so state left over from one file meets the next.
// Load puts the bytes under a rom path, builds from it and hands the result to the caller; a
// refused file gives an empty pointer. The cast down holds because the handler builds a
// CKvSoundData or its ADPCM subclass.
struct WavReaderTest : EngineSoundTest {
  CKvResHandlerWAV handler;
  std::unique_ptr<CKvSoundData> Load(const std::string& name, const std::string& bytes) {
    CKvResource* r = handler.Build(RomSfx(name, bytes).c_str());
    return std::unique_ptr<CKvSoundData>(static_cast<CKvSoundData*>(r));
  }
};

TEST_F(WavReaderTest, Pcm8BecomesSigned) {
  auto d = Load("a8.wav", wavw::Pcm8({0, 128, 255, 1}, 11025));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->GetClassName(), "CKvSoundData");
  EXPECT_EQ(d->format, kKvSoundFormatPcm8);
  EXPECT_EQ(d->sampleRate, 11025u);
  EXPECT_EQ(d->size, 4u);
  EXPECT_EQ(d->sampleCount, 4u);
  const s8* s = reinterpret_cast<const s8*>(d->samples);
  // WAV stores 8-bit samples unsigned with silence at 128, so each byte has 128 taken off: 0
  // becomes -128, 255 becomes 127 and 1 becomes -127.
  EXPECT_EQ(s[0], -128);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 127);
  EXPECT_EQ(s[3], -127);
  CKvArray<s8> view;
  d->Samples8(&view);
  EXPECT_EQ(view.Count(), 4u);
  // The view points straight at the samples of d and is marked as borrowed, so it must not outlive
  // d.
  EXPECT_EQ(view.Data(), s);
  EXPECT_TRUE(view.Flags() & kKvArrayBorrowed);
}

TEST_F(WavReaderTest, Pcm16AndStereoAsMono) {
  auto d = Load("a16.wav", wavw::Pcm16({1, -2, 32767, -32768}, 22050));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->format, kKvSoundFormatPcm16);
  EXPECT_EQ(d->sampleCount, 4u);
  CKvArray<s16> view;
  d->Samples16(&view);
  ASSERT_EQ(view.Count(), 4u);
  EXPECT_EQ(view[2], 32767);
  EXPECT_EQ(view[3], -32768);

  // Six values in two channels are three frames, but the channel count doesn't divide the sample
  // count.
  auto st = Load("st.wav", wavw::Pcm16({1, 2, 3, 4, 5, 6}, 22050, 2));
  ASSERT_TRUE(st);
  EXPECT_EQ(st->sampleCount, 6u);  // taken as mono: twice the frames
}

TEST_F(WavReaderTest, AdpcmKeepsItsBlockLayout) {
  std::vector<s16> pcm(3000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>((i * 97) % 20000 - 10000);
  std::string blocks = wavw::AdpcmBlocks(pcm, 256);
  // A 256-byte block has a 4-byte header with one sample and 252 bytes of two codes each: 1 + 252
  // * 2 = 505 samples.
  auto d = Load("ad.wav", wavw::Adpcm(blocks, 22050, 256, 505));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->GetClassName(), "CKvSoundDataADPCM");
  auto* a = static_cast<CKvSoundDataADPCM*>(d.get());
  EXPECT_EQ(a->format, kKvSoundFormatAdpcm);
  EXPECT_EQ(a->samplesPerBlock, 505u);
  EXPECT_EQ(a->blockAlign, 256u);
  EXPECT_EQ(a->size, blocks.size());
  // The count taken from the data chunk is two per byte, headers included, so a 256-byte block
  // adds 512 although its layout gives 505 samples.
  EXPECT_EQ(a->sampleCount, blocks.size() * 2);
  EXPECT_EQ(0, std::memcmp(a->samples, blocks.data(), blocks.size()));
}

TEST_F(WavReaderTest, ChunkWalk) {
  std::string pcm = wavw::Pcm16({7, 8}, 8000);
  std::string data16;
  wavw::PutU16(data16, 7);
  wavw::PutU16(data16, 8);
  std::string fact;
  // 999 is odd while a count from the data chunk is twice its size and so even, which makes it
  // plain which of the two chunks set the result.
  wavw::PutU32(fact, 999);
  std::string blocks = wavw::AdpcmBlocks(std::vector<s16>(20, 100), 12);
  std::string adpcmFmt = wavw::Fmt(17, 1, 8000, 12, 4, true, 17);
  // The sample count is overwritten by each data or fact chunk, so the later one decides. The odd
  // cases hold chunks of 5 and 3 bytes, whose next headers start 6 and 4 bytes after the chunk's
  // contents begin; a walk that went by the size alone would read them one byte early.
  struct Case {
    const char* what;
    std::string file;
    u32 sampleCount;
  } cases[] = {
      // A 16-byte fmt: its 20-byte read runs into the next header, which is
      // still found where the chunk ends.
      {"fmt of 16 bytes", wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}, {"data", data16}}), 2},
      {"unknown chunk skipped", wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}, {"LIST", "abcdef"}, {"data", data16}}),
       2},
      // An odd-sized chunk is followed by a pad byte its size leaves out, as
      // editors write a LIST of an odd-length title.
      {"odd chunk and its pad byte", wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}, {"LIST", "INFOx"}, {"data", data16}}),
       2},
      {"odd chunk, then fact and data",
       wavw::Riff({{"fmt ", adpcmFmt}, {"note", "abc"}, {"fact", fact}, {"data", blocks}}),
       static_cast<u32>(blocks.size() * 2)},
      {"fact then data: data wins",
       wavw::Riff({{"fmt ", adpcmFmt}, {"fact", fact}, {"data", blocks}}), static_cast<u32>(blocks.size() * 2)},
      {"data then fact: fact wins", wavw::Riff({{"fmt ", adpcmFmt}, {"data", blocks}, {"fact", fact}}), 999},
  };
  for (const Case& c : cases) {
    auto d = Load("walk.wav", c.file);
    ASSERT_TRUE(d) << c.what;
    EXPECT_EQ(d->sampleCount, c.sampleCount) << c.what;
  }
}

TEST_F(WavReaderTest, RefusedFilesLeaveNothingBehind) {
  std::string data16(8, '\1');
  std::string blocks = wavw::AdpcmBlocks(std::vector<s16>(20, 100), 12);
  std::string bigData = "data";
  wavw::PutU32(bigData, 0x7FFFFFF0u);  // claims far more than the file holds
  std::string truncated = wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}}) + bigData + "xx";
  // The ADPCM cases sit at the edges of the layout check. 12-byte blocks hold up to 1 + 8 * 2 = 17
  // samples, so 18 is refused. Blocks of 4 bytes are refused even with the one sample their header
  // could carry, as nothing is left for codes.
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"not RIFF", "RIFX" + wavw::Pcm16({1}, 8000).substr(4)},
      {"not WAVE", wavw::Pcm16({1}, 8000).replace(8, 4, "AVI ")},
      {"empty", ""},
      {"unknown tag", wavw::Riff({{"fmt ", wavw::Fmt(3, 1, 8000, 4, 32)}, {"data", data16}})},
      {"24-bit PCM", wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 3, 24)}, {"data", data16}})},
      {"fmt too short", wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 2, 16).substr(0, 12)}, {"data", data16}})},
      {"data before fmt", wavw::Riff({{"data", data16}, {"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}})},
      {"fact before fmt", wavw::Riff({{"fact", "abcd"}, {"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}})},
      {"data larger than the file", truncated},
      // A failure after the samples were read: what was built is freed.
      {"bad fmt after data",
       wavw::Riff({{"fmt ", wavw::Fmt(1, 1, 8000, 2, 16)}, {"data", std::string(4096, 'x')}, {"fmt ", wavw::Fmt(9, 1, 8000, 2, 16)}})},
      {"adpcm block align 0", wavw::Adpcm(blocks, 8000, 0, 17)},
      {"adpcm block align 4", wavw::Adpcm(blocks, 8000, 4, 1)},
      {"adpcm samples per block past the block", wavw::Adpcm(blocks, 8000, 12, 18)},
      {"adpcm samples per block 0", wavw::Adpcm(blocks, 8000, 12, 0)},
  };
  for (const Case& c : cases) {
    // The level is taken anew for each file, so a difference is reported under the name of the
    // case that caused it.
    long before = enginehost::HeapUsedBytes();
    auto d = Load("bad.wav", c.file);
    EXPECT_FALSE(d) << c.what;
    EXPECT_EQ(enginehost::HeapUsedBytes(), before) << c.what;
  }
  EXPECT_EQ(handler.Build("rom://audio/sfx/missing.wav"), nullptr);
  EXPECT_EQ(handler.Build(nullptr), nullptr);
}

TEST_F(WavReaderTest, FileNameCopyIsBounded) {
  // The path is 16 + 400 + 4 = 420 characters long. No such file was made, so the null result
  // alone would prove little; the empty LastFileName below shows that the name was turned away,
  // not cut short. This has to come before the good load, which fills the buffer.
  std::string longName = "rom://audio/sfx/" + std::string(400, 'n') + ".wav";
  EXPECT_EQ(handler.Build(longName.c_str()), nullptr);
  EXPECT_EQ(std::strlen(handler.LastFileName()), 0u);  // the buffer was not touched
  std::string ok = RomSfx("ok.wav", wavw::Pcm16({1, 2}, 8000));
  std::unique_ptr<CKvResource> d(handler.Build(ok.c_str()));
  EXPECT_TRUE(d);
  EXPECT_EQ(ok, handler.LastFileName());
}

// Damaged and random files: the reader and the decoder of whatever it builds
// stay inside their buffers (run under ASan in the sanitizer build).
TEST_F(WavReaderTest, FuzzedFilesDoNotCrash) {
  std::vector<s16> pcm(600);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>((i * 331) % 30000 - 15000);
  const std::string seeds[] = {
      wavw::Pcm8({1, 2, 3, 200}, 8000),
      wavw::Pcm16(pcm, 22050),
      wavw::Adpcm(wavw::AdpcmBlocks(pcm, 64), 22050, 64, 121),
  };
  // The fixed seed gives the same numbers on each run, so a failing round can be repeated with the
  // same build.
  std::mt19937 rng(1234);
  std::vector<s16> out(256);
  for (int round = 0; round < 1500; ++round) {
    // Each seed file gets 500 of the 1500 rounds, with one to eight edits piled on top of each
    // other.
    std::string file = seeds[round % 3];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0: file[rng() % file.size()] = static_cast<char>(rng()); break;
        case 1: file.resize(rng() % (file.size() + 1)); break;
        // This aims at offsets 16 to 43, the fmt chunk's size and fields and what follows them,
        // where a random hit in a longer file would seldom land. The size check keeps the index
        // inside the string.
        case 2: if (file.size() > 44) file[16 + rng() % 28] = static_cast<char>(rng()); break;
        default: file.insert(rng() % (file.size() + 1), std::string(1 + rng() % 9, static_cast<char>(rng()))); break;
      }
      // A resize can leave nothing, and the next edit would then take a remainder by zero.
      if (file.empty()) file = "R";
    }
    auto d = Load("fuzz.wav", file);
    if (!d || d->format != kKvSoundFormatAdpcm) continue;
    auto* a = static_cast<CKvSoundDataADPCM*>(d.get());
    KvSoundAdpcmState st{};
    st.source = a->samples;
    // The end is rounded down to an even number of bytes, for example 7 to 6. The block layout is
    // used just as the file gave it, so the decoder's bounds rest on what the reader let through.
    st.end = a->samples + (a->size & ~1u);
    st.samplesPerBlock = a->samplesPerBlock;
    st.blockAlign = a->blockAlign;
    s32 ended = 0;
    // The state carries on from call to call until the decoder reports the end or 64 calls are
    // done. The fourth argument moves between 3000 and 11999, and the sixth alternates between 0
    // and 1.
    for (int k = 0; k < 64 && !ended; ++k) KvSoundAdpcmDecode(&st, out.data(), 256, 3000 + (k * 977) % 9000, 256, k & 1, &ended);
  }
}

}  // namespace

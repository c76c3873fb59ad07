// Audio playback through the real sound output (SDL's disk driver writes what
// the device plays into a file), with the message thread serving the end of
// each pass, and the files on the runtime's rom:// drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/config/config.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "display/audio/audio_internal.h"
#include "display/sound/sound.h"
#include "platform/media.h"
#include "test_media_writers.h"
#include "../runtime_file/file_fixture.h"
#include "vkt/vkt_api.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool WaitFor(const std::function<bool()>& done, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Frames of the disk output that are not silence.
size_t AudibleFrames(const fs::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  size_t frames = 0;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    int16_t left;
    std::memcpy(&left, &bytes[at], 2);
    if (left > 200 || left < -200) ++frames;
  }
  return frames;
}

struct AudioTest : ::testing::Test {
  fs::path dir, rom, outFile;
  bool soundUp = false, audioUp = false;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("vkt-audio-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    rom = dir / "rom";
    fs::create_directories(rom);
    outFile = dir / "out.raw";
    ThreadRecordCreate();
    ErrorDepthRaise();
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
    ASSERT_EQ(FileInit(), 0);
    SubsystemMarkOn(SUBSYS_FILE);
    ASSERT_EQ(vktFileDriveSetFolder("rom://", rom.c_str()), 0);
    ASSERT_EQ(vktOSThreadStart(), 0);
  }

  void Start(const std::string& kcf = "") {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
    std::string text = "[vkt]\nSoundFillAhead = 13230\n" + kcf;
    ASSERT_EQ(ConfigParseText(text.data(), text.size()), 0);
    SubsystemMarkOn(SUBSYS_SOUND);
    ASSERT_EQ(vktSoundInit(), 0);
    soundUp = true;
    SubsystemMarkOn(SUBSYS_AUDIO);
    ASSERT_EQ(vktAudioInit(), 0);
    audioUp = true;
  }

  void TearDown() override {
    if (audioUp) vktAudioTerminate();
    SubsystemMarkOff(SUBSYS_AUDIO);
    if (soundUp) vktSoundTerminate();
    SubsystemMarkOff(SUBSYS_SOUND);
    vktOSThreadStop();
    FileTerminate();
    SubsystemMarkOff(SUBSYS_FILE);
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    ThreadRecordRelease();
    fs::remove_all(dir);
  }

  static std::string ErrorText() { return ErrorGetString(VKT_MODULE_AUDIO); }
  static bool StatusIs(s32 status) { return vktAudioGetInt(1) == status; }
};

constexpr int kRate = 44100;

TEST_F(AudioTest, Mp3WithRepeatThreePlaysThreePassesThenReadsStopped) {
  std::vector<uint8_t> mp3 = MakeMp3(kRate, 400);
  ASSERT_FALSE(mp3.empty()) << "libavcodec has no MP3 encoder";
  WriteFile(rom / "audio/music/t.mp3", mp3);
  Start();
  ASSERT_EQ(vktAudioPlay("rom://audio/music/t.mp3", 3), 0) << ErrorText();
  EXPECT_EQ(vktAudioIsPlaying(), 1);
  EXPECT_NEAR(vktAudioGetInt(8), 400, 60);  // the duration of the file
  ASSERT_TRUE(WaitFor([] { return StatusIs(0); }, 6000));
  EXPECT_EQ(vktAudioIsPlaying(), 0);
  // Let the device play out what was queued ahead of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  double seconds = static_cast<double>(AudibleFrames(outFile)) / kRate;
  EXPECT_NEAR(seconds, 1.2, 0.15);  // three passes of 0.4 s
}

TEST_F(AudioTest, PauseResumeAndSeekMoveThePosition) {
  WriteFile(rom / "long.mp3", MakeMp3(kRate, 3000));
  Start();
  ASSERT_EQ(vktAudioPlay("rom://long.mp3", 1), 0) << ErrorText();
  ASSERT_TRUE(WaitFor([] { return vktAudioGetInt(2) > 100; }, 3000));
  ASSERT_EQ(vktAudioPause(), 0);
  EXPECT_EQ(vktAudioGetInt(1), 2);
  s32 paused = vktAudioGetInt(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(vktAudioGetInt(2), paused);  // a paused channel does not move

  // A pause while paused is refused by the state check.
  EXPECT_EQ(vktAudioPause(), 1);
  EXPECT_EQ(vktAudioGetError(), VKT_AUDIO_ERR_WRONG_STATE);
  EXPECT_NE(ErrorText().find("Attempt to pause whilst audio is already paused."), std::string::npos) << ErrorText();

  EXPECT_EQ(vktAudioSetInt(2, 2000), 0);
  EXPECT_EQ(vktAudioGetInt(2), 2000);
  ASSERT_EQ(vktAudioResume(), 0);
  EXPECT_EQ(vktAudioResume(), 1);
  EXPECT_EQ(vktAudioGetError(), VKT_AUDIO_ERR_WRONG_STATE);
  ASSERT_TRUE(WaitFor([] { return vktAudioGetInt(2) > 2100; }, 3000));
  vktAudioStop();
  EXPECT_EQ(vktAudioGetInt(1), 0);
  EXPECT_EQ(vktAudioGetInt(2), 0);
  EXPECT_EQ(vktAudioSetInt(2, 100), 1);  // no seek on a stopped channel
}

TEST_F(AudioTest, WavPlaysAsPcmType) {
  WriteFile(rom / "tone.wav", MakeWav(22050, 300));
  Start("WinMobAudioSupportPCM = 0\n");
  // Turning the PCM codec off names the type the file was detected as.
  EXPECT_EQ(vktAudioPlay("rom://tone.wav", 1), 1);
  EXPECT_EQ(vktAudioGetError(), VKT_AUDIO_ERR_FILEFORMAT);
  EXPECT_NE(ErrorText().find("file format 6 is not supported"), std::string::npos) << ErrorText();
}

TEST_F(AudioTest, WavPlaysToItsEnd) {
  WriteFile(rom / "tone.wav", MakeWav(22050, 300));
  Start();
  ASSERT_EQ(vktAudioPlay("rom://tone.wav", 1), 0) << ErrorText();
  EXPECT_NEAR(vktAudioGetInt(8), 300, 20);
  EXPECT_TRUE(WaitFor([] { return StatusIs(0); }, 3000));
}

TEST_F(AudioTest, NetworkAddressesAreRefusedAndALocalPlayStillWorks) {
  WriteFile(rom / "t.mp3", MakeMp3(kRate, 300));
  Start();
  for (const char* address : {"http://example.invalid/a.mp3", "https://example.invalid/a.mp3"}) {
    EXPECT_EQ(vktAudioPlay(address, 1), 1);
    EXPECT_EQ(vktAudioGetError(), VKT_AUDIO_ERR_UNSUPPORTED);
    EXPECT_NE(ErrorText().find("Attempted playback from http on a platform which doesn't support this."),
              std::string::npos)
        << ErrorText();
  }
  EXPECT_EQ(vktAudioPlay("rom://t.mp3", 1), 0) << ErrorText();
  // The decoder itself opens no network protocol either, whatever path it is handed.
  EXPECT_EQ(vkt::platform::MediaOpenFile("http://127.0.0.1:9/a.mp3", kRate, 2), nullptr);
}

TEST_F(AudioTest, UnknownFileUsesDefaultAudioFormatOrFails) {
  std::vector<uint8_t> junk(4096, 0x5A);
  WriteFile(rom / "junk.bin", junk);
  {
    Start();
    EXPECT_EQ(vktAudioPlay("rom://junk.bin", 1), 1);
    EXPECT_EQ(vktAudioGetError(), VKT_AUDIO_ERR_FILEFORMAT);
    EXPECT_NE(ErrorText().find("unable to determine file format"), std::string::npos) << ErrorText();
  }
  // With a default type the file is handed to the decoder as that type; this
  // one does not decode, so the channel reads failed and no error is recorded.
  std::string kcf = "[vkt]\nDefaultAudioFormat = 2\n";
  ASSERT_EQ(ConfigParseText(kcf.data(), kcf.size()), 0);
  vktAudioGetError();
  EXPECT_EQ(vktAudioPlay("rom://junk.bin", 1), 1);
  EXPECT_EQ(vktAudioGetError(), 0);
  EXPECT_EQ(vktAudioGetInt(1), 3);
  vktAudioStop();
  EXPECT_EQ(vktAudioGetInt(1), 0);
}

TEST_F(AudioTest, PlayFromBufferPlaysFromMemoryAndWritesNoFile) {
  std::vector<uint8_t> mp3 = MakeMp3(kRate, 300);
  auto tempEntries = [] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      if (e.path().filename().string().find("vktMediaBuffer") != std::string::npos) names.push_back(e.path());
    return names;
  };
  auto before = tempEntries();
  Start();
  ASSERT_EQ(vktAudioPlayFromBuffer(mp3.data(), static_cast<s32>(mp3.size()), 1), 0) << ErrorText();
  // The caller's buffer may go away at once: the device holds its own copy.
  std::fill(mp3.begin(), mp3.end(), 0);
  EXPECT_EQ(vktAudioGetInt(1), 1);
  EXPECT_TRUE(WaitFor([] { return StatusIs(0); }, 3000));
  EXPECT_EQ(tempEntries(), before);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_NEAR(static_cast<double>(AudibleFrames(outFile)) / kRate, 0.3, 0.1);

  EXPECT_EQ(vktAudioPlayFromBuffer(mp3.data(), 31, 1), 1);
  EXPECT_EQ(vktAudioGetError(), VKT_AUDIO_ERR_PARAM);
}

// A file of an application's own file system has no host path: its bytes are
// read through the runtime and decoded from memory.
TEST_F(AudioTest, FileOfAUserFileSystemPlaysThroughTheRuntime) {
  std::vector<uint8_t> mp3 = MakeMp3(kRate, 300);
  MemoryFileSys::Files() = {{"music/u.mp3", std::string(mp3.begin(), mp3.end())}};
  vktFileUserFileSys table = MemoryFileSys::Table();
  ASSERT_EQ(vktFileAddUserFileSys(&table), 0);
  Start();
  ASSERT_EQ(vktAudioPlay("music/u.mp3", 1), 0) << ErrorText();
  EXPECT_EQ(vktAudioGetInt(1), 1);
  EXPECT_NEAR(vktAudioGetInt(8), 300, 60);
  EXPECT_TRUE(WaitFor([] { return StatusIs(0); }, 3000));
  EXPECT_EQ(vktAudioPlay("music/missing.mp3", 1), 1);
}

TEST_F(AudioTest, PropertiesCodecsAndChannels) {
  Start("WinMobAudioSupportMP4 = 1\n");
  EXPECT_EQ(vktAudioIsCodecSupported(2), 1);
  EXPECT_EQ(vktAudioIsCodecSupported(3), 0);
  EXPECT_EQ(vktAudioIsCodecSupported(9), 1);
  EXPECT_EQ(vktAudioIsCodecSupported(0), 0);
  EXPECT_EQ(vktAudioIsCodecSupported(10), 0);
  EXPECT_NE(ErrorText().find("enum out of range"), std::string::npos);
  EXPECT_EQ(vktAudioSetInt(4, 16), 1);
  EXPECT_NE(ErrorText().find("Can't set channel to 16, max number of channels is 16"), std::string::npos);
  EXPECT_EQ(vktAudioSetInt(1, 1), 1);
  EXPECT_EQ(vktAudioGetInt(5), 16);
  EXPECT_EQ(vktAudioGetInt(6), 1);
  EXPECT_EQ(vktAudioSetInt(0, 400), 0);
  EXPECT_EQ(vktAudioGetInt(0), 256);
  EXPECT_EQ(vktAudioResume(), 1);
  EXPECT_NE(ErrorText().find("Attempt to resume while no audio is playing."), std::string::npos);
}

TEST(MediaVolume, AttenuationInHundredthsOfADecibel) {
  const std::pair<s32, s32> cases[] = {{256, 0}, {128, -1249}, {64, -2498}, {1, -9994}, {0, -10000}};
  for (auto [volume, expected] : cases) EXPECT_EQ(vktMediaVolumeToAttenuation(volume), expected) << volume;
}

TEST(AudioTypeDetection, FirstBytesAsATable) {
  struct Case {
    std::string head;
    s32 type;
  } cases[] = {
      {"ID3", 2}, {"\xFF\xFB", 2}, {"\xFF\xF3", 2}, {std::string("RIFF\0\0\0\0WAVEfmt ", 16), 6}, {"MThd", 1},
      {std::string("RIFF\0\0\0\0QLCMfmt ", 16), 5}, {"#!AMR\n", 8}, {"MMMD", 7}, {"\xFF\xF1\x50", 3},
      {"ADIF", 3}, {"nothing", 0},
  };
  for (const Case& c : cases) {
    std::string bytes = c.head;
    bytes.resize(32, '\x01');
    EXPECT_EQ(AudioTypeDetect(reinterpret_cast<const u8*>(bytes.data()), 32), c.type) << c.head;
    EXPECT_EQ(AudioTypeDetect(reinterpret_cast<const u8*>(bytes.data()), 31), 0);
  }
}

// Mutated MP3 and WAV data through the decoder and through the play path:
// whatever the bytes, nothing crashes and every call returns. A fixed count of
// mutations from a fixed seed, so every build and every load runs the same
// cases (the thread checker's slowdown only makes it take longer).
TEST_F(AudioTest, FuzzedDataNeverCrashesTheProbeOrThePlay) {
  Start();
  const std::vector<uint8_t> seeds[] = {MakeMp3(kRate, 200), MakeWav(22050, 200)};
  std::mt19937 random(20261214);
  std::vector<int16_t> frames(4096 * 2);
  constexpr int kRuns = 120;
  int opened = 0, played = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<uint8_t> data = seeds[run % 2];
    int flips = 1 + static_cast<int>(random() % 64);
    for (int i = 0; i < flips; ++i) data[random() % data.size()] = static_cast<uint8_t>(random());
    if (random() % 4 == 0) data.resize(random() % data.size() + 1);
    if (vkt::platform::MediaSource* s = vkt::platform::MediaOpenMemory(data.data(), data.size(), kRate, 2)) {
      ++opened;
      vkt::platform::MediaDurationMs(s);
      for (int i = 0; i < 64 && vkt::platform::MediaRead(s, frames.data(), 4096) > 0; ++i) {
      }
      vkt::platform::MediaSeekMs(s, 50);
      vkt::platform::MediaRead(s, frames.data(), 4096);
      vkt::platform::MediaClose(s);
    }
    if (data.size() >= 32) {
      ++played;
      vktAudioPlayFromBuffer(data.data(), static_cast<s32>(data.size()), 1);
      vktAudioStop();
    }
  }
  // Most damage leaves a stream the decoder still opens: the decoding paths ran.
  EXPECT_GT(opened, kRuns / 2) << "played " << played;
  EXPECT_GT(played, kRuns / 2) << "opened " << opened;
}

}  // namespace

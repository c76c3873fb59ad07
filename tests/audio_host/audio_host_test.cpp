// Music through the real host: the probe module plays an MP3 three times and
// counts the audio callbacks that reach it from the message thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_media_writers.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

TEST(AudioHost, Mp3PlayedThreeTimesRaisesTheCallbackThreeTimes) {
  TempFolder data{"audio-host-data"};
  TempFolder work{"audio-host-work"};
  fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::path module = kBin / "host_probe.q86";
  if (!fs::exists(module)) module = fs::path(VKT_BINARY_DIR) / "testmodules" / "host_probe.q86";
  fs::copy_file(module, data.path / "hello.q86");
  std::vector<uint8_t> mp3 = MakeMp3(44100, 300);
  ASSERT_FALSE(mp3.empty());
  fs::create_directories(data.path / "audio" / "music");
  std::ofstream(data.path / "audio" / "music" / "t.mp3", std::ios::binary)
      .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  data.Write("app.kcf", "[probe]\naction = audio\n");
  fs::path out = work.path / "played.raw";
  ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out.string()}, 60);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(ReadWholeFile(work.path / "audio.txt"), "register=0\nplay=0\ncallbacks=3\nstatus=0\n") << r.err;
}

}  // namespace

namespace {

bool KernelHasPlaybackDevice() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/dev/snd", ignored)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

// Servers, containers and CI have no sound card and no sound server: the host
// says once that its output is silent, and the audio libraries keep quiet.
TEST(AudioHost, WithoutADeviceTheOutputIsSilentAndNothingElseIsSaid) {
  TempFolder data{"audio-quiet-data"};
  TempFolder work{"audio-quiet-work"};
  fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::path module = kBin / "host_probe.q86";
  if (!fs::exists(module)) module = fs::path(VKT_BINARY_DIR) / "testmodules" / "host_probe.q86";
  fs::copy_file(module, data.path / "hello.q86");
  data.Write("app.kcf", "[probe]\naction = result\n");
  data.Write("vkt.kcf", "[vkt]\nDebugLogFile = \"" + (work.path / "debug.log").string() + "\"\n");
  const std::string silent = "the sound output is silent";

  // No driver named, and no sound server to be reached.
  ProgramResult quiet = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                   {"SDL_AUDIODRIVER", "PULSE_SERVER=unix:" + (work.path / "no-server").string(),
                                    "PIPEWIRE_REMOTE=" + (work.path / "no-server").string()},
                                   60);
  ASSERT_FALSE(quiet.timedOut);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  for (const char* noise : {"ALSA", "alsa", "jack", "JACK", "Cannot connect", "pulse", "sndio"})
    EXPECT_EQ(quiet.err.find(noise), std::string::npos) << noise << " in:\n" << quiet.err;
  std::string log = ReadWholeFile(work.path / "debug.log");
  if (KernelHasPlaybackDevice()) {
    EXPECT_EQ(log.find(silent), std::string::npos) << "a sound card is there and must be used";
  } else {
    EXPECT_NE(log.find(silent), std::string::npos) << log;
    EXPECT_EQ(log.find(silent), log.rfind(silent)) << "said once: " << log;
  }

  // A named driver is still used as given: the disk driver writes the stream.
  fs::remove(work.path / "debug.log");
  fs::path out = work.path / "played.raw";
  ProgramResult disk = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                  {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out.string()}, 60);
  ASSERT_FALSE(disk.timedOut);
  EXPECT_EQ(ReadWholeFile(work.path / "debug.log").find(silent), std::string::npos);
  EXPECT_TRUE(fs::exists(out)) << disk.err;
}

}  // namespace

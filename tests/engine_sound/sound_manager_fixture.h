// The engine sound manager on the real runtime mixer: an in-process host with
// the sound module writing its output through SDL's disk driver, the engine
// sound library started, and helpers to load WAV files and read the output.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/kv_sound_manager.h"
#include "engine/sound/kv_sound_wav.h"
#include "sound_fixture.h"
#include "sound_host.h"

struct SoundManagerTest : EngineSoundTest {
  // 300 ms queued ahead of the disk device: a loaded machine must not let it
  // run dry in the middle of a sound.
  static constexpr int kFillAheadFrames = 13230;
  std::string outFile;
  CKvResHandlerWAV handler;

  virtual int FadeMs() { return 0; }
  std::string Config() override {
    return "[vkt]\nSoundFillAhead = " + std::to_string(kFillAheadFrames) +
           "\nSoundFadingDuration = " + std::to_string(FadeMs()) + "\n[SOUND]\nMaxChannels = 8\n";
  }
  void SetUp() override {
    EngineSoundTest::SetUp();
    if (HasFatalFailure()) return;
    outFile = enginehost::RamFolder() + "/played.raw";
    std::string why;
    ASSERT_TRUE(soundhost::Start(outFile, &why)) << why;
    KvSoundInit();
    ASSERT_NE(Manager(), nullptr);
  }
  void TearDown() override {
    KvSoundTerminate();
    soundhost::Stop();
    EngineSoundTest::TearDown();
  }

  static CKvSoundManager* Manager() { return KvSoundManagerGet(); }
  CKvSoundData* Load(const std::string& name, const std::string& bytes) {
    return static_cast<CKvSoundData*>(handler.Build(RomSfx(name, bytes).c_str()));
  }
  static void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Updates once a frame until no instance is left; false after the limit.
  static bool UpdateUntilIdle(int limitMs = 5000) {
    for (int waited = 0; waited < limitMs; waited += 5) {
      Manager()->Update();
      if (Manager()->ActiveCount() == 0) return true;
      SleepMs(5);
    }
    return false;
  }
  // Lets the device play out what was queued and 200 ms more, ends the
  // library and the sound module, and gives the first channel from the first
  // sound on.
  std::vector<s16> Played() {
    soundhost::WaitWritten(outFile, kFillAheadFrames + 8820);
    KvSoundTerminate();
    soundhost::Stop();
    return soundhost::PlayedFirstChannel(outFile);
  }
};

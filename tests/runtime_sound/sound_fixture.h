// The sound module brought up over SDL's disk audio driver, which writes what
// the device plays into a file (and reads what it records from another), so
// tests compare the stream sample by sample.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"
#include "vkt/vkt_api.h"

namespace fs = std::filesystem;

inline std::vector<s16> ReadSamples(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<s16> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

inline void WriteSamples(const fs::path& path, const std::vector<s16>& samples) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// A 1 kHz sine at 44100 Hz; 4410 samples hold exactly 100 periods, so the
// block loops onto itself without a step.
inline std::vector<s16> Sine1k(size_t count, double amplitude = 10000.0) {
  std::vector<s16> s(count);
  for (size_t j = 0; j < count; ++j)
    s[j] = static_cast<s16>(std::lround(amplitude * std::sin(2.0 * M_PI * (static_cast<double>(j) + 0.5) / 44.1)));
  return s;
}

// What the channel callbacks saw; they run on the fill thread.
struct CallbackLog {
  std::atomic<int> ends{0}, stops{0};
  std::atomic<int> lastPlaysLeft{999};
  std::atomic<int> endResult{0};
};

inline s32 LogEnd(void* system, void* user) {
  auto* log = static_cast<CallbackLog*>(user);
  log->lastPlaysLeft = static_cast<vktSoundEndOfSampleEvent*>(system)->playsLeft;
  log->ends++;
  return log->endResult;
}
inline s32 LogStop(void*, void* user) {
  static_cast<CallbackLog*>(user)->stops++;
  return 0;
}

constexpr int kTestFillAhead = 13230;

// The samples without their exact zeros. When the fill thread is not
// scheduled for longer than the device's queue lasts (a loaded machine), the
// device plays silence in between; a test whose sound never passes through
// zero reads the mix without those gaps.
inline std::vector<s16> WithoutSilence(std::vector<s16> samples) {
  std::erase(samples, s16{0});
  return samples;
}

struct SoundTest : ::testing::Test {
  fs::path dir;
  fs::path outFile, inFile;
  bool up = false;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vkt-sound-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    outFile = dir / "out.raw";
    inFile = dir / "in.raw";
    ThreadRecordCreate();
    ErrorDepthRaise();
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
  }

  // driver: an SDL audio driver name ("disk"), or one that does not exist for "no device".
  void Start(const char* driver = "disk", const std::string& kcf = "") {
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILEIN", inFile.c_str(), 1);
    // 300 ms queued ahead of the device: a test machine under load must not
    // let the disk device run dry in the middle of a sample.
    std::string text = "[vkt]\nSoundFillAhead = " + std::to_string(kTestFillAhead) + "\n" + kcf;
    ASSERT_EQ(ConfigParseText(text.data(), text.size()), 0);
    SubsystemMarkOn(SUBSYS_SOUND);
    ASSERT_EQ(vktSoundInit(), 0);
    up = true;
  }

  void Stop() {
    if (up) vktSoundTerminate();
    up = false;
    SubsystemMarkOff(SUBSYS_SOUND);
  }

  void TearDown() override {
    Stop();
    ::unsetenv("VKT_AUDIO_NULL_WAV");
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    ThreadRecordRelease();
    fs::remove_all(dir);
  }

  static bool WaitFor(const std::function<bool()>& done, int limitMs = 5000) {
    for (int waited = 0; waited < limitMs; waited += 5) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  static bool WaitIdle(s32 channel) {
    return WaitFor([&] { return vktSoundChannelGetInt(channel, 4) == 0; });
  }

  // The mixer clears a channel's busy bit before it calls the stop callback
  // (a listener told of the stop must find the channel free), so an idle
  // channel's stop may still be on its way: wait for it, then check that it
  // came once.
  static ::testing::AssertionResult WaitStopped(const CallbackLog& log) {
    if (!WaitFor([&] { return log.stops.load() != 0; })) return ::testing::AssertionFailure() << "no stop callback";
    if (log.stops != 1) return ::testing::AssertionFailure() << log.stops.load() << " stop callbacks";
    return ::testing::AssertionSuccess();
  }

  // Lets the device play out what was queued, closes it, and returns the left
  // and right channels of everything it played from the first sound on. The
  // device writes in real time, and later than that on a loaded machine: it
  // is closed once it has written what was queued ahead and 200 ms more.
  void Played(std::vector<s16>* left, std::vector<s16>* right) {
    const auto written = [&] {
      std::error_code error;
      const uintmax_t size = fs::file_size(outFile, error);
      return error ? uintmax_t{0} : size;
    };
    const uintmax_t enough = written() + uintmax_t{kTestFillAhead + 8820} * 4;
    WaitFor([&] { return written() >= enough; }, 30000);
    Stop();
    std::vector<s16> all = ReadSamples(outFile);
    size_t first = 0;
    while (first + 1 < all.size() && all[first] == 0 && all[first + 1] == 0) first += 2;
    left->clear();
    right->clear();
    for (size_t i = first; i + 1 < all.size(); i += 2) {
      left->push_back(all[i]);
      right->push_back(all[i + 1]);
    }
  }
};

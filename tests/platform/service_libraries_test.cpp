// The libraries of services that most runs never use (the FFmpeg decoders,
// libcrypto, libv4l2) are not loaded with the program: each comes when its
// service first needs it, and the decoders can be readied in the background.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto.h"
#include "platform/media.h"

namespace {

bool Mapped(const std::string& fragment) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(ServiceLibraries, LoadWhenTheirServiceFirstNeedsThem) {
  EXPECT_FALSE(Mapped("/libavcodec.so"));
  EXPECT_FALSE(Mapped("/libavformat.so"));
  EXPECT_FALSE(Mapped("/libcrypto.so"));
  EXPECT_FALSE(Mapped("/libv4l2.so"));

  uint8_t bytes[16] = {};
  EXPECT_TRUE(vkt::platform::CryptoRandomBytes(bytes, sizeof bytes));
  EXPECT_TRUE(Mapped("/libcrypto.so"));
  EXPECT_FALSE(Mapped("/libavcodec.so"));

  // The decoders load in the background; a source opened meanwhile waits for them.
  vkt::platform::MediaPreload();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!Mapped("/libavformat.so") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Mapped("/libavformat.so"));
  const char junk[64] = "neither a container nor a stream";
  EXPECT_EQ(vkt::platform::MediaOpenMemory(junk, sizeof junk, 44100, 2), nullptr);
  EXPECT_TRUE(Mapped("/libavcodec.so"));
  EXPECT_TRUE(Mapped("/libswresample.so"));
  EXPECT_FALSE(Mapped("/libv4l2.so"));
}

// A mono 16-bit WAV file of a 440 Hz tone.
std::vector<uint8_t> Wav(int rate, int frames) {
  std::vector<uint8_t> file(44 + static_cast<size_t>(frames) * 2);
  auto put32 = [&file](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  auto put16 = [&file](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
  std::memcpy(&file[0], "RIFF", 4);
  put32(4, static_cast<uint32_t>(file.size() - 8));
  std::memcpy(&file[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate * 2));
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&file[36], "data", 4);
  put32(40, static_cast<uint32_t>(frames * 2));
  for (int i = 0; i < frames; ++i)
    put16(44 + static_cast<size_t>(i) * 2,
          static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate))));
  return file;
}

// A source opened while the background load is under way waits for it and
// decodes what a source opened later would.
TEST(ServiceLibraries, ASourceOpenedWhileTheDecodersLoadDecodes) {
  const std::vector<uint8_t> wav = Wav(22050, 22050 / 4);
  vkt::platform::MediaPreload();
  vkt::platform::MediaSource* source = vkt::platform::MediaOpenMemory(wav.data(), wav.size(), 22050, 1);
  ASSERT_NE(source, nullptr);
  EXPECT_NEAR(vkt::platform::MediaDurationMs(source), 250, 2);
  std::vector<int16_t> frames(22050);
  int total = 0;
  for (int n; (n = vkt::platform::MediaRead(source, frames.data() + total, 1024)) > 0;) total += n;
  EXPECT_EQ(total, 22050 / 4);
  int peak = 0;
  for (int i = 0; i < total; ++i) peak = std::max(peak, std::abs(static_cast<int>(frames[static_cast<size_t>(i)])));
  EXPECT_NEAR(peak, 8000, 16);
  vkt::platform::MediaClose(source);
}

// The process may end at any point of the background load (an application
// that quits during its start): it ends as asked, without the loading thread
// touching what the ending process has destroyed.
TEST(ServiceLibrariesDeathTest, TheProcessEndsCleanlyWhileTheDecodersLoad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int ms : {0, 2, 10, 40}) {
    EXPECT_EXIT(
        {
          vkt::platform::MediaPreload();
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          std::exit(0);
        },
        testing::ExitedWithCode(0), "")
        << "ending " << ms << " ms into the load";
  }
}

}  // namespace

// The libraries of services that most runs never use (the FFmpeg decoders,
// libcrypto, libv4l2) are not loaded with the program: each comes when its
// service first needs it, and the decoders can be readied in the background.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace

// Recording from SDL's disk capture driver, which reads the samples a test
// wrote into a file: block sizes, volume, the extension's state errors, and
// stopping while (or from) the capture thread's callback.
#include <mutex>

#include "sound_fixture.h"

namespace {

u32 RecordHash() {
  u32 h = 5381;
  for (const char* p = "vktSoundRecord"; *p; ++p) h = h * 33 + static_cast<u32>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  return h;
}

// The extension registry hands out the error slot of an extension; the test stands in for it.
ErrorSlot g_recordSlot;
ErrorSlot* RecordSlot(u32 hash) { return hash == RecordHash() ? &g_recordSlot : nullptr; }

struct RecordEvent {
  s16* samples;
  s32 count;
  s32 reserved;
};

struct Capture {
  std::mutex lock;
  std::vector<std::vector<s16>> blocks;
  std::atomic<int> count{0};
  std::atomic<int> stopResult{-1};
  bool stopFromCallback = false;
  int holdMs = 0;
  std::vector<s16> expectedFirst;
  std::atomic<bool> heldBlockIntact{true};
};

s32 OnRecord(void* system, void* user) {
  auto* event = static_cast<RecordEvent*>(system);
  auto* capture = static_cast<Capture*>(user);
  std::vector<s16> block(event->samples, event->samples + event->count);
  if (capture->holdMs && capture->count == 0) {
    // The application is slow with the first block while the stop comes and goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(capture->holdMs));
    for (s32 i = 0; i < event->count; ++i)
      if (event->samples[i] != capture->expectedFirst[i]) capture->heldBlockIntact = false;
  }
  {
    std::lock_guard<std::mutex> hold(capture->lock);
    capture->blocks.push_back(std::move(block));
  }
  if (capture->stopFromCallback && capture->count == 0) capture->stopResult = vktSoundRecordStop();
  capture->count++;
  return 0;
}

struct RecordTest : SoundTest {
  std::vector<s16> input;
  void SetUp() override {
    SoundTest::SetUp();
    g_recordSlot = ErrorSlot{};
    ErrorInstallExtSlotFinder(&RecordSlot);
    input.resize(20000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<s16>(static_cast<s32>((i * 37) % 40001) - 20000);
    WriteSamples(inFile, input);
    Start();
    ASSERT_EQ(SoundRecordInit(), 0);
  }
  void TearDown() override {
    SoundRecordTerminate();
    ErrorInstallExtSlotFinder(nullptr);
    SoundTest::TearDown();
  }
  // Records until `blocks` blocks came, then stops.
  std::vector<std::vector<s16>> Record(Capture* capture, int blocks) {
    EXPECT_EQ(vktSoundRecordStart(&OnRecord, capture), 0);
    EXPECT_TRUE(WaitFor([&] { return capture->count >= blocks; }));
    vktSoundRecordStop();
    std::lock_guard<std::mutex> hold(capture->lock);
    return capture->blocks;
  }
};

TEST_F(RecordTest, UnityVolumeHandsOverAlternatingBlocksUnchanged) {
  EXPECT_EQ(vktSoundRecordGetInt(1), 256);
  EXPECT_EQ(vktSoundRecordGetInt(3), 44100);
  Capture capture;
  auto blocks = Record(&capture, 5);
  ASSERT_GE(blocks.size(), 5u);
  size_t at = 0;
  for (size_t b = 0; b < 5; ++b) {
    ASSERT_EQ(blocks[b].size(), b % 2 ? 640u : 512u) << b;
    for (s16 v : blocks[b]) ASSERT_EQ(v, input[at++]) << at;
  }
}

TEST_F(RecordTest, VolumeScalesAndSaturates) {
  struct Case {
    s32 volume;
    std::vector<size_t> sizes;  // the seam holds each block's last sample back for the next
  };
  for (const Case& c : {Case{128, {511, 640, 512, 640}}, Case{512, {511, 640, 512, 640}}}) {
    SCOPED_TRACE(c.volume);
    ASSERT_EQ(vktSoundRecordSetInt(1, c.volume), 0);
    WriteSamples(inFile, input);
    Capture capture;
    auto blocks = Record(&capture, 4);
    ASSERT_GE(blocks.size(), 4u);
    size_t at = 0;
    for (size_t b = 0; b < 4; ++b) {
      ASSERT_EQ(blocks[b].size(), c.sizes[b]) << b;
      for (s16 v : blocks[b]) {
        s32 want = std::clamp((input[at++] * c.volume) >> 8, -32768, 32767);
        ASSERT_EQ(v, want) << at;
      }
    }
  }
}

TEST_F(RecordTest, StateAndParameterErrors) {
  Capture capture;
  EXPECT_EQ(vktSoundRecordStop(), 1);
  EXPECT_EQ(vktSoundRecordGetError(), 14);
  EXPECT_EQ(vktSoundRecordStart(nullptr, nullptr), 1);
  EXPECT_EQ(vktSoundRecordGetError(), 1);
  EXPECT_EQ(vktSoundRecordGetInt(5), -1);
  EXPECT_EQ(vktSoundRecordGetError(), 1);
  EXPECT_EQ(vktSoundRecordSetInt(0, 1), 1);
  EXPECT_EQ(vktSoundRecordGetError(), 1);
  ASSERT_EQ(vktSoundRecordSetInt(2, 5), 0);
  EXPECT_EQ(vktSoundRecordGetInt(2), 1);
  ASSERT_EQ(vktSoundRecordStart(&OnRecord, &capture), 0);
  EXPECT_EQ(vktSoundRecordStart(&OnRecord, &capture), 1);  // the first goes on
  EXPECT_EQ(vktSoundRecordGetError(), 14);
  EXPECT_EQ(vktSoundRecordSetInt(1, 100), 1);
  EXPECT_EQ(vktSoundRecordGetError(), 14);
  EXPECT_EQ(vktSoundRecordGetInt(0), 1);
  EXPECT_TRUE(WaitFor([&] { return capture.count >= 2; }));
  EXPECT_EQ(vktSoundRecordStop(), 0);
  EXPECT_EQ(vktSoundRecordGetInt(0), 0);
}

TEST_F(RecordTest, StopFromTheRecordCallbackEndsWithoutWaitingForItself) {
  Capture capture;
  capture.stopFromCallback = true;
  ASSERT_EQ(vktSoundRecordStart(&OnRecord, &capture), 0);
  ASSERT_TRUE(WaitFor([&] { return capture.count >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(capture.stopResult, 0);
  EXPECT_EQ(capture.count, 1);  // nothing after the stop
  EXPECT_EQ(vktSoundRecordGetInt(0), 0);
  // A new recording starts cleanly after it.
  Capture again;
  ASSERT_EQ(vktSoundRecordStart(&OnRecord, &again), 0);
  EXPECT_TRUE(WaitFor([&] { return again.count >= 1; }));
  EXPECT_EQ(vktSoundRecordStop(), 0);
}

// The stop gives up waiting after half a second; the block the callback still
// reads must stay alive (ASan sees a use after free otherwise).
TEST_F(RecordTest, StopWhileTheCallbackStillReadsKeepsItsBlock) {
  Capture capture;
  capture.holdMs = 800;
  capture.expectedFirst.assign(input.begin(), input.begin() + 512);
  ASSERT_EQ(vktSoundRecordStart(&OnRecord, &capture), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(vktSoundRecordStop(), 0);
  ASSERT_TRUE(WaitFor([&] { return capture.count >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(capture.heldBlockIntact);
  EXPECT_EQ(capture.count, 1);
}

}  // namespace

// The sound output: one device stream and the fill thread that wakes every
// 10 ms and asks the mixer for just enough frames to stay the fill-ahead in
// front of what the device has played. The thread exists only while the
// output runs, so it never mixes while the elapsed-time advance does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/config/config.h"
#include "display/sound/sound_internal.h"
#include "platform/audio.h"

namespace plat = vkt::platform;

namespace {

constexpr s32 kDeviceRate = 44100;
constexpr s32 kBeatMs = 10;
constexpr s32 kRingFrames = 65536;
// The device cannot hold more than its ring ahead of the cursor.
constexpr s32 kFillAheadMax = kRingFrames / 2;

struct SoundOutput {
  vktSoundFillRecord fill{};
  std::atomic<bool> open{false};
  plat::AudioOutput* device = nullptr;
  std::thread thread;
  std::thread::id threadId;
  std::mutex beatLock;  // held by the fill thread for a beat; the device is closed only outside one
  std::atomic<u32> generation{0};  // a fill thread runs while it matches its own
  bool threadStopped = true;
  s32 rate = 22050;
  s32 channels = 1;
  s32 fillAhead = 1500;
};

SoundOutput g_output;

// Each thread runs until the generation moves on, so a thread that was told
// to stop from its own callback (and so could not be waited for) never runs
// on beside its successor.
void FillThread(u32 generation) {
  SoundOutput& out = g_output;
  std::vector<s16> block;
  for (;;) {
    std::unique_lock<std::mutex> beat(out.beatLock);
    if (out.generation.load(std::memory_order_acquire) != generation) break;
    if (out.open.load(std::memory_order_acquire) && out.fill.function && out.device) {
      s32 queued = plat::AudioOutputQueuedFrames(out.device);
      s32 n = out.fillAhead - queued;
      if (n > 0) {
        block.resize(static_cast<size_t>(n) * out.channels);
        out.fill.function(out.fill.context, block.data(), n);
        plat::AudioOutputQueue(out.device, block.data(), n);
      }
    }
    beat.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(kBeatMs));
  }
}

void FillThreadStop();

// A process that ends while the output runs (an error that ends an unattended
// run, a return from main past the runtime's end) stops the thread first: a
// joinable std::thread at exit would abort the process, and a thread left
// running would mix into what the exit is taking down.
void FillThreadStopAtExit() {
  if (g_output.thread.joinable()) FillThreadStop();
}

void FillThreadStart() {
  static const bool stopAtExit = std::atexit(FillThreadStopAtExit) == 0;
  (void)stopAtExit;
  u32 generation = g_output.generation.load(std::memory_order_acquire);
  g_output.thread = std::thread(FillThread, generation);
  g_output.threadId = g_output.thread.get_id();
  g_output.threadStopped = false;
}

void FillThreadStop() {
  SoundOutput& out = g_output;
  out.generation.fetch_add(1, std::memory_order_acq_rel);
  if (out.thread.joinable()) {
    // A callback on the fill thread may stop the output; it cannot wait for itself.
    if (std::this_thread::get_id() == out.threadId)
      out.thread.detach();
    else
      out.thread.join();
  }
  out.threadStopped = true;
}

bool Create(bool stereo) {
  SoundOutput& out = g_output;
  s32 channels = stereo ? 2 : 1;
  out.device = plat::AudioOutputOpen(kDeviceRate, channels);
  if (!out.device) return false;
  out.channels = channels;
  out.rate = kDeviceRate;
  s32 fillAhead = out.fillAhead;
  ConfigGetRuntimeInt("SoundFillAhead", &fillAhead);
  u32 minimum = static_cast<u32>(out.rate * 120 / 1000);
  if (static_cast<u32>(fillAhead) < minimum) fillAhead = static_cast<s32>(minimum);
  out.fillAhead = std::min(fillAhead, kFillAheadMax);
  out.open.store(true, std::memory_order_release);
  return true;
}

}  // namespace

bool vktSoundOutputOpen(const vktSoundFillRecord* record, bool stereo) {
  SoundOutput& out = g_output;
  if (out.open.load(std::memory_order_acquire)) return false;
  out.fill = record ? *record : vktSoundFillRecord{};
  out.fillAhead = 1500;
  out.rate = 22050;
  out.channels = 1;
  return Create(stereo);
}

void vktSoundOutputClose() {
  SoundOutput& out = g_output;
  if (!out.open.load(std::memory_order_acquire)) return;
  FillThreadStop();
  std::lock_guard<std::mutex> noBeat(out.beatLock);
  out.open.store(false, std::memory_order_release);
  plat::AudioOutputClose(out.device);
  out.device = nullptr;
  out.fill = vktSoundFillRecord{};
}

void vktSoundOutputPause() {
  SoundOutput& out = g_output;
  if (!out.threadStopped) FillThreadStop();
  if (out.open.load(std::memory_order_acquire)) plat::AudioOutputClear(out.device);
  out.threadStopped = true;
}

void vktSoundOutputResume() {
  SoundOutput& out = g_output;
  if (!out.open.load(std::memory_order_acquire)) return;
  if (out.threadStopped) {
    plat::AudioOutputClear(out.device);
    FillThreadStart();
  }
}

bool vktSoundOutputIsOpen() { return g_output.open.load(std::memory_order_acquire); }
bool vktSoundOutputIsStereo() { return g_output.channels == 2; }
s32 vktSoundOutputRateGet() { return g_output.rate; }

// The frames a host has presented, read from the trace it appends to when
// VKT_TRACE_FILE names a file ("frame <n> <ns>" a frame, "open <ns> <path>"
// a file opened). A test that drives a real window from outside paces itself
// by the game's time with it: the game steps by the time between its frames,
// but counts a step longer than 200 ms as 16 ms (a stall is not replayed),
// so on a busy machine the game's time falls behind the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace vkt_test {

class FrameTrace {
 public:
  explicit FrameTrace(std::filesystem::path file) : file_(std::move(file)) {}

  // The environment entry that makes a host write this trace.
  std::string Environment() const { return "VKT_TRACE_FILE=" + file_.string(); }

  // The count of frames presented so far.
  uint64_t Presented() {
    Read();
    return frames_;
  }
  // The game's time so far in milliseconds, by the frames presented.
  uint64_t GameMs() {
    Read();
    return gameNs_ / 1000000;
  }

  // Waits until the game's time has moved `ms` on; false when no frame came
  // for `quiet` (a game that stopped drawing) or once `running` says the
  // program has ended.
  bool WaitGameMs(uint64_t ms, std::chrono::milliseconds quiet,
                  const std::function<bool()>& running = [] { return true; }) {
    const uint64_t until = GameMs() + ms;
    uint64_t frames = frames_;
    auto drawn = std::chrono::steady_clock::now();
    while (GameMs() < until) {
      if (!running()) return false;
      if (frames_ != frames) {
        frames = frames_;
        drawn = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - drawn > quiet) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  // The game's own rule for a long step.
  static constexpr uint64_t kLongStepMs = 200, kLongStepReplacementMs = 16;

  void Read() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    in.seekg(std::streamoff(read_));
    std::string line;
    // Whole lines only: the last may still be being written.
    while (std::getline(in, line) && !in.eof()) {
      read_ += line.size() + 1;
      if (line.rfind("frame ", 0) != 0) continue;
      char* end = nullptr;
      frames_ = std::strtoull(line.c_str() + 6, &end, 10);
      const uint64_t ns = std::strtoull(end, nullptr, 10);
      if (lastNs_ != 0 && ns > lastNs_) {
        const uint64_t step = ns - lastNs_;
        gameNs_ += step > kLongStepMs * 1000000 ? kLongStepReplacementMs * 1000000 : step;
      }
      lastNs_ = ns;
    }
  }

  std::filesystem::path file_;
  uint64_t read_ = 0;
  uint64_t frames_ = 0;
  uint64_t lastNs_ = 0;
  uint64_t gameNs_ = 0;
};

}  // namespace vkt_test

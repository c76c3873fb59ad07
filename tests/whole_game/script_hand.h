// The headless game as a person plays it: the launcher on a copy of the game
// folder, on a thread of its own, following the host's input script as the
// test appends to it (InputScriptFollow), and the hand that appends a few
// events and a snapshot at a time and looks at the snapshot before deciding
// what to press next.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "players_path.h"
#include "tests/support/input_gestures.h"
#include "tests/support/run_program.h"

namespace whole_game {

// The launcher of the game folder `data`, run from the working folder
// `work`, headless, playing data/input.txt as it grows.
class HeadlessGame {
 public:
  HeadlessGame(std::filesystem::path data, std::filesystem::path work)
      : data_(std::move(data)), work_(std::move(work)) {
    std::ofstream(data_ / "vkt.kcf", std::ios::app)
        << "\n[vkt]\nWinHeadless = 1\nInputScript = \"rom://input.txt\"\nInputScriptFollow = 1\n";
  }
  ~HeadlessGame() { End(); }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  // Starts the launcher (or another program of the game folder, such as
  // the host itself) with an empty script, given `limitSeconds`.
  void Start(int limitSeconds, const std::string& program = "yulmarraGlenmorrow5Launcher") {
    End();
    std::ofstream(data_ / "input.txt", std::ios::trunc);
    ended_ = false;
    pid_ = 0;
    thread_ = std::thread([this, limitSeconds, program] {
      result_ = vkt_test::RunProgram({(data_ / program).string()}, work_,
                                     {"DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                      "EGL_PLATFORM=surfaceless"},
                                     limitSeconds, "", [this](pid_t pid) { pid_ = pid; });
      ended_ = true;
    });
  }
  // Ends the program outright, as a crash or a power cut ends it (SIGKILL:
  // nothing of it runs after), and waits for its end.
  const vkt_test::ProgramResult& Kill() {
    if (Running() && pid_ > 0) kill(pid_, SIGKILL);
    return Join();
  }
  bool Running() const { return thread_.joinable() && !ended_; }
  // True once the run has ended by itself, waiting at most `limit`.
  bool EndsWithin(std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !Running();
  }
  // Waits for the run's end.
  const vkt_test::ProgramResult& Join() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }
  // The window closed if the run goes on (a test that stopped half-way),
  // and its end waited for.
  const vkt_test::ProgramResult& End() {
    if (Running()) std::ofstream(script_, std::ios::app) << "1 close\n";
    return Join();
  }
  const std::filesystem::path& Script() const { return script_; }
  const std::filesystem::path& Work() const { return work_; }

 private:
  std::filesystem::path data_, work_, script_ = data_ / "input.txt";
  std::thread thread_;
  std::atomic<bool> ended_{true};
  std::atomic<pid_t> pid_{0};
  vkt_test::ProgramResult result_;
};

// The input script, appended event by event, with the gestures of
// tests/support/input_gestures.h. All events stand at frame 1 (due at once);
// clock waits followed by frame waits pace them, so a scene still loading
// (which presents no frames) holds what comes next.
class ScriptHand : public Hand, public vkt_test::InputGestures<ScriptHand> {
  using Gestures = vkt_test::InputGestures<ScriptHand>;

 public:
  explicit ScriptHand(const HeadlessGame& game) : game_(game) {
    // Looks of an earlier run in the same working folder are not this one's.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(game_.Work(), ignored))
      if (entry.path().filename().string().rfind("look", 0) == 0) std::filesystem::remove(entry.path(), ignored);
  }

  void Tap(At at) override { Gestures::Tap(at); }
  void Drag(At from, At to) override { Gestures::Drag(from, to); }
  void Type(const std::string& text) override { Gestures::Type(text); }
  void Pause(int ms) override { Settle(ms); }
  // The next frame presented after everything before; false when none came
  // (the run ended, or nothing was presented for three minutes).
  bool Look(Picture* screen) override {
    const std::string name = "look" + std::to_string(++looks_) + ".png";
    const std::filesystem::path file = game_.Work() / name;
    Line("snapshot ram://" + name);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (bool running = true; std::chrono::steady_clock::now() < deadline;) {
      if (std::filesystem::exists(file) && vkt::test::PngReadFile(file.string(), screen).empty()) {
        // Looks are kept for a failure's report, the last few only.
        if (looks_ > 8) std::filesystem::remove(game_.Work() / ("look" + std::to_string(looks_ - 8) + ".png"));
        return true;
      }
      // One more try after the end: the file may have been finished just then.
      if (!running) return false;
      running = game_.Running();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The window's close button.
  void Close() { Line("close"); }

 private:
  friend Gestures;
  ScriptHand& Line(const std::string& event) {
    std::ofstream(game_.Script(), std::ios::app) << "1 " << event << "\n";
    return *this;
  }

  const HeadlessGame& game_;
  int looks_ = 0;
};

// The last looks of a run that failed, and its log, kept in `output` for a
// person to see.
inline void KeepLooks(const std::filesystem::path& work, const std::filesystem::path& output) {
  std::error_code ignored;
  std::filesystem::remove_all(output, ignored);
  std::filesystem::create_directories(output, ignored);
  for (const auto& entry : std::filesystem::directory_iterator(work, ignored))
    if (entry.path().extension() == ".png" || entry.path().filename() == "log.txt")
      std::filesystem::copy_file(entry.path(), output / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace whole_game

// startbench [--runs N] [--splash-ms MS] [--game FOLDER]: how long the
// assembled game takes to start, headless.
//
// The game folder (build/yulmarra by default) is copied once; in the copy the
// splash screen's durations are set to MS (default 0: every picture gives way
// at its first frame). Each run starts the copy's host from a fresh working
// folder with VKT_TRACE_FILE set, so the host writes the time of every frame it
// presents and of every file it opens; the run is cut off once the main menu
// has shown. From the trace: the host's first presented frame, the splash
// screen's first frame (the first frame after its layout file was opened) and
// the main menu's first frame (the first after the main menu's layout file was
// opened), each counted from just before the host was started.
//
// Beside it, taking turns with the host, runs startbench_bare: a program that
// opens the same EGL surface on the system libraries and presents one frame.
// Prints the median and best of each and the ratios against the goals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kSplashLayout = "gui/splashscreen/splashscreen.txt";
constexpr const char* kMenuLayout = "gui/mainmenu/mainmenu.txt";
constexpr int kRunSeconds = 60;

uint64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What a trace says, as times in ns on the monotonic clock.
struct Trace {
  std::vector<uint64_t> frames;
  std::optional<uint64_t> splashOpened, menuOpened;

  static Trace Read(const fs::path& path) {
    Trace trace;
    std::istringstream lines(ReadAll(path));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      if (kind == "frame") {
        unsigned long long count = 0, ns = 0;
        if (words >> count >> ns) trace.frames.push_back(ns);
      } else if (kind == "open") {
        unsigned long long ns = 0;
        std::string file;
        if (!(words >> ns)) continue;
        std::getline(words >> std::ws, file);
        if (!trace.splashOpened && EndsWith(file, kSplashLayout)) trace.splashOpened = ns;
        if (!trace.menuOpened && EndsWith(file, kMenuLayout)) trace.menuOpened = ns;
      }
    }
    return trace;
  }
  // The first frame presented after `after` (the first of all without it).
  std::optional<uint64_t> FrameAfter(std::optional<uint64_t> after, bool required) const {
    if (required && !after) return std::nullopt;
    for (uint64_t ns : frames)
      if (!after || ns > *after) return ns;
    return std::nullopt;
  }
};

// Starts argv[0] in `folder` with the given environment; 0 on failure.
pid_t Start(const std::vector<std::string>& argv, const fs::path& folder, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

// The environment of a headless run: no display, dummy SDL drivers, Mesa's
// surfaceless EGL, the trace and temporary files inside the run's folder.
std::vector<std::string> HeadlessEnvironment(const fs::path& trace, const fs::path& temp) {
  std::vector<std::string> env;
  const char* dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=",
                           "EGL_PLATFORM=", "VKT_TRACE_FILE=", "TMPDIR="};
  for (char** e = environ; *e; ++e) {
    bool keep = true;
    for (const char* name : dropped) keep = keep && std::strncmp(*e, name, std::strlen(name)) != 0;
    if (keep) env.emplace_back(*e);
  }
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("EGL_PLATFORM=surfaceless");
  env.push_back("VKT_TRACE_FILE=" + trace.string());
  env.push_back("TMPDIR=" + temp.string());
  return env;
}

struct HostTimes {
  double first = 0, splash = 0, menu = 0;  // ms from the start
};

// Runs `argv` until `done` says the trace holds what it needs, or it ends.
// The start time and the trace come back; false when it could not start.
template <typename Done>
bool RunTraced(const std::vector<std::string>& argv, const fs::path& runFolder, Done done, uint64_t* started,
               Trace* trace) {
  fs::remove_all(runFolder);
  fs::create_directories(runFolder / "tmp");
  const fs::path tracePath = runFolder / "trace.txt";
  const std::vector<std::string> env = HeadlessEnvironment(tracePath, runFolder / "tmp");
  *started = NowNs();
  pid_t pid = Start(argv, runFolder, env);
  if (pid == 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    *trace = Trace::Read(tracePath);
    if (done(*trace) || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *trace = Trace::Read(tracePath);
  return true;
}

double Ms(uint64_t from, uint64_t to) { return static_cast<double>(to - from) / 1e6; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
double Best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Sets the splash element's two durations to `ms`; the number of pictures it
// shows comes back (0 when the file does not look as expected).
int SplashDurationsSet(const fs::path& layout, int ms) {
  std::istringstream in(ReadAll(layout));
  std::string out, line;
  int screens = 0;
  bool min = false, max = false;
  while (std::getline(in, line)) {
    std::string trimmed = line.substr(line.find_first_not_of(" \t") == std::string::npos
                                          ? line.size()
                                          : line.find_first_not_of(" \t"));
    if (trimmed.rfind("minDurationMs", 0) == 0) {
      line = "\tminDurationMs = \"" + std::to_string(ms) + "\"";
      min = true;
    } else if (trimmed.rfind("maxDurationMs", 0) == 0) {
      line = "\tmaxDurationMs = \"" + std::to_string(ms) + "\"";
      max = true;
    } else if (trimmed.rfind("screen", 0) == 0 && trimmed.size() > 6 && std::isdigit(static_cast<unsigned char>(trimmed[6]))) {
      ++screens;
    }
    out += line + "\n";
  }
  if (!min || !max) return 0;
  std::ofstream(layout, std::ios::binary | std::ios::trunc) << out;
  return screens;
}

std::string Load() {
  std::string text = ReadAll("/proc/loadavg");
  std::istringstream words(text);
  std::string one, five, fifteen;
  words >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

constexpr char kUsage[] = "usage: startbench [--runs N] [--splash-ms MS] [--game FOLDER]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  const fs::path bin = fs::read_symlink("/proc/self/exe", error).parent_path();
  fs::path game = bin.parent_path() / "yulmarra";
  int runs = 7;
  int splashMs = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Usage();
    if (arg == "--runs") {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--splash-ms") {
      splashMs = std::atoi(argv[++i]);
    } else if (arg == "--game") {
      game = argv[++i];
    } else {
      return Usage();
    }
  }
  if (runs < 1 || splashMs < 0) return Usage();
  const fs::path bare = bin / "startbench_bare";
  if (!fs::exists(game / "yulmarraGlenmorrow5") || !fs::exists(bare)) {
    std::fprintf(stderr, "startbench: no host in %s or no %s\n", game.c_str(), bare.c_str());
    return 1;
  }

  std::string pattern = (fs::temp_directory_path() / "startbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "startbench: no temporary folder\n");
    return 1;
  }
  const fs::path work = pattern;
  const fs::path copy = work / "game";
  fs::copy(game, copy, fs::copy_options::recursive);
  const int screens = SplashDurationsSet(copy / kSplashLayout, splashMs);
  if (screens == 0) {
    std::fprintf(stderr, "startbench: %s holds no splash durations to set\n", kSplashLayout);
    fs::remove_all(work);
    return 1;
  }
  std::ofstream(copy / "vkt.kcf", std::ios::app) << "\n[vkt]\nWinHeadless = 1\n";

  std::vector<double> bareFirst, hostFirst, hostSplash, hostMenu;
  bool failed = false;
  // A first start of each warms the file cache; it is not counted.
  for (int run = -1; run < runs && !failed; ++run) {
    uint64_t started = 0;
    Trace trace;
    if (!RunTraced({bare.string()}, work / "bare", [](const Trace& t) { return !t.frames.empty(); }, &started,
                   &trace) ||
        trace.frames.empty()) {
      std::fprintf(stderr, "startbench: the bare program presented no frame (%s)\n",
                   ReadAll(work / "bare" / "err.txt").c_str());
      failed = true;
      break;
    }
    if (run >= 0) bareFirst.push_back(Ms(started, trace.frames.front()));

    auto menuShown = [](const Trace& t) { return t.FrameAfter(t.menuOpened, true).has_value(); };
    if (!RunTraced({(copy / "yulmarraGlenmorrow5").string()}, work / "host", menuShown, &started, &trace)) {
      std::fprintf(stderr, "startbench: the host did not start\n");
      failed = true;
      break;
    }
    auto first = trace.FrameAfter(std::nullopt, false);
    auto splash = trace.FrameAfter(trace.splashOpened, true);
    auto menu = trace.FrameAfter(trace.menuOpened, true);
    if (!first || !splash || !menu) {
      std::fprintf(stderr, "startbench: run %d showed %s within %d s\n%s", run + 1,
                   !first ? "no frame" : !splash ? "no splash screen" : "no main menu", kRunSeconds,
                   ReadAll(work / "host" / "log.txt").c_str());
      failed = true;
      break;
    }
    if (run >= 0) {
      hostFirst.push_back(Ms(started, *first));
      hostSplash.push_back(Ms(started, *splash));
      hostMenu.push_back(Ms(started, *menu));
    }
  }
  fs::remove_all(work);
  if (failed) return 1;

  std::vector<double> menuAfterSplash;
  for (size_t i = 0; i < hostMenu.size(); ++i) menuAfterSplash.push_back(hostMenu[i] - hostSplash[i]);
  const double durations = static_cast<double>(screens) * splashMs;
  std::printf("startbench: %d headless starts of each, taking turns; splash durations %d ms (%d pictures)\n", runs,
              splashMs, screens);
  std::printf("load average: %s\n", Load().c_str());
  std::printf("%-36s %10s %10s\n", "ms from the start", "median", "best");
  auto row = [](const char* what, const std::vector<double>& values) {
    std::printf("%-36s %10.1f %10.1f\n", what, Median(values), Best(values));
  };
  row("bare program: its one frame", bareFirst);
  row("host: first presented frame", hostFirst);
  row("host: splash screen's first frame", hostSplash);
  row("host: main menu's first frame", hostMenu);
  row("host: main menu after splash's first", menuAfterSplash);
  std::printf("first frame / bare program:   %.2fx (goal <= 1.5x)\n", Median(hostFirst) / Median(bareFirst));
  std::printf("splash screen's first frame:  %.3f s (goal <= 0.6 s on a quiet machine)\n", Median(hostSplash) / 1000);
  std::printf("main menu after the splash:   %.3f s (goal <= %.3f s: the durations ask %.0f ms, plus 0.2 s)\n",
              Median(menuAfterSplash) / 1000, (durations + 200) / 1000, durations);
  return 0;
}

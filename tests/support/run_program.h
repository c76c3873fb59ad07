// Runs a program of the build for an end-to-end test: an argument vector (no
// shell), a working folder, extra environment, and its output captured.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vkt_test {

struct ProgramResult {
  int status = -1;       // exit status, or 128 + signal
  bool timedOut = false;
  long peakMemoryKiB = 0;  // the most resident memory the program held
  std::string out, err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// How many times `what` stands in `text` (a program's output, its log).
inline int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The program's file on PATH, or "" when it is not there.
inline std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::string candidate = rest.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

inline bool OnPath(const std::string& program) { return !FindOnPath(program).empty(); }

// The folder of the running program (the build's bin/, where the tools find
// the host and the modules beside them), or the current folder if unknown.
inline std::filesystem::path OwnFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

// Runs argv[0] with argv in `folder`; environment entries "NAME=value" are added
// (or, as "NAME", removed). Gives up after timeoutSeconds and kills the program.
// Standard input reads standardInput (empty: nothing). `whileRunning`, when
// given, is called with the program's process id every few milliseconds
// until it ends.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                                const std::vector<std::string>& environment = {}, int timeoutSeconds = 60,
                                const std::string& standardInput = "",
                                const std::function<void(pid_t)>& whileRunning = {}) {
  ProgramResult result;
  auto outPath = std::filesystem::temp_directory_path() / ("vkt-run-out-" + std::to_string(getpid()) + "-" +
                                                           std::to_string(std::rand()));
  auto errPath = outPath;
  errPath += ".err";
  auto inPath = outPath;
  inPath += ".in";
  if (!standardInput.empty()) {
    std::ofstream in(inPath, std::ios::binary);
    in << standardInput;
  }
  const std::string inFile = standardInput.empty() ? std::string("/dev/null") : inPath.string();
  // Everything the child needs is made before the fork: another thread of the
  // test may hold the allocator's lock at that moment, and the child, a copy of
  // this thread alone, would wait for it for ever.
  std::vector<std::string> childEnvironment;
  for (char** entry = environ; *entry; ++entry) childEnvironment.emplace_back(*entry);
  for (const std::string& e : environment) {
    std::string name = e.substr(0, e.find('='));
    std::erase_if(childEnvironment, [&](const std::string& have) {
      return have.compare(0, name.size(), name) == 0 && have.size() > name.size() && have[name.size()] == '=';
    });
    if (e.find('=') != std::string::npos) childEnvironment.push_back(e);
  }
  std::vector<char*> envp;
  for (std::string& e : childEnvironment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int out = open(outPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    int in = open(inFile.c_str(), O_RDONLY);
    dup2(in, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  struct rusage usage {};
  while (true) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (whileRunning) whileRunning(pid);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakMemoryKiB = usage.ru_maxrss;
  result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  if (!standardInput.empty()) std::filesystem::remove(inPath);
  return result;
}

// A fresh folder below the system's temporary folder, removed by the destructor.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    path = mkdtemp(buffer.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << text;
  }
};

#ifdef VKT_BIN_DIR  // test suites only; the benchmarks name their own folders
// Puts the host and a test module from the build's bin folder into a data
// folder; the module goes in as "probe.q86", the one module there to load.
inline void HostAndModuleCopy(const TempFolder& data, const std::string& module) {
  const std::filesystem::path bin = VKT_BIN_DIR;
  std::filesystem::copy_file(bin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  std::filesystem::copy_file(bin / (module + ".q86"), data.path / "probe.q86");
}
#endif

}  // namespace vkt_test

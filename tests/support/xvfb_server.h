// An X server without a screen for one test: Xvfb picks a free display itself
// (-displayfd), so parallel tests never share or steal one.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

extern char** environ;

namespace vkt_test {

class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1024x768x24") {
    int ready[2];
    if (pipe(ready) != 0) return;
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
    close(ready[1]);
    // The server writes its display's number once it takes connections, and
    // a server that fails ends, which closes the pipe: no clock decides, a
    // loaded machine only takes longer.
    std::string number;
    if (spawned == 0) {
      char c;
      for (;;) {
        const ssize_t n = read(ready[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n') break;
        number += c;
      }
    } else {
      pid_ = 0;
    }
    close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Ready() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  // xdotool with these arguments on this display, run in `folder`, as a
  // person's input would come; it is given 20 s.
  void Xdotool(const std::vector<std::string>& arguments, const std::filesystem::path& folder) const {
    std::vector<std::string> argv{FindOnPath("xdotool")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunProgram(argv, folder, {"DISPLAY=" + display_}, 20);
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace vkt_test

/*
 * Builds the argument vector for a request, spawns the chooser with its standard output on a pipe,
 * and reads that pipe to its end before collecting the exit status. The status is looked at first:
 * 1 is a cancel, and any other non-zero status or too much output is a failure. Only then is the
 * output cut at newlines and each line passed through FileChooserResolveLine, which drops what is
 * not an existing regular file.
 */
#include "platform/file_chooser.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace vkt::platform {

namespace {

// More than any list of chosen paths; a chooser that writes more is broken.
constexpr size_t kOutputLimit = 1 << 20;

// zenity takes one "--file-filter=NAME | PATTERN PATTERN" per filter.
std::string ZenityFilter(const FileChooserFilter& filter) {
  std::string patterns = filter.patterns;
  // A filter "Images" with patterns "*.png;*.jpg" becomes "--file-filter=Images | *.png *.jpg".
  for (char& c : patterns)
    if (c == ';') c = ' ';
  return "--file-filter=" + filter.description + " | " + patterns;
}

bool HasControlByte(const std::string& text) {
  // Read as unsigned, so that the bytes of UTF-8 names from 0x80 up do not turn negative and count
  // as control bytes.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Reads the whole of a pipe; false when it holds more than the limit (the
// rest is still drained so that the program is never left blocked on it).
bool ReadAll(int fd, std::string* out) {
  bool fits = true;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Once a chunk has been refused, fits stays false, so a later smaller chunk is not appended
    // after a gap.
    if (out->size() + size_t(n) > kOutputLimit) fits = false;
    if (fits) out->append(buffer, size_t(n));
  }
  return fits;
}

// A chooser killed by signal 9 gives 137, so a death by signal is never taken for a choice (0) or
// a cancel (1); -1 means that waiting itself failed.
int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::vector<std::string> FileChooserArguments(const FileChooserRequest& request) {
  std::vector<std::string> args{request.program, "--file-selection"};
  for (const FileChooserFilter& filter : request.filters) args.push_back(ZenityFilter(filter));
  if (request.multiple) {
    args.push_back("--multiple");
    // FileChooserRun splits at this same newline; the two must change together.
    args.push_back("--separator=\n");
  }
  if (request.parentWindow) args.push_back("--attach=" + std::to_string(request.parentWindow));
  return args;
}

bool FileChooserResolveLine(const std::string& line, std::string* realPath) {
  if (line.empty() || HasControlByte(line)) return false;
  char resolved[PATH_MAX];
  if (!::realpath(line.c_str(), resolved)) return false;
  struct stat info {};
  if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *realPath = resolved;
  return true;
}

FileChooserResult FileChooserRun(const FileChooserRequest& request) {
  FileChooserResult result;
  if (request.program.empty()) {
    result.detail = "no file chooser program is set";
    return result;
  }
  std::vector<std::string> words = FileChooserArguments(request);
  std::vector<char*> argv;
  // argv points into the strings of words, which must stay unchanged until the spawn has returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.detail = "no pipe for the file chooser";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The duplicate on descriptor 1 loses the close-on-exec flag, so the chooser keeps it while both
  // original pipe ends close in it.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (rc != 0) {
    ::close(pipeFds[0]);
    result.detail = "file chooser " + request.program + " could not be started";
    return result;
  }
  std::string output;
  // Reading ends only when no write end is open, which is why the parent has closed its own. It
  // comes before the wait because a chooser blocked on a full pipe would never exit.
  bool fits = ReadAll(pipeFds[0], &output);
  ::close(pipeFds[0]);
  int status = WaitForExit(pid);
  if (status == 1) {
    result.outcome = FileChooserOutcome::Cancelled;
    return result;
  }
  if (status != 0 || !fits) {
    result.detail = !fits ? "file chooser " + request.program + " wrote too much"
                          : "file chooser " + request.program + " ended with status " + std::to_string(status);
    return result;
  }
  result.outcome = FileChooserOutcome::Chosen;
  size_t start = 0;
  // "/a/x\n/b/y\n" gives the lines at 0 to 4 and 5 to 9, then start is 10, the size, and the loop
  // ends. A last line without a newline runs to the end of the output.
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string path;
    if (FileChooserResolveLine(output.substr(start, end - start), &path)) result.paths.push_back(path);
    start = end + 1;
  }
  return result;
}

}  // namespace vkt::platform

// The open-file dialog: an external chooser program (zenity or one that takes
// the same arguments) started with an argument vector, never a shell, whose
// standard output names the chosen files one a line.
#pragma once

#include <string>
#include <vector>

namespace vkt::platform {

// One filter of the dialog: what the person reads and the patterns, ";"-separated.
struct FileChooserFilter {
  std::string description;
  std::string patterns;
};

struct FileChooserRequest {
  std::string program;  // a path, or a bare name looked up on PATH
  std::vector<FileChooserFilter> filters;
  bool multiple = false;  // several files may be chosen
  unsigned long parentWindow = 0;  // X11 window the dialog belongs to; 0: none
};

enum class FileChooserOutcome { Chosen, Cancelled, Failed };

struct FileChooserResult {
  FileChooserOutcome outcome = FileChooserOutcome::Failed;
  // Chosen: the files' real absolute paths (links resolved), in the chooser's
  // order; only existing regular files, so a line that names a folder, a
  // missing file or holds a control byte gives nothing.
  std::vector<std::string> paths;
  std::string detail;  // why it failed
};

// The arguments the program is started with (argv[0] is the program).
std::vector<std::string> FileChooserArguments(const FileChooserRequest& request);

// Runs the chooser and waits for it: exit status 0 is a choice, 1 a cancel,
// anything else (or a program that cannot be started) a failure.
FileChooserResult FileChooserRun(const FileChooserRequest& request);

// One line of the chooser's output made into a real absolute path of an
// existing regular file; false when the line names anything else.
bool FileChooserResolveLine(const std::string& line, std::string* realPath);

}  // namespace vkt::platform

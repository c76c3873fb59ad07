// Dialogs without a display: the text goes to standard error and the debug log,
// and the answer is the configured one.
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/debug_output.h"
#include "platform/dialog.h"

namespace vkt::platform {

namespace {
// Both settings are atomics, so one thread may change them while another is showing a dialog. Each
// dialog loads its setting once and keeps to that value.
std::atomic<int> g_answer{kDialogContinue};
std::atomic<ReadStringSource> g_readSource{ReadStringSource::DefaultText};

// Tells whether a button set offers a result. The sets are cumulative: 0 offers only Continue, 1
// adds Break and 2 adds Ignore All. An unknown result counts as not offered.
bool ButtonShown(int buttonSet, int result) {
  switch (result) {
    case kDialogContinue:
      return true;
    case kDialogBreak:
      return buttonSet >= 1;
    case kDialogIgnoreAll:
      return buttonSet >= 2;
    default:
      return false;
  }
}

const char* ResultName(int result, const ErrorDialogRequest& request) {
  switch (result) {
    case kDialogBreak:
      return request.breakLabel ? request.breakLabel : "Break";
    case kDialogIgnoreAll:
      return "Ignore All";
    default:
      return "Continue";
  }
}

void Emit(const std::string& text) { DebugOutputWrite(text.data(), text.size()); }

// One line from standard input without its line end; echo off while masked on a terminal.
bool ReadLine(bool masked, std::string* line) {
  termios saved{};
  bool restore = false;
  // Echo is changed only when the settings could be read first, because the saved copy is what
  // puts the terminal back. Piped input skips this.
  if (masked && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed before the prompt. The restore further down runs only if
    // this call succeeded.
    restore = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  bool any = false;
  for (;;) {
    char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    // A signal can interrupt the read before a byte arrives; that is neither end of input nor an
    // error, so the read is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    // Room is reserved up front so that a secret is never left behind in a freed block.
    if (c != '\r' && line->size() + 1 < line->capacity()) line->push_back(c);
  }
  if (restore) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // With echo off the person's Enter did not move the cursor, so the line is ended here.
    Emit("\n");
  }
  // A bare Enter returns true with an empty line, which counts as OK. End of input before the
  // first byte returns false, which the caller reports as Cancel.
  return any;
}
}  // namespace

void DialogSetHeadlessAnswer(int result) { g_answer.store(result); }
void DialogSetHeadlessReadSource(ReadStringSource source) { g_readSource.store(source); }

int DialogErrorShowHeadless(const ErrorDialogRequest& request) {
  int answer = g_answer.load();
  // A configured answer whose button is not in the set becomes Continue: Break with buttonSet 0
  // returns kDialogContinue.
  if (!ButtonShown(request.buttonSet, answer)) answer = kDialogContinue;
  std::string text;
  text += request.caption ? request.caption : "";
  text += ": ";
  text += request.title ? request.title : "";
  text += "\n";
  text += request.text ? request.text : "";
  // The text is never empty here, so back() is valid. An empty error text leaves the heading's
  // newline last and adds no blank line.
  if (text.back() != '\n') text += '\n';
  text += "[answered ";
  text += ResultName(answer, request);
  text += "]\n";
  Emit(text);
  return answer;
}

bool DialogReadStringHeadless(const ReadStringRequest& request, char* out, size_t size) {
  switch (g_readSource.load()) {
    case ReadStringSource::Cancel:
      return false;
    case ReadStringSource::DefaultText: {
      const char* text = request.defaultText ? request.defaultText : "";
      size_t length = 0;
      while (text[length]) ++length;
      DialogCopyUtf8(text, length, out, size);
      return true;
    }
    case ReadStringSource::StandardInput: {
      std::string prompt = request.prompt ? request.prompt : "";
      if (request.hint && *request.hint) prompt += std::string(" (") + request.hint + ")";
      prompt += ": ";
      Emit(prompt);
      std::string line;
      // ReadLine drops what exceeds this capacity instead of growing the string, so the wipe below
      // reaches the only buffer the line has had.
      line.reserve(4096);
      bool ok = ReadLine(request.masked, &line);
      if (ok) DialogCopyUtf8(line.data(), line.size(), out, size);
      if (!line.empty()) DialogWipe(line.data(), line.size());
      return ok;
    }
  }
  return false;
}

}  // namespace vkt::platform

// Running programs and opening links, without ever handing text to a shell.
#include <string>
#include <vector>

#include "core/os/os_extensions.h"
#include "core/thread/thread.h"
#include "vkt/vkt_api.h"
#include "platform/process.h"

namespace {

// By default: the device module's exit and the thread module's blocking marks.
const OSRuntimeHooks kDefaultHooks{vktDeviceExit, ThreadBlockBegin, ThreadBlockEnd};
const OSRuntimeHooks* g_hooks = &kDefaultHooks;

constexpr size_t kMaxCommand = 32767;  // the longest command line a program could be given
constexpr int kProgramWaitMs = 30000;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The scheme of a link ("https" of "https://…"), or empty when the text does not
// start with one. One letter before a colon is a drive, not a scheme.
std::string SchemeOf(const std::string& text) {
  size_t i = 0;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !alpha(text[0])) return {};
  while (i < text.size() && (alpha(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  if (i < 2 || i >= text.size() || text[i] != ':') return {};
  std::string scheme;
  for (size_t k = 0; k < i; ++k) scheme += Lower(text[k]);
  return scheme;
}

// Splits arguments at spaces; double quotes group text with spaces and are removed.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false, any = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if (IsSpace(c) && !inQuotes) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  return args;
}

s32 Run(const std::vector<std::string>& words, bool searchPath, bool needZeroExit) {
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  int exitCode = 0;
  switch (vkt::platform::ProcessRunAndWait(argv.data(), searchPath, kProgramWaitMs, &exitCode)) {
    case vkt::platform::SpawnResult::Exited:
      return needZeroExit && exitCode != 0 ? 1 : 0;
    default:
      return 1;
  }
}

s32 Execute(const char* command) {
  if (!command || !*command) return 1;
  std::string text(command);
  if (text.size() > kMaxCommand) return 1;
  size_t start = 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  text.erase(0, start);
  if (text.empty()) return 1;

  // Links open in the desktop's handler, as one argument; only these kinds.
  const std::string scheme = SchemeOf(text);
  if (!scheme.empty()) {
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return 1;
    while (!text.empty() && IsSpace(text.back())) text.pop_back();
    return Run({"xdg-open", text}, true, true);
  }

  std::string program, rest;
  if (text[0] == '"') {
    size_t close = text.find('"', 1);
    if (close == std::string::npos) return 1;
    program = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    size_t space = text.find_first_of(" \t");
    program = text.substr(0, space);
    rest = space == std::string::npos ? std::string() : text.substr(space + 1);
  }
  if (program.empty()) return 1;
  std::vector<std::string> words{program};
  for (std::string& a : SplitArguments(rest)) words.push_back(std::move(a));
  // A program is named by its path; PATH is not searched, so a bare word never
  // starts some other program of the same name.
  return Run(words, false, false);
}

}  // namespace

s32 OSExecRun(const char* command, vktBool exitAfter) {
  s32 result = Execute(command);
  if (exitAfter) {
    if (g_hooks && g_hooks->deviceExit) g_hooks->deviceExit(0);
  }
  return result;
}

const OSRuntimeHooks* OSHooks() { return g_hooks; }
void OSInstallRuntimeHooks(const OSRuntimeHooks* hooks) { g_hooks = hooks ? hooks : &kDefaultHooks; }

const OSExecTable kOSExecTable{OSExecRun};

void OSExecRegister(ExtRegisterFn registerExtension) {
  if (!registerExtension) return;
  for (const char* name : {"vktOSExec", "vktExtOSExec"})
    registerExtension(name, &kOSExecTable, sizeof kOSExecTable, nullptr, nullptr, nullptr, 0);
}

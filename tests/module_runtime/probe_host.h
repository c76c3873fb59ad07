// A stand-in for the host's loader around the probe module: loads it, binds it
// against the real API table with a few entries replaced by recorders, runs it
// on the test's stack and unloads it. Everything the module does through those
// entries lands in one ordered event log.
#pragma once

#include <string>
#include <vector>

#include "vkt/vkt_api_table.h"

namespace probe_host {

// The three functions the module registers as a thread's user memory manager.
struct UserMemoryManager {
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
};

struct Log {
  // "malloc:<size>", "realloc:<size>", "heap:<id>", "device:<property>=<value>",
  // "error:<text>", "assert:<type>:<text>", "usermem" and every debug output line as written.
  std::vector<std::string> events;
  std::vector<UserMemoryManager> managers;  // each registration
  size_t failMallocSize = 0;                // vktMallocBase of this size fails
  bool threadExtension = false;             // offer a vktThread extension
  const void* threadTable = nullptr;        // offer this one (19 entries) instead of the host's stand-in
  // The console's view of the runtime: a 320x240 16-bit surface, 6x8 debug
  // characters. Each vktDeviceYieldUntilEvent delivers the next batch of typed
  // characters through the registered character callback.
  std::vector<std::vector<u16>> typing;
  bool keyboardMissing = false;  // vktKeyboardRegister fails
  std::vector<u16> surface = std::vector<u16>(320 * 240);
};

// Events of the console fakes: "print:<x>,<y>:<text>", "show", "yield",
// "keyboard:<property>=<value>", "keyboard.register:<id>", "timer:<ms>".

// The calling thread's runtime descriptor as the offered extension reports it.
void SetThreadId(s32 id);

class ProbeModule {
 public:
  explicit ProbeModule(Log& log);
  ~ProbeModule();
  // dlopen; false with a message when the module does not load.
  bool Load(const char* path);
  // _KvAppEntry(table): the binding warning, or null.
  const char* Bind();
  // _KvAppEntry(null): the whole run of the module.
  void Run();
  void Unload();
  bool loaded() const { return handle_ != nullptr; }

 private:
  Log& log_;
  void* handle_ = nullptr;
  const char* (*entry_)(const AppApiTable*) = nullptr;
  AppApiTable table_{};
};

// Number of events equal to text, and the position of the first (or -1).
int Count(const Log& log, const std::string& text);
int Find(const Log& log, const std::string& text);

}  // namespace probe_host

// A host brought up in-process for tests of the game module's engine code:
// configuration (from a kcf text) and files ("rom://" and "ram://" on fresh
// temporary folders) per Start, the API table built and bound to the module's
// side, and, once per test program, the calling thread's record with errors
// on, the memory heaps (default sizes) and the module's C-library layer. Messages the module shows through
// the runtime's error dialog are captured instead of shown.
//
// This header is free of host declarations on purpose: a test that includes
// the module's call layer (kv_api.h) cannot also include the host's headers.
#pragma once

#include <string>
#include <vector>

namespace enginehost {

struct Options {
  std::string config;  // kcf text
  bool debuggerAttached = false;
};

// Starts everything above; false (with a reason in *why) when a piece failed.
bool Start(const Options& options, std::string* why = nullptr);
void Stop();

// Texts shown through the runtime's error dialog since Start or the last Clear.
std::vector<std::string>& Shown();
void ClearShown();

// Host folders behind "rom://" and "ram://".
std::string RomFolder();
std::string RamFolder();
void WriteFile(const std::string& hostPath, const std::string& bytes);
std::string ReadFile(const std::string& hostPath);

// Runtime heap numbers of the calling thread's current heap.
long HeapUsedBytes();

}  // namespace enginehost

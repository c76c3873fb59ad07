/*
 * Brings the engine up inside the test process and takes it down again. Start loads the
 * configuration, mounts two fresh temporary folders as drives, then builds the API table and hands
 * it to the module. Stop undoes the per-run parts, while the memory setup stays for later runs.
 * Both share the file-level table, root folder and up flag, so one host exists at a time.
 */
#include "engine_host.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/api/api_table.h"
#include "core/config/config.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/memory/memory.h"
#include "core/switchboard/switchboard.h"
#include "kvcrt/kv_crt.h"
#include <random>

extern "C" const char* _KvAppEntry(const AppApiTable* table);

namespace fs = std::filesystem;

namespace enginehost {
namespace {

AppApiTable g_table{};
fs::path g_root;
bool g_debugger = false;
bool g_up = false;

s32 CaptureErrorShow(s32, const char* text) {
  // A null text is recorded as an empty string, because a std::string cannot be built from a null
  // pointer.
  Shown().push_back(text ? text : "");
  return 0;
}

vktBool DebuggerPresent() { return g_debugger ? 1 : 0; }

}  // namespace

std::vector<std::string>& Shown() {
  static std::vector<std::string> texts;
  return texts;
}

void ClearShown() { Shown().clear(); }

bool Start(const Options& options, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  ClearShown();
  g_debugger = options.debuggerAttached;

  SubsystemMarkOn(SUBSYS_CONFIG);
  if (ConfigInit() != 0) return fail("ConfigInit");
  std::string kcf = options.config;
  // The text is parsed from a local copy, since options is const and the copy gives a writable
  // buffer.
  if (ConfigParseText(kcf.data(), kcf.size()) != 0) return fail("ConfigParseText");
  // The thread record, the heaps and the module's allocation table of this
  // thread live as long as the test program: the table is a runtime heap block
  // that the module's C-library layer keeps for the thread, as in a real run.
  static bool processUp = false;
  if (!processUp) {
    ThreadRecordCreate();
    ErrorDepthRaise();
    SubsystemMarkOn(SUBSYS_MEMORY);
    if (MemoryInit() != 0) return fail("MemoryInit");
  }

  static int serial = 0;
  // The random number separates test processes running side by side; the serial separates
  // successive starts within one process.
  g_root = fs::temp_directory_path() /
           ("kv-engine-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serial));
  fs::remove_all(g_root);
  fs::create_directories(g_root / "data");
  fs::create_directories(g_root / "work");
  if (FileInit() != 0) return fail("FileInit");
  SubsystemMarkOn(SUBSYS_FILE);
  if (vktFileDriveSetFolder("rom://", (g_root / "data").c_str()) != 0) return fail("rom drive");
  if (vktFileDriveSetFolder("ram://", (g_root / "work").c_str()) != 0) return fail("ram drive");

  if (ApiTableBuild(&g_table) != 0) return fail("ApiTableBuild");
  // These two entries are replaced after the build fills the table and before the module receives
  // it, so binding sees the test's functions.
  g_table.entries[API_INDEX_vktDebugErrorShow] = reinterpret_cast<void*>(&CaptureErrorShow);
  g_table.entries[API_INDEX_vktDebugIsDebuggerPresent] = reinterpret_cast<void*>(&DebuggerPresent);
  if (_KvAppEntry(&g_table) != nullptr) return fail("binding left names unbound");
  if (!processUp) {
    KvCrtInit();
    processUp = true;
  }
  g_up = true;
  return true;
}

void Stop() {
  // Only a Start that returned true sets the flag, so a second Stop in a row does nothing.
  if (!g_up) return;
  g_up = false;
  FileTerminate();
  SubsystemMarkOff(SUBSYS_FILE);
  ConfigTerminate();
  SubsystemMarkOff(SUBSYS_CONFIG);
  ApiTableRelease(&g_table);
  fs::remove_all(g_root);
}

std::string RomFolder() { return (g_root / "data").string(); }
std::string RamFolder() { return (g_root / "work").string(); }

void WriteFile(const std::string& hostPath, const std::string& bytes) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same result as an empty file.
std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long HeapUsedBytes() { return vktMemoryGetInt(3); }

}  // namespace enginehost

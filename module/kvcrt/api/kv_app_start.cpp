// The module's start and shutdown on the application's stack.
#include "kvcrt/api/kv_app_start.h"

#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_static_init.h"

// The C runtime's exit-handler list, per shared object: __cxa_finalize with
// this module's handle runs the module's atexit handlers and static destructors
// and leaves the process (and every other object's handlers) alone.
extern "C" {
extern void* __dso_handle;
void __cxa_finalize(void* dsoHandle);
}

void (*g_appInterruptHandler)(int signal) = nullptr;

namespace {

constexpr s32 kDeviceExitCode = 15;
constexpr s32 kMaxArguments = 30;  // argv[1..30]
constexpr size_t kConfigValueBytes = 256;
const char kDefaultCaption[] = "VKT";

char g_caption[kConfigValueBytes];
bool g_started = false;

}  // namespace

bool AppStarted() { return g_started; }

s32 AppMainTrampoline() {
  char* argv[kMaxArguments + 2] = {};
  std::strcpy(g_caption, kDefaultCaption);
  if (vktConfigGetString("vkt", "SysAppCaption", g_caption) != 0) std::strcpy(g_caption, kDefaultCaption);
  g_caption[sizeof(g_caption) - 1] = '\0';
  argv[0] = g_caption;

  s32 argc = 1;
  for (s32 n = 1; n <= kMaxArguments; ++n) {
    char key[16];
    char value[kConfigValueBytes];
    std::snprintf(key, sizeof(key), "argv[%d]", n);
    if (vktConfigGetString("commandline", key, value) != 0) break;
    value[sizeof(value) - 1] = '\0';
    size_t length = std::strlen(value);
    auto* copy = static_cast<char*>(kvcrt::malloc(length + 1));
    if (!copy) break;
    std::memcpy(copy, value, length + 1);
    argv[argc++] = copy;
  }
  argv[argc] = nullptr;

  s32 result = main(argc, argv);

  for (s32 n = 1; n < argc; ++n) kvcrt::free(argv[n]);
  return result;
}

void AppStart() {
  KvCrtInit();
  // The C library is not up yet: initialisers get the start-up arena for their
  // 520-byte requests.
  KvCrtSetUp(false);
  KvStaticInitRunAll();
  KvCrtSetUp(true);
  g_started = true;

  s32 result = AppMainTrampoline();
  vktDeviceSetInt(kDeviceExitCode, result);

  KvCrtTerminate();
  KvCrtSetUp(false);
  __cxa_finalize(&__dso_handle);
  g_started = false;
}

s32 AppRaiseSignal(s32 signal) {
  if (signal != kAppSignalInterrupt) return -1;
  if (g_appInterruptHandler) g_appInterruptHandler(signal);
  return 0;
}

// The module is unloaded without AppStart having finished (the application
// ended through vktDeviceExit or a crash). The C-library layer is not ended
// through the runtime here: the API table may already be gone at unload, and
// the runtime drops the run's files and locks itself; the layer's state goes
// with the module. The C runtime runs the remaining exit handlers at unload.
[[gnu::destructor]] static void AppLibraryDetach() {
  if (!g_started) return;
  KvCrtSetUp(false);
  g_started = false;
}

/*
 * Runs game modules one after another from a small stack of pending launches. LoaderMain installs
 * the configuration text source, brings the runtime up through LoaderInit, and lets LoaderRun pick
 * the first module, push it and enter LoaderExecLoop. That loop loads, runs and unloads the newest
 * entry, takes the runtime down, and starts it again for whatever the application pushed
 * meanwhile. The functions share g_loader, which holds the current module, the API table and the
 * stack, and a failure flag that the host can query after LoaderMain has returned.
 */
#include "core/loader/loader.h"

#include <atomic>

#include "core/api/api_table.h"
#include "core/config/config.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/fibre/fibre.h"
#include "core/file/file.h"
#include "core/library/library.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "platform/files.h"
#include "platform/library.h"
#include "vkt/vkt_api.h"

void LoaderHeapInit();
void LoaderHeapTerminate();
// Weak empty bodies let the program link without a heap hook of its own; a strong definition
// elsewhere takes their place. LoaderMain and LoaderStartup both call the init hook, so a
// replacement has to tolerate repeated calls before one terminate.
__attribute__((weak)) void LoaderHeapInit() {}
__attribute__((weak)) void LoaderHeapTerminate() {}
s32 SubsystemsInit(u32 mask);
void SubsystemsTerminate(u32 mask);
void ExtLoadDlls();
void StackSwitchConfigure();

namespace {

// LoaderStartup needs these before it can set drives and read configuration; the remaining modules
// come up only once the settings are known.
constexpr u32 kFirstStartupModules = 0x0A216148;  // ThreadCore, Surface, Timer, Debug, File, Config, Compression, Fibre, Ext
constexpr u32 kAllModules = 0xFFFFFFFFu;
constexpr u8 kArchitectureX86 = 9;

// Slots are moved by plain struct copy, so the two text pointers travel with their entry. The
// stack owns them, and ExecStackPop is where they are released.
struct ExecStackEntry {
  char path[512];
  char dataFolder[128];
  char* prepend;
  char* append;
};

struct LoaderAppRecord {
  void* library;
  char path[256];
};

// stack[0] is the newest entry and only the first count slots are live. current is non-null only
// while LoaderExecLoop is running an application, which is when a push without a name can work.
struct LoaderState {
  LoaderAppRecord* current;
  AppApiTable table;
  s32 count;
  ExecStackEntry stack[kExecStackDepth];
};

LoaderState g_loader;
u8 g_versionMajor = 0, g_versionMinor = 0, g_architecture = kArchitectureX86;
// Set on failure and not cleared again, so an error in one application is still visible after a
// later one has run well.
std::atomic<bool> g_failureSeen{false};
constexpr s32 kFailureExitCodeDefault = 1;
s32 g_failureExitCode = kFailureExitCodeDefault;

// Loader failures reach the person and, so scripts can see them, standard error.
template <typename... Args>
void LoaderReport(const char* format, Args... args) {
  g_failureSeen.store(true);
  RuntimeErrorPrintf(format, args...);
}

// The copy includes the terminator. A null text and a failed allocation both give null, which the
// configuration side reads as no text.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  s32 n = vktStrLen(text);
  char* copy = static_cast<char*>(vktMallocOS(static_cast<size_t>(n) + 1));
  if (copy) vktMemCpy(copy, text, static_cast<size_t>(n) + 1);
  return copy;
}

// Dots in folder names do not count: "v1.2/game" is judged by "game" alone and gives false, so
// callers still append the extension.
bool LastComponentHasDot(const char* name) {
  const char* slash = vktStrRChr(name, '/');
  const char* back = vktStrRChr(name, '\\');
  const char* last = slash > back ? slash : back;
  return vktStrChr(last ? last + 1 : name, '.') != nullptr;
}

// The length must exceed 4, so a file called just ".q86" is not taken for a module.
bool EndsWithQ86(const char* name) {
  s32 n = vktStrLen(name);
  return n > 4 && vktStrCmp(name + n - 4, ".q86") == 0;
}

const char* ArchitectureName(s32 code) {
  static const char* const kNames[] = {"ARM4T", "ARM4",  "ARM5T", "ARM5TE", "ARM5TEJ", "ARM6", "ARM6K",
                                       "ARM6T2", "ARM6Z", "X86",   "PPC",    "AMD64",   "ARM7", "MIPS"};
  return code >= 0 && code < 14 ? kNames[code] : "";
}

// Each case lists the device codes that can run the module's code, with the numbers indexing the
// name table above. A module of code 3 runs on device 12, but code 12 falls to the default and
// needs an exact match, as does 9 for X86.
bool ArchitecturesCompatible(s32 module, s32 device) {
  auto in = [device](std::initializer_list<s32> list) {
    for (s32 c : list)
      if (c == device) return true;
    return false;
  };
  switch (module) {
    case 0: return in({0, 2, 3, 4, 5, 6, 7, 8, 12});
    case 1: return in({0, 1, 2, 3, 4, 5, 6, 7, 8, 12});
    case 2: return in({2, 3, 4, 5, 6, 7, 8, 12});
    case 3: case 4: return in({3, 4, 5, 6, 7, 8, 12});
    case 5: return in({5, 6, 7, 8, 12});
    case 6: case 7: case 8: return in({module, 12});
    default: return module == device;
  }
}

// On success the caller owns the returned record and the open library, to be given back through
// LoaderUnloadGameBinary. Null means that nothing stayed open.
LoaderAppRecord* LoaderLoadGameBinary(const char* hostPath) {
  // The file system's host paths are folded to lower case; the library loader
  // needs the spelling on disk.
  char path[260];
  if (!vkt::platform::PathResolve(hostPath, path, sizeof path)) vktStrLCpy(path, hostPath, sizeof path);
  if (!vkt::platform::FileIsRegular(path)) {
    // A path that names a missing ".vkt" file is pointed at the native module beside it:
    // "data/game.vkt" becomes "data/game.q86". Text after the extension is cut off too.
    if (char* vkt = vktStrStr(path, ".vkt")) vktStrLCpy(vkt, ".q86", static_cast<s32>(sizeof path - (vkt - path)));
  }
  char anchored[264];
  if (vktStrChr(path, '/'))
    vktStrLCpy(anchored, path, sizeof anchored);
  else
    vktSnprintf(anchored, sizeof anchored, "./%s", path);
  void* library = vkt::platform::LibraryOpen(anchored);
  if (!library) {
    LoaderReport("Couldn't load .q86 file: %s. Error %s", path, vkt::platform::LibraryLastError());
    return nullptr;
  }
  // The module exports its version as single bytes. They have to be read before
  // LoaderCheckVersion, which works from these globals, and they later decide what
  // LoaderAppVersionAtLeast allows.
  if (auto* major = static_cast<const u8*>(vkt::platform::LibrarySymbol(library, "_KvAppVersionMajor"))) g_versionMajor = *major;
  if (auto* minor = static_cast<const u8*>(vkt::platform::LibrarySymbol(library, "_KvAppVersionMinor"))) g_versionMinor = *minor;
  g_architecture = kArchitectureX86;
  LoaderCheckVersion(0);
  vktSplashAdvance();
  auto* record = static_cast<LoaderAppRecord*>(vktMallocOS(sizeof(LoaderAppRecord)));
  if (!record) {
    vkt::platform::LibraryClose(library);
    return nullptr;
  }
  record->library = library;
  vktStrLCpy(record->path, path, sizeof record->path);
  return record;
}

void LoaderUnloadGameBinary(LoaderAppRecord* record) {
  if (!record) return;
  vkt::platform::LibraryClose(record->library);
  vktFreeOS(record);
}

// Returns 0 when the application ended and its threads are gone, 1 when the module has no entry
// point, and 2 when threads are left over. LoaderExecLoop turns 2 into keeping the library mapped.
s32 LoaderRunApp(LoaderAppRecord* record) {
  auto entry = reinterpret_cast<AppEntryFunction>(vkt::platform::LibrarySymbol(record->library, "_KvAppEntry"));
  if (!entry) {
    LoaderReport("Entry point (%s) in VKT X86 DLL not found\nPlease check your build environment for this application\n",
                 "_KvAppEntry");
    return 1;
  }
  CrashHandlingArm(reinterpret_cast<const void*>(entry));
  SurfaceClearForApp();
  {
    ErrorSuppressScope quiet;
    vktDeviceYield(1);
  }
  // The entry function is called here directly with the API table, before AppRun receives the same
  // function. A non-null result is a text to show as a warning, and the launch goes on regardless.
  if (const char* warning = static_cast<const char*>(entry(&g_loader.table))) vktDebugErrorShow(0, warning);
  s32 stackSize = StackSwitchAppStackSize();
  // From here the state is set up in steps that are undone in reverse order after AppRun. The
  // runtime lock is given up last and taken back first, so the other changes happen while it is
  // held.
  ErrorDepthRaise();
  DeviceAppRunningSet(true);
  RuntimeLockRelease();
  AppRun(entry, stackSize);
  RuntimeLockAcquire();
  ThreadWindDownResult windDown = ThreadWindDown();
  DeviceAppRunningSet(false);
  ErrorDepthLower();
  CrashHandlingDisarm();
  // A thread that never came back may still run module code: keep the module mapped.
  return windDown == kWindDownComplete ? 0 : 2;
}

}  // namespace

s32 LoaderAppVersionMajor() { return g_versionMajor; }
s32 LoaderAppVersionMinor() { return g_versionMinor; }
bool LoaderAppVersionAtLeast(s32 major, s32 minor) {
  return g_versionMajor > major || (g_versionMajor == major && g_versionMinor >= minor);
}
bool LoaderFailureSeen() { return g_failureSeen.load(); }
s32 LoaderFailureExitCode() {
  return g_failureExitCode >= 1 && g_failureExitCode <= 255 ? g_failureExitCode : kFailureExitCodeDefault;
}

// Version and architecture mismatches are shown but still give 0; only an architecture code
// outside the name table gives 1.
s32 LoaderCheckVersion(s32 revision) {
  bool ignore;
  {
    ErrorSuppressScope quiet;
    ignore = vktFileCheckExists("ignore_version_mismatch") || ConfigGetRuntimeBoolDefault("SysAppVersionPermitNewer", 0);
  }
  // Major version 1 is exempt from the comparison. Otherwise the major must match and the minor
  // may not exceed the loader's: against 4.37, a module of 4.20 is silent, while 4.38 and 3.40 are
  // both reported.
  if (!ignore && g_versionMajor != 1) {
    const char* why = nullptr;
    if (g_versionMajor != kLoaderVersionMajor)
      why = "Major versions are different";
    else if (g_versionMinor > kLoaderVersionMinor)
      why = "Game minor version number is greater";
    if (why)
      RuntimeErrorPrintf(
          "Game VKT version %d.%d.%d is incompatible with loader VKT version %d.%d.%d\n(%s)\nThere may be unexpected behaviour\n",
          g_versionMajor, g_versionMinor, revision, kLoaderVersionMajor, kLoaderVersionMinor, kLoaderVersionRevision, why);
  }
  if (g_architecture >= 14) {
    LoaderReport("Unknown processor architecture %d in game binary", g_architecture);
    return 1;
  }
  s32 device;
  {
    ErrorSuppressScope quiet;
    device = vktDeviceGetInt(8);
  }
  if (device == -1) device = 0;
  if (!ArchitecturesCompatible(g_architecture, device))
    RuntimeErrorPrintf("Architecture %s used by this application is not compatible with this device's architecture(%s). This application is likely to crash.",
                       ArchitectureName(g_architecture), ArchitectureName(device));
  return 0;
}

// Tries the configured name first, then the first ".q86" file in the data folder. Result 0 means
// `out` holds the name; 1 means the failure has already been reported.
s32 LoaderFindGameBinary(char* out) {
  char name[256] = "";
  bool named;
  {
    ErrorSuppressScope quiet;
    named = ConfigGetStringEither("vkt", "Loader", "gameExecutablex86", name) == 0;
    if (!named && ConfigGetStringEither("vkt", "Loader", "gameExecutable", name) == 0) {
      named = true;
      // Cutting at ".vkt" lets the extension step below supply the native one: "bin/game.vkt"
      // becomes "bin/game" and then "bin/game.q86".
      if (char* vkt = vktStrStr(name, ".vkt")) *vkt = 0;
    }
  }
  if (named) {
    if (!LastComponentHasDot(name)) vktStrLCat(name, ".q86", sizeof name);
    bool exists;
    {
      ErrorSuppressScope quiet;
      exists = vktFileCheckExists(name);
    }
    if (exists) {
      vktStrLCpy(out, name, 256);
      return 0;
    }
    RuntimeErrorPrintf("The executable specified in the KCF (%s) could not be found.  Searching data folder for executable.", name);
  }
  bool found = false;
  vktFileList* list;
  {
    ErrorSuppressScope quiet;
    list = vktFileListDirectory(".");
  }
  if (list) {
    char entry[128];
    while (true) {
      s32 next;
      {
        ErrorSuppressScope quiet;
        next = vktFileListNext(list, entry, sizeof entry);
      }
      if (next != 0) break;
      if (!EndsWithQ86(entry)) continue;
      if (!found) {
        vktStrLCpy(out, entry, 256);
        found = true;
      } else {
        // The first match stays the choice; a second one only brings this message and ends the
        // search.
        RuntimeErrorPrintf("Multiple executable files found.\nPlease use KCF file setting [VKT] GameExecutable=x in app.kcf to specify which to load");
        break;
      }
    }
    vktFileListClose(list);
  }
  if (found) return 0;
  LoaderReport("No executable to load. Place an executable (%s) file in your data directory or use the KCF file setting [VKT] GameExecutable=x",
               ".q86");
  return 1;
}

// A null name queues the running application again by its own path. Result 1 leaves the stack as
// it was, because nothing is moved or copied before the checks have passed.
s32 ExecStackPush(const char* name, const char* dataFolder, const char* prepend, const char* append) {
  char runtimePath[512];
  if (name) {
    vktStrLCpy(runtimePath, name, sizeof runtimePath);
    // The limit of 123 characters keeps the name with its four-character extension within 127;
    // longer names are used as given.
    if (!LastComponentHasDot(runtimePath) && vktStrLen(runtimePath) < 124) vktStrLCat(runtimePath, ".q86", sizeof runtimePath);
  } else {
    if (!g_loader.current) return 1;
    if (vktStrNICmp(g_loader.current->path, "raw://", 6) == 0)
      vktStrLCpy(runtimePath, g_loader.current->path, sizeof runtimePath);
    else
      vktSnprintf(runtimePath, sizeof runtimePath, "raw://%s", g_loader.current->path);
  }
  char hostPath[512];
  if (vktFileGetHostPath(hostPath, runtimePath, 9, 256, VKT_MODULE_FILE) != 0) return 1;
  char folder[128] = "";
  if (dataFolder)
    vktStrLCpy(folder, dataFolder, sizeof folder);
  else if (name && vktStrNICmp(name, "raw://", 6) != 0)
    PathDirName(runtimePath, folder, sizeof folder);
  // A runtime path without a separator leaves the folder empty, and LoaderStartup then does not
  // set an application folder.
  if (folder[0] && vktStrChr(runtimePath, '/') == nullptr && vktStrChr(runtimePath, '\\') == nullptr) folder[0] = 0;
  if (vktStrLen(hostPath) >= 512 || g_loader.count >= kExecStackDepth) {
    ErrorReport(VKT_MODULE_DEVICE, VKT_DEVICE_ERR_TOO_MANY, 1, "Exec Stack is Full.");
    return 1;
  }
  // Shifting from the end keeps entries from overwriting each other. The depth check above
  // guarantees that slot g_loader.count exists.
  for (s32 i = g_loader.count; i > 0; --i) g_loader.stack[i] = g_loader.stack[i - 1];
  ExecStackEntry& top = g_loader.stack[0];
  top = ExecStackEntry{};
  vktStrLCpy(top.path, hostPath, sizeof top.path);
  vktStrLCpy(top.dataFolder, folder, sizeof top.dataFolder);
  top.prepend = CopyText(prepend);
  top.append = CopyText(append);
  ++g_loader.count;
  return 0;
}

void ExecStackPop() {
  if (g_loader.count == 0) return;
  vktFreeOS(g_loader.stack[0].prepend);
  vktFreeOS(g_loader.stack[0].append);
  for (s32 i = 0; i + 1 < g_loader.count; ++i) g_loader.stack[i] = g_loader.stack[i + 1];
  // The last slot still holds a copy of the pointers that moved down one place, so it is cleared
  // to leave each text with a single owner.
  g_loader.stack[--g_loader.count] = ExecStackEntry{};
}

s32 ExecStackCount() { return g_loader.count; }
const char* ExecStackPrependText() { return g_loader.count ? g_loader.stack[0].prepend : nullptr; }
const char* ExecStackAppendText() { return g_loader.count ? g_loader.stack[0].append : nullptr; }

s32 vktDeviceExecPushNext(const char* moduleName, const char* prependText, const char* appendText) {
  // Applications built for a version before 4.8 can push a module, but their configuration texts
  // are dropped.
  if (!LoaderAppVersionAtLeast(4, 8)) prependText = appendText = nullptr;
  return ExecStackPush(moduleName, nullptr, prependText, appendText);
}

// Returns 0 to go on and 1 after reporting too little memory. An amount of -1 is taken as unknown
// and passes.
s32 LoaderCheckMemory() {
  s32 freeKb = DeviceFreeMemoryKb();
  if (freeKb == -1) return 0;
  ErrorSuppressScope quiet;
  // The setting is in bytes and the free amount in kilobytes, so the default of 65536 asks for 64.
  s32 required = ConfigGetRuntimeIntDefault("MemRequiredToRunApp", 65536) / 1024;
  if (ConfigGetRuntimeBoolDefault("MemTooSmallSkipCheck", 0) || freeKb >= required) return 0;
  LoaderReportLowMemory();
  return 1;
}

void LoaderReportLowMemory() {
  char text[256];
  {
    ErrorSuppressScope quiet;
    if (ConfigGetRuntimeString("MemTooSmallToLoadApp", text) != 0)
      vktStrLCpy(text, "Insufficient memory to start application. Not enough memory to begin loading vkt file.", sizeof text);
  }
  LoaderReport("%s", text);
}

// Runs once per application: LoaderInit calls it for the first, LoaderExecLoop for those that
// follow. The order matters, since configuration needs the drives and application folder, and the
// later steps read settings. Any non-zero result means that the caller still has to take down what
// did come up.
s32 LoaderStartup(const char* subFolder) {
  LoaderHeapInit();
  if (SubsystemsInit(kFirstStartupModules) != 0) return 1;
  vktWindowExtInit();
  char cwd[512];
  if (vkt::platform::CurrentFolder(cwd, sizeof cwd)) vktFileDriveSetFolder("ram://", cwd);
  if (subFolder && *subFolder) vktFileAppFolderSet(subFolder);
  if (ConfigLoadAll() == 2) return 1;
  {
    ErrorSuppressScope quiet;
    // Read before the memory check, so that a failure there already ends with the configured exit
    // code.
    g_failureExitCode = ConfigGetRuntimeIntDefault("LoaderFailureExitCode", kFailureExitCodeDefault);
  }
  if (LoaderCheckMemory() != 0) return 1;
  {
    ErrorSuppressScope quiet;
    DeviceHandleCpuExceptionsSet(ConfigGetRuntimeBoolDefault("SysHandleCpuExceptions", DeviceHandleCpuExceptions()) != 0);
  }
  TempDriveSetup();
  DebugSettingsLoad();
  vktFileDrivesConfigure();
  vktSurfaceInit();
  ExtLoadDlls();
  StackSwitchConfigure();
  // The Memory module is held back until LoaderExecLoop has loaded the game module.
  if (SubsystemsInit(kAllModules & ~SUBSYS_MEMORY) != 0) return 1;
  vktSplashStartup();
  DebugSettingsLoad();
  return 0;
}

s32 LoaderInit() {
  vktStateBlockInit(STATE_LOADER, nullptr, 0);
  s32 result = LoaderStartup(nullptr);
  if (result != 0 && MemoryOutOfMemoryMark()) {
    LoaderReportLowMemory();
    MemoryOutOfMemoryMarkSet(false);
  }
  if (result != 0) g_failureSeen.store(true);
  // Done even after a failed startup, because the caller's LoaderTerminate releases the table in
  // either case.
  ApiTablePrepare(&g_loader.table);
  DeviceStateSet(DEVICE_STATE_RUNNING);
  return result;
}

void LoaderTerminate() {
  DeviceStateSet(DEVICE_STATE_QUITTING);
  vktFileRunEnd();
  CallbackFreeAll();
  SubsystemsTerminate(kAllModules);
  ApiTableRelease(&g_loader.table);
}

// Expects the runtime to be up for the first entry and restarts it for each later one. It returns
// the last application's exit code; load and startup failures show in the failure flag instead.
s32 LoaderExecLoop() {
  if (g_loader.count == 0) {
    LoaderTerminate();
    return 0;
  }
  s8 exitCode = 0, crashCode = 0;
  bool first = true;
  while (g_loader.count > 0) {
    ExecStackEntry& entry = g_loader.stack[0];
    if (!first) {
      s32 startup = LoaderStartup(entry.dataFolder);
      if (startup != 0 && MemoryOutOfMemoryMark()) {
        LoaderReportLowMemory();
        MemoryOutOfMemoryMarkSet(false);
      }
      ApiTablePrepare(&g_loader.table);
      DeviceStateSet(DEVICE_STATE_RUNNING);
      if (startup != 0) {
        // Nothing more can run: what is left on the stack is dropped, and the
        // failure is not mistaken for a clean end.
        g_failureSeen.store(true);
        LoaderTerminate();
        while (g_loader.count > 0) ExecStackPop();
        return 0;
      }
    }
    first = false;
    char path[512];
    // `entry` refers to slot 0, whose content changes with ExecStackPop, so the path is copied
    // out.
    vktStrLCpy(path, entry.path, sizeof path);
    LoaderAppRecord* record = LoaderLoadGameBinary(path);
    if (!record) {
      LoaderTerminate();
      ExecStackPop();
      continue;
    }
    vktSplashFinish();
    SurfaceStartupReset();
    // Popped before the application runs, so that its own pushes find a free slot and are what the
    // loop sees next. It cannot go earlier, as LoaderStartup reads this entry's folder and
    // configuration texts.
    ExecStackPop();
    bool keepLoaded = false;
    if (SubsystemsInit(SUBSYS_MEMORY) != 0) {
      if (MemoryOutOfMemoryMark()) {
        LoaderReportLowMemory();
        MemoryOutOfMemoryMarkSet(false);
      }
    } else {
      g_loader.current = record;
      // The codes of the previous application are handed to this one; both are 0 for the first.
      DevicePreviousCodesSet(exitCode, crashCode);
      DeviceExitCodeSet(exitCode);
      keepLoaded = LoaderRunApp(record) == 2;
      // Must be collected before LoaderTerminate takes the device state down. The code is kept as
      // a signed byte, so 200 comes back as -56.
      exitCode = static_cast<s8>(DeviceExitCodeGet());
      crashCode = static_cast<s8>(CrashCodeTake());
      vktSoundOutputStop();
      SoundRecordStopIfRunning();
    }
    // Unloaded even when the Memory module failed, so a reload starts the
    // module's statics afresh.
    if (keepLoaded) {
      // Only the bookkeeping record is freed; the library handle is deliberately left open.
      vktFreeOS(record);
    } else {
      LoaderUnloadGameBinary(record);
    }
    g_loader.current = nullptr;
    LoaderTerminate();
  }
  return exitCode;
}

s32 LoaderRun() {
  char name[256];
  if (LoaderFindGameBinary(name) != 0) return 1;
  if (ExecStackPush(name, nullptr, nullptr, nullptr) != 0) {
    // LoaderFindGameBinary reports its own failures, whereas a failed push may be silent, so the
    // flag is set by hand.
    g_failureSeen.store(true);
    return 1;
  }
  return LoaderExecLoop();
}

namespace {
void ExecTexts(const char** prepend, const char** append) {
  *prepend = ExecStackPrependText();
  *append = ExecStackAppendText();
}
}  // namespace

s32 LoaderMain() {
  vktStateBlockInit(STATE_LOADER, nullptr, 0);
  // Has to be in place before LoaderInit, whose startup loads the configuration and may ask for
  // the texts of the newest stack entry.
  ConfigInstallExecTextsSource(&ExecTexts);
  LoaderHeapInit();
  if (LoaderInit() != 0) {
    LoaderTerminate();
    LoaderHeapTerminate();
    return 1;
  }
  s32 result = LoaderRun();
  // LoaderRun can fail before the exec loop took the runtime down.
  if (SubsystemMask() != 0) LoaderTerminate();
  while (g_loader.count > 0) ExecStackPop();
  vktStateBlockClear(STATE_LOADER, nullptr, 0);
  LoaderHeapTerminate();
  vktStateBlockClearAll();
  return result;
}

// The runtime's own extensions, registered when the Ext module starts, and the
// extension libraries of the "extensions" folder beside the host program.
#include "core/api/api_table.h"
#include "core/config/config.h"
#include "core/debug/debug_heap.h"
#include "core/os/os_extensions.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/file/file.h"
#include "core/library/library.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "platform/library.h"

// Registrations owned by other modules; each module's own definition replaces
// its weak stand-in, so an extension exists exactly when its module is built.
#define WEAK __attribute__((weak))
WEAK void WindowExtRegister() {}
WEAK void HighResTimerExtRegister() {}
WEAK void SoundRecordExtRegister() {}
WEAK void DeviceServicesExtRegister() {}
WEAK void CameraExtRegister() {}
WEAK void SocketOptExtRegister() {}
WEAK void vktTestExtRegister() {}
WEAK void Win32SurfaceReset(void*, void*, void*) {}
WEAK intptr_t MainWindowProcedure(void*, u32, uintptr_t, intptr_t) { return 0; }
// The desktop's contacts, image picker, clipboard, compass and location.
WEAK void vktContactsExtRegister() {}
WEAK void vktCompassExtRegister() {}
WEAK void vktClipboardExtRegister() {}
WEAK void vktImagePickerExtRegister() {}
WEAK void vktLocationExtRegister() {}

namespace {

// The registry counts in bytes, so eight entries become 64 bytes where pointers are 8 bytes wide.
// With no flags, init, terminate or global data, the first lookup has nothing to set up.
void RegisterTable(const char* name, const void* const* entries, s32 count) {
  ExtRegister(name, entries, count * static_cast<s32>(sizeof(void*)), nullptr, nullptr, nullptr, 0);
}

// "Win32DataDirChange": maps both the rom and the ram drive to one folder.
char g_dataDir[256];
// Returns 1 for a null folder, otherwise the two drive results OR-ed together. The ram drive is
// set even when the rom drive failed, and a failure of either one shows in the result.
s32 DataDirChange(const char* folder) {
  if (!folder) return 1;
  vktStrLCpy(g_dataDir, folder, sizeof g_dataDir);
  s32 result = vktFileDriveSetFolder("rom://", g_dataDir);
  return vktFileDriveSetFolder("ram://", g_dataDir) | result;
}

void* const kWin32Surface[1] = {reinterpret_cast<void*>(&Win32SurfaceReset)};
void* const kWin32UIProcessMessage[1] = {reinterpret_cast<void*>(&MainWindowProcedure)};
void* const kWin32DataDirChange[1] = {reinterpret_cast<void*>(&DataDirChange)};

// The registration callback some services take reports a result.
s32 RegisterReporting(const char* name, const void* table, s32 size, const u32* flags, s32 (*init)(), void (*terminate)(),
                      s32 globalDataSize) {
  ExtRegister(name, table, size, flags, init, terminate, globalDataSize);
  // ExtRegister returns nothing, so 0 tells the service only that the call was made, not that an
  // entry was added.
  return 0;
}

void RegisterVfs() {
  const vktVFSExtension* vfs = vktVFSExtensionGet();
  if (vfs) RegisterTable(vfs->name, vfs->entries, vfs->entryCount);
}

}  // namespace

s32 ExtRegisterBuiltins() {
  vktStateBlockInit(STATE_EXT, nullptr, 0);
  // Installed before the early return below, because ExtTerminateAll takes the finder away and a
  // repeated start must put it back in any case.
  ErrorInstallExtSlotFinder(&ExtErrorSlot);
  // Both the module start and a lookup on an empty registry come here. Without this check the
  // second call would add each built-in again and use up capacity.
  if (ExtRegisteredCount() > 0) return 0;
  RegisterTable("vktLibrary", kVktLibraryExtTable, 8);
  // The same table under a second name. The spelling is a lookup key: correcting it would change
  // the hash, and callers using this name would no longer find it.
  RegisterTable("vktExtLoadLibaray", kVktLibraryExtTable, 8);
  WindowExtRegister();
  RegisterVfs();
  DebugHeapRegister(&RegisterReporting);
  OSExecRegister(&RegisterReporting);
  HighResTimerExtRegister();
  OSReadStringRegister(&RegisterReporting);
  vktThreadExtRegister(&ExtRegister);
  SoundRecordExtRegister();
  DeviceServicesExtRegister();
  vktContactsExtRegister();
  vktCompassExtRegister();
  vktClipboardExtRegister();
  vktImagePickerExtRegister();
  vktLocationExtRegister();
  CameraExtRegister();
  SocketOptExtRegister();
  vktTestExtRegister();
  RegisterTable("Win32Surface", kWin32Surface, 1);
  RegisterTable("Win32UIProcessMessage", kWin32UIProcessMessage, 1);
  RegisterTable("Win32DataDirChange", kWin32DataDirChange, 1);
  return 0;
}

// Defined in ext_registry.cpp and not declared in its header.
void ExtAttachLibraryToLast(void* library);

namespace {

using KvMainFunction = const char* (*)(const AppApiTable*);
using RegisterExtFunction = void (*)();

// The length test keeps name + n - 3 inside the string and refuses a bare ".so". For "a.so", n is
// 4 and the comparison starts at index 1.
bool HasSharedObjectName(const char* name) {
  s32 n = vktStrLen(name);
  return n > 3 && vktStrCmp(name + n - 3, ".so") == 0;
}

void LoadOne(const char* folder, const char* name) {
  char path[512];
  // The longest case fits: a folder of at most 254 characters, the slash and a name of at most 255
  // make 510, plus the terminator.
  vktSnprintf(path, sizeof path, "%s/%s", folder, name);
  // An extension runs with the host's rights: only a regular shared object
  // that nobody but its owner may change is loaded.
  if (!HasSharedObjectName(name) || !vkt::platform::LibraryFileIsTrusted(path)) return;
  void* library = vkt::platform::LibraryOpen(path);
  if (!library) return;
  auto kvMain = reinterpret_cast<KvMainFunction>(vkt::platform::LibrarySymbol(library, "_KvMain"));
  auto registerExt = reinterpret_cast<RegisterExtFunction>(vkt::platform::LibrarySymbol(library, "RegisterExt"));
  // Both entry points are required: the first receives the API table, the second makes the
  // ExtRegister calls. A library lacking either is closed before any of its code is called from
  // here.
  if (!kvMain || !registerExt) {
    vkt::platform::LibraryClose(library);
    return;
  }
  const char* problem = nullptr;
  {
    ErrorSuppressScope quiet;
    // The table lives in this block and is released before RegisterExt runs, so a library must not
    // keep its address.
    AppApiTable table{};
    if (ApiTablePrepare(&table) == 0) problem = kvMain(&table);
    ApiTableRelease(&table);
  }
  // A string returned from the library is its reason for refusing to start. It is shown, and
  // RegisterExt is not called, so no entry appears.
  if (problem) {
    vktDebugErrorShow(0, problem);
    return;
  }
  registerExt();
  // Must follow registerExt directly: the handle goes to the newest entry. When a library
  // registers several extensions, only the last one holds the handle.
  ExtAttachLibraryToLast(library);
  vktDebugOutputString("Loaded extension library ");
  vktDebugOutputString(path);
  vktDebugOutputString("\n");
}

}  // namespace

void ExtLoadDlls() {
  char self[512];
  // The address of this very function identifies the binary that contains the runtime. A path such
  // as /a/b/host is cut at its last slash, and the folder becomes /a/b/extensions.
  if (!vkt::platform::LibraryPathOfAddress(reinterpret_cast<const void*>(&ExtLoadDlls), self, sizeof self)) return;
  char* slash = vktStrRChr(self, '/');
  if (!slash) return;
  *slash = 0;
  char folder[256];
  if (vktSnprintf(folder, sizeof folder, "%s/extensions", self) >= static_cast<s32>(sizeof folder) - 1) return;
  char listPath[300];
  vktSnprintf(listPath, sizeof listPath, "raw://%s", folder);
  vktFileList* list;
  {
    ErrorSuppressScope quiet;
    list = vktFileListDirectory(listPath);
  }
  if (!list) return;
  char name[256];
  // Files are loaded in listing order. If two libraries register the same name, the later one is
  // found first.
  while (vktFileListNext(list, name, sizeof name) == 0) {
    if (vktStrCmp(name, ".") == 0 || vktStrCmp(name, "..") == 0) continue;
    LoadOne(folder, name);
  }
  vktFileListClose(list);
}

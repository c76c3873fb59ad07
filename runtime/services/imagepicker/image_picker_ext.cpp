// The built-in extension "vktImagePicker": asks the person for image or video
// files through the desktop's open-file dialog and keeps what was chosen as
// "raw://" paths with a media type guessed from the file's extension.
#include <cstdarg>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "display/window/main_window.h"
#include "platform/file_chooser.h"
#include "services/imagepicker/image_picker_types.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_image_picker.h"

namespace pf = vkt::platform;

namespace {

// Runs an external file dialog and keeps the chosen files as an array of results in the
// extension's global data. Pick checks its arguments, builds a request, waits in RunChooser and
// appends each path through AddResult; ResultCount and Result then read the array. Results pile up
// over several Pick calls until Clear, Init or Terminate frees them. The array and its path
// strings come from the OS allocator and belong to the extension.
constexpr const char* kName = "vktImagePicker";
constexpr const char* kChooserSetting = "FileChooserProgram";
constexpr const char* kDefaultChooser = "zenity";
constexpr s32 kRefusedFilter = 7;

// The extension's global data: the results, kept until cleared.
struct PickerGlobal {
  vktImagePickerResult* results;
  s32 count;
  s32 capacity;
};

u32 Hash() {
  static const u32 hash = ExtNameHash(kName);
  return hash;
}

PickerGlobal* Global() { return static_cast<PickerGlobal*>(ExtGlobalDataGet(Hash())); }

void Fail(s32 code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Fail(s32 code, const char* format, ...) {
  char detail[128];
  va_list args;
  va_start(args, format);
  vktVsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  // Passed through %s because detail may hold percent signs from a file path or the chooser's
  // message.
  ErrorReport(s32(Hash()), code, 1, "%s", detail);
}

// Path strings are freed before the array that holds their pointers. Resetting all three fields
// lets AddResult start again from an empty array. Init calls this too, so count and results must
// already hold valid values, such as zeros, by then.
void ClearResults(PickerGlobal* global) {
  if (!global) return;
  for (s32 i = 0; i < global->count; ++i) vktFreeOS(global->results[i].path);
  vktFreeOS(global->results);
  global->results = nullptr;
  global->count = 0;
  global->capacity = 0;
}

// Appends "raw://" + the host path; false (MEM) when memory runs out.
bool AddResult(PickerGlobal* global, const std::string& hostPath) {
  if (global->count == global->capacity) {
    // Grows by one entry and may move the array, so a pointer from Result must not be kept across
    // a Pick that adds files.
    auto* grown = static_cast<vktImagePickerResult*>(
        vktReallocOS(global->results, sizeof(vktImagePickerResult) * size_t(global->capacity + 1)));
    if (!grown) {
      Fail(VKT_IMAGEPICKER_ERR_MEM, "VKT_IMAGEPICKER_ERR_MEM");
      return false;
    }
    global->results = grown;
    // Capacity moves before the path is copied; if that copy fails, count is unchanged and the
    // spare slot serves the next AddResult.
    ++global->capacity;
  }
  std::string path = "raw://" + hostPath;
  auto* copy = static_cast<char*>(vktMallocOS(path.size() + 1));
  if (!copy) {
    Fail(VKT_IMAGEPICKER_ERR_MEM, "VKT_IMAGEPICKER_ERR_MEM");
    return false;
  }
  vktMemCpy(copy, path.c_str(), path.size() + 1);
  vktImagePickerResult& result = global->results[global->count++];
  result.type = ImagePickerGuessType(path.c_str());
  result.path = copy;
  // For /home/a.png the path has 6 + 11 characters, so pathSize is 18 with the terminator.
  result.pathSize = s32(path.size() + 1);
  result.typeGuessed = 1;
  return true;
}

std::string ChooserProgram() {
  char program[256] = "";
  ErrorSuppressScope quiet;
  // A setting that cannot be read and an empty one both fall back to the default program.
  if (ConfigGetRuntimeString(kChooserSetting, program) != 0 || !program[0]) return kDefaultChooser;
  return program;
}

// The dialog waits for the person: other runtime threads go on meanwhile.
pf::FileChooserResult RunChooser(const pf::FileChooserRequest& request) {
  // The steps are undone in reverse order. depth carries the lock's nesting from the release to
  // the reacquire, so the caller gets back the hold it had before the dialog.
  ThreadBlockBegin();
  u32 depth = RuntimeLockReleaseForWait();
  pf::FileChooserResult result = pf::FileChooserRun(request);
  RuntimeLockReacquireAfterWait(depth);
  ThreadBlockEnd();
  return result;
}

bool ArgumentsRefused(s32 filter, s32 limit) {
  if (filter != kRefusedFilter && limit >= 0) return false;
  Fail(VKT_IMAGEPICKER_ERR_PARAM, "VKT_IMAGEPICKER_ERR_PARAM");
  return true;
}

s32 Init() {
  ClearResults(Global());
  return 0;
}
void Terminate() { ClearResults(Global()); }

const char* ErrorGetStringEntry() { return ErrorGetString(s32(Hash())); }
s32 ErrorGetEntry() { return ErrorGet(s32(Hash())); }

// Returns the number of files added by this call, not the total held: 0 when the dialog ended
// without a choice, -1 on failure.
s32 Pick(s32 filter, s32 limit) {
  if (ArgumentsRefused(filter, limit)) return -1;
  pf::FileChooserRequest request;
  if (!ImagePickerFilters(filter, &request.filters)) return -1;
  PickerGlobal* global = Global();
  if (!global) return -1;
  request.program = ChooserProgram();
  request.multiple = limit != 1;
  // The dialog belongs to the main window when there is one on the screen.
  pf::NativeWindow owner;
  if (WindowMainExists() && WindowGetNative(pf::kMainView, &owner)) request.parentWindow = owner.x11Window;
  pf::FileChooserResult chosen = RunChooser(request);
  if (chosen.outcome != pf::FileChooserOutcome::Chosen) {
    Fail(VKT_IMAGEPICKER_ERR_CANCELLED, "%s",
         chosen.detail.empty() ? "VKT_IMAGEPICKER_ERR_CANCELLED" : chosen.detail.c_str());
    return 0;
  }
  if (chosen.paths.size() == 1) {
    const std::string& path = chosen.paths[0];
    if (path.size() > VKT_IMAGEPICKER_PATH_MAX) return -1;
    return AddResult(global, path) ? 1 : -1;
  }
  s32 added = 0;
  for (const std::string& path : chosen.paths) {
    if (path.size() > VKT_IMAGEPICKER_PATH_MAX) {
      size_t slash = path.rfind('/');
      std::string folder = path.substr(0, slash);
      std::string name = path.substr(slash + 1);
      Fail(VKT_IMAGEPICKER_ERR_MEM, "File path longer than %d (%d): %s//%s", VKT_IMAGEPICKER_PATH_MAX,
           s32(path.size()), folder.c_str(), name.c_str());
      return -1;
    }
    // Entries added before a failure stay in the results, though the call returns -1.
    if (!AddResult(global, path)) return -1;
    ++added;
  }
  return added;
}

s32 PickOther(s32 filter, s32 limit) {
  // Checked first, so bad arguments give the parameter error and good ones the unsupported error.
  if (ArgumentsRefused(filter, limit)) return -1;
  Fail(VKT_IMAGEPICKER_ERR_UNSUPPORTED, "VKT_IMAGEPICKER_ERR_UNSUPPORTED");
  return -1;
}

s32 ResultCount() {
  PickerGlobal* global = Global();
  return global ? global->count : 0;
}

const vktImagePickerResult* Result(s32 index) {
  PickerGlobal* global = Global();
  if (!global || index < 0 || index >= global->count) {
    Fail(VKT_IMAGEPICKER_ERR_PARAM, "VKT_IMAGEPICKER_ERR_PARAM");
    return nullptr;
  }
  // Points into the extension's own array: the caller must not free it, and Clear makes it stale.
  return &global->results[index];
}

s32 Clear() {
  ClearResults(Global());
  return 0;
}

s32 SaveToGallery(const char*) {
  Fail(VKT_IMAGEPICKER_ERR_UNAVAIL, "save to gallery is only supported on iOS and WP8");
  return 1;
}

const vktImagePickerExt kTable = {
    &ErrorGetStringEntry, &ErrorGetEntry, &Pick, &PickOther, &ResultCount, &Result, &Clear, &SaveToGallery,
};
static_assert(sizeof kTable == 8 * sizeof(void*), "vktImagePicker has 8 functions");

}  // namespace

void vktImagePickerExtRegister() {
  ExtRegister(kName, &kTable, s32(sizeof kTable), nullptr, &Init, &Terminate, s32(sizeof(PickerGlobal)));
}

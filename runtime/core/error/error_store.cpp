/*
 * Keeps the last error of each module per thread and turns module and code into text. ErrorSet
 * writes to a slot of the calling thread's record, or to process-wide fallback values when the
 * thread has no record. A record takes errors only while its errorDepth is above 0, so a new
 * zero-filled one stays silent until ErrorDepthRaise. ErrorGet takes the code and clears it, while
 * ErrorPeek and ErrorGetString leave the slot as it is.
 */
#include "core/error/error_store.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "core/text/text.h"

namespace {

// Module name by slot id; null where the id has no module.
const char* ModuleName(s32 module) {
  switch (module) {
// Builds the case label and the text from one word: FILE gives the case VKT_MODULE_FILE returning
// "FILE".
#define VKT_MODULE_NAME(name) \
  case VKT_MODULE_##name:     \
    return #name;
    VKT_MODULE_NAME(DEVICE) VKT_MODULE_NAME(FILE) VKT_MODULE_NAME(SURFACE) VKT_MODULE_NAME(AUDIO)
    VKT_MODULE_NAME(POINTER) VKT_MODULE_NAME(DEBUG) VKT_MODULE_NAME(VIDEO) VKT_MODULE_NAME(MEMORY)
    VKT_MODULE_NAME(SOUND) VKT_MODULE_NAME(SOCKET) VKT_MODULE_NAME(KEYBOARD) VKT_MODULE_NAME(TIMER)
    VKT_MODULE_NAME(SECURESTORAGE) VKT_MODULE_NAME(VIBRA) VKT_MODULE_NAME(CONFIG) VKT_MODULE_NAME(GL)
    VKT_MODULE_NAME(COMPRESSION) VKT_MODULE_NAME(CRYPTO) VKT_MODULE_NAME(EXT) VKT_MODULE_NAME(ACCELEROMETER)
#undef VKT_MODULE_NAME
    default:
      return nullptr;
  }
}

struct NamedError {
  s32 module;
  s32 code;
  const char* name;
};

// Expanded from the shared error list, so a name follows its entry: module DEVICE with name PARAM
// reads "VKT_DEVICE_ERR_PARAM".
constexpr NamedError kNamedErrors[] = {
#define VKT_ERROR(module, name, code) {VKT_MODULE_##module, code, "VKT_" #module "_ERR_" #name},
    VKT_ERROR_LIST
#undef VKT_ERROR
};

std::atomic<ErrorExtSlotFinder> g_extSlotFinder{nullptr};

// Last error of a thread without a record (the message thread).
std::atomic<s32> g_fallbackModule{0}, g_fallbackCode{0}, g_fallbackSeverity{0};

// Names for ids without a table entry ("unknown error on deviceFILE").
char g_unknownNames[VKT_MODULE_SLOT_COUNT][48];
std::atomic<bool> g_unknownNamesReady{false};

void BuildUnknownNames() {
  if (g_unknownNamesReady.load(std::memory_order_acquire)) return;
  for (s32 id = 0; id < VKT_MODULE_SLOT_COUNT; ++id) {
    const char* module = ModuleName(id);
    vktSnprintf(g_unknownNames[id], sizeof g_unknownNames[id], "unknown error on device%s", module ? module : "");
  }
  // Stored with release after the last name is written and read with acquire above, so a thread
  // that sees the flag set also sees finished names.
  g_unknownNamesReady.store(true, std::memory_order_release);
}

// Ids inside the slot range need a thread record. Ids outside it go to the installed finder, which
// works without one. Null means there is nowhere to keep the error, and callers must check for it.
ErrorSlot* FindSlot(ThreadRecord* record, s32 module) {
  if (module >= 0 && module < VKT_MODULE_SLOT_COUNT) return record ? &record->slots[module] : nullptr;
  ErrorExtSlotFinder finder = g_extSlotFinder.load();
  return finder ? finder(static_cast<u32>(module)) : nullptr;
}

void SetDetailV(const char* format, va_list args) {
  ThreadRecord* record = ThreadRecordGet();
  if (!record) return;
  // A null format clears the detail; ErrorReport relies on this to report an error without the
  // text of an earlier one.
  if (!format) {
    record->detail[0] = 0;
    return;
  }
  vktVsnprintf(record->detail, sizeof record->detail, format, args);
}

}  // namespace

const char* ErrorName(s32 module, s32 code) {
  // Ids without a module leave here with an empty name, so only known modules index the table of
  // unknown names below.
  if (!ModuleName(module)) return "";
  for (const NamedError& e : kNamedErrors)
    if (e.module == module && e.code == code) return e.name;
  BuildUnknownNames();
  return g_unknownNames[module];
}

void ErrorSetDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SetDetailV(format, args);
  va_end(args);
}

void ErrorSetDetailText(const char* text) {
  ThreadRecord* record = ThreadRecordGet();
  if (!record) return;
  vktStrLCpy(record->detail, text ? text : "", sizeof record->detail);
}

void ErrorSet(s32 module, s32 code, s32 severity) {
  ThreadRecord* record = ThreadRecordGet();
  if (!record) {
    g_fallbackModule.store(module);
    g_fallbackCode.store(code);
    g_fallbackSeverity.store(severity);
    return;
  }
  if (record->errorDepth <= 0) return;
  // Errors raised while the text is built are dropped.
  --record->errorDepth;
  if (ErrorSlot* slot = FindSlot(record, module)) {
    char text[128];
    s32 n = vktSnprintf(text, sizeof text, "%s in %p", ErrorName(module, code), record->currentEntry);
    // The detail is added only if at least one more character fits in the 128 bytes; otherwise the
    // text stays as name and entry address.
    if (record->detail[0] && n < static_cast<s32>(sizeof text) - 1)
      vktSnprintf(text + n, static_cast<s32>(sizeof text) - n, " - %s", record->detail);
    std::memcpy(slot->text, text, sizeof text);
    slot->code = code;
    slot->severity = severity;
  }
  ++record->errorDepth;
}

void ErrorReport(s32 module, s32 code, s32 severity, const char* detailFormat, ...) {
  va_list args;
  va_start(args, detailFormat);
  SetDetailV(detailFormat, args);
  va_end(args);
  ErrorSet(module, code, severity);
}

s32 ErrorGet(s32 module) {
  ErrorSlot* slot = FindSlot(ThreadRecordGet(), module);
  if (!slot) return 0;
  s32 code = slot->code;
  // Only the code is cleared. The text stays, so ErrorGetString still returns it after the code
  // was taken.
  slot->code = 0;
  return code;
}

s32 ErrorPeek(s32 module, const char** text) {
  ErrorSlot* slot = FindSlot(ThreadRecordGet(), module);
  // Points into the slot itself, so the next error of that module on this thread changes the text
  // under the caller.
  if (text) *text = slot ? slot->text : "";
  return slot ? slot->code : 0;
}

const char* ErrorGetString(s32 module) {
  ErrorSlot* slot = FindSlot(ThreadRecordGet(), module);
  return slot ? slot->text : "";
}

// Lowers the depth by one, so a depth of 1 becomes 0 and errors are dropped until
// ErrorSuppressEnd. Calls nest, and each needs its matching end on the same thread, or the
// thread's depth stays shifted.
void ErrorSuppressBegin() {
  if (ThreadRecord* record = ThreadRecordGet()) {
    --record->errorDepth;
    ++record->internalCalls;
  }
}

void ErrorSuppressEnd() {
  if (ThreadRecord* record = ThreadRecordGet()) {
    ++record->errorDepth;
    --record->internalCalls;
  }
}

void ErrorDepthRaise() {
  if (ThreadRecord* record = ThreadRecordGet()) ++record->errorDepth;
}

void ErrorDepthLower() {
  if (ThreadRecord* record = ThreadRecordGet()) --record->errorDepth;
}

ErrorFallback ErrorFallbackTake() {
  // Each value is read and zeroed in one step, so a second take returns zeros unless a new error
  // came in between. The three are exchanged one after another, not as a unit.
  ErrorFallback f{g_fallbackModule.exchange(0), g_fallbackCode.exchange(0), g_fallbackSeverity.exchange(0)};
  return f;
}

void ErrorInstallExtSlotFinder(ErrorExtSlotFinder finder) { g_extSlotFinder.store(finder); }

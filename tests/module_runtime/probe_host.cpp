// The probe module's host (see probe_host.h).
#include "probe_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/api/api_table.h"

namespace probe_host {
namespace {

Log* g_log = nullptr;
thread_local s32 t_threadId = 4000;

void Record(std::string event) { g_log->events.push_back(std::move(event)); }

void* RecordingMallocBase(size_t size) {
  Record("malloc:" + std::to_string(size));
  if (size == g_log->failMallocSize) return nullptr;
  return std::malloc(size ? size : 1);
}
void* RecordingReallocBase(void* block, size_t size) {
  Record("realloc:" + std::to_string(size));
  return std::realloc(block, size ? size : 1);
}
void RecordingFreeBase(void* block) { std::free(block); }

s32 g_currentHeap = 0;
s32 RecordingMemoryGetInt(s32 property) { return property == 0 ? g_currentHeap : -1; }
s32 RecordingMemorySetInt(s32 property, s32 value) {
  if (property != 0) return 1;
  Record("heap:" + std::to_string(value));
  g_currentHeap = value;
  return 0;
}
s32 RecordingSetUserMemMgr(const vktUserMemMgr* manager) {
  Record("usermem");
  g_log->managers.push_back(*reinterpret_cast<const UserMemoryManager*>(manager));
  return 0;
}
s32 RecordingDeviceSetInt(s32 property, s32 value) {
  Record("device:" + std::to_string(property) + "=" + std::to_string(value));
  return 0;
}
void RecordingDebugOutputString(const char* text) { Record(text); }
s32 RecordingDebugErrorShow(s32, const char* text) {
  Record(std::string("error:") + text);
  return 0;
}

s32 ThreadGetCurrent() { return t_threadId; }
u32 FoldedHash(const char* name) {
  u32 hash = 5381;
  for (; *name; ++name) hash = hash * 33u + static_cast<u8>(*name >= 'A' && *name <= 'Z' ? *name + 32 : *name);
  return hash;
}
// Offers a vktThread extension whose only live entry is entry 4, the descriptor.
s32 OfferingExtGetHash(u32 hash, void* out, s32 size) {
  if (!g_log->threadExtension || hash != FoldedHash("vktThread")) return 1;
  void* entries[19] = {};
  entries[4] = reinterpret_cast<void*>(ThreadGetCurrent);
  if (size > static_cast<s32>(sizeof(entries))) return 1;
  if (out) std::memcpy(out, entries, static_cast<size_t>(size));
  return 0;
}

}  // namespace

void SetThreadId(s32 id) { t_threadId = id; }

ProbeModule::ProbeModule(Log& log) : log_(log) {
  g_log = &log_;
  g_currentHeap = 0;
}

ProbeModule::~ProbeModule() {
  Unload();
  g_log = nullptr;
}

bool ProbeModule::Load(const char* path) {
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    std::fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
    return false;
  }
  entry_ = reinterpret_cast<const char* (*)(const AppApiTable*)>(dlsym(handle_, "_KvAppEntry"));
  if (!entry_ || ApiTableBuild(&table_) != 0) return false;
  auto replace = [this](s32 index, auto function) { table_.entries[index] = reinterpret_cast<void*>(function); };
  replace(API_INDEX_vktMallocBase, RecordingMallocBase);
  replace(API_INDEX_vktReallocBase, RecordingReallocBase);
  replace(API_INDEX_vktFreeBase, RecordingFreeBase);
  replace(API_INDEX_vktMemoryGetInt, RecordingMemoryGetInt);
  replace(API_INDEX_vktMemorySetInt, RecordingMemorySetInt);
  replace(API_INDEX_vktMemorySetUserMemMgr, RecordingSetUserMemMgr);
  replace(API_INDEX_vktDeviceSetInt, RecordingDeviceSetInt);
  replace(API_INDEX_vktDebugOutputString, RecordingDebugOutputString);
  replace(API_INDEX_vktDebugErrorShow, RecordingDebugErrorShow);
  replace(API_INDEX_vktExtGetHash, OfferingExtGetHash);
  return true;
}

const char* ProbeModule::Bind() { return entry_(&table_); }

void ProbeModule::Run() { entry_(nullptr); }

void ProbeModule::Unload() {
  if (table_.entries) ApiTableRelease(&table_);
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  entry_ = nullptr;
}

int Count(const Log& log, const std::string& text) {
  return static_cast<int>(std::count(log.events.begin(), log.events.end(), text));
}

int Find(const Log& log, const std::string& text) {
  auto found = std::find(log.events.begin(), log.events.end(), text);
  return found == log.events.end() ? -1 : static_cast<int>(found - log.events.begin());
}

}  // namespace probe_host

// Leak checking in sanitizer builds: each load of a module leaves two kinds of
// blocks behind by design. Its C++ runtime's emergency exception pool lives on
// the process heap until the process ends, and the C-library layer's
// per-thread blocks live in runtime heap 7, which the runtime resets per run
// (here the recorders stand for that heap with the process heap).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

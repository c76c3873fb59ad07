/*
 * Starts an in-process runtime for each test and replaces three of its API bindings with functions
 * that record what passes through them. SetUp installs these once the runtime is up and clears the
 * records last, so that output from its own steps is dropped. The extension lookup still reaches
 * the real function, whose pointer is saved first.
 */
#include "framework_fixture.h"

#include "krcore/debug/krIDebug.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_static_init.h"
#include "test_extension_registry.h"

namespace frameworktest {
namespace {

void* g_realExtGetHash = nullptr;

void CaptureOutput(const char* text) { DebugOutput().push_back(text ? text : ""); }
s32 CaptureAssert(s32, const char* text) {
  AssertsShown().push_back(text ? text : "");
  return 0;
}
s32 CountingExtGetHash(u32 hash, void* out, s32 size) {
  ++ExtensionLookups();
  return reinterpret_cast<s32 (*)(u32, void*, s32)>(g_realExtGetHash)(hash, out, size);
}

}  // namespace

std::vector<std::string>& DebugOutput() {
  // Built on the first call, so the list exists whatever order other statics are initialised in.
  static std::vector<std::string> texts;
  return texts;
}
std::vector<std::string>& AssertsShown() {
  static std::vector<std::string> texts;
  return texts;
}
int& ExtensionLookups() {
  static int count = 0;
  return count;
}

void Framework::SetUp() {
  std::string why;
  ASSERT_TRUE(enginehost::Start({"[vkt]\n"}, &why)) << why;
  static bool initialisersRan = false;
  if (!initialisersRan) {
    KvStaticInitRunAll();
    initialisersRan = true;
  }
  // Every test starts as a fresh module load would: no extension bound yet,
  // and a registry that builds its built-ins again at the first lookup.
  windowsMouseExtClientReset();
  testext::Clear();
  // Has to be read before the binding is replaced; taken afterwards, it would make
  // CountingExtGetHash call itself without end.
  g_realExtGetHash = g_kvApiBindings[KV_API_INDEX_vktExtGetHash].function;
  g_kvApiBindings[KV_API_INDEX_vktExtGetHash].function = reinterpret_cast<void*>(&CountingExtGetHash);
  g_kvApiBindings[KV_API_INDEX_vktDebugOutputString].function = reinterpret_cast<void*>(&CaptureOutput);
  g_kvApiBindings[KV_API_INDEX_vktDebugAssertShow].function = reinterpret_cast<void*>(&CaptureAssert);
  DebugOutput().clear();
  AssertsShown().clear();
  ExtensionLookups() = 0;
}

void Framework::TearDown() {
  if (krIDebug::instanceFind()) krIDebug::destroy();
  testext::Clear();
  enginehost::Stop();
}

}  // namespace frameworktest

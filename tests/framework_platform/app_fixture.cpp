/*
 * Starts the in-process runtime for each test and swaps three entries of its binding table for
 * functions of this file. Debug text and asserts then collect in one string, which the tests read,
 * count or clear, and extension lookups pass through a filter that can refuse chosen hashes. These
 * globals are shared by all tests, so SetUp resets them each time. MessageRecorder separately logs
 * the messages offered to it by a dispatcher.
 */
#include "app_fixture.h"

#include "krappcore/krCSoftwareCursor.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_static_init.h"
#include "test_extension_registry.h"

namespace apptest {
namespace {

std::string g_output;
void* g_realExtGetHash = nullptr;
std::vector<u32> g_hidden;

void CaptureOutput(const char* text) { g_output += text ? text : ""; }
s32 CaptureAssert(s32, const char* text) {
  g_output += "ASSERT ";
  g_output += text ? text : "";
  g_output += "\n";
  return 0;
}
// A hidden hash returns 1 and leaves the out buffer untouched.
s32 FilteringExtGetHash(u32 hash, void* out, s32 size) {
  for (u32 hidden : g_hidden)
    if (hidden == hash) return 1;
  return reinterpret_cast<s32 (*)(u32, void*, s32)>(g_realExtGetHash)(hash, out, size);
}

}  // namespace

MessageRecorder::MessageRecorder(krIMessageDispatcher* dispatcher, std::vector<std::string> names, s32 rank)
    : krIMessageListener(rank), mDispatcher(dispatcher), mNames(std::move(names)) {
  messagesRegister();
}

void MessageRecorder::messagesRegister() {
  // Repeated calls do nothing, and without a dispatcher the flag stays false, so
  // messagesDeregister() never reaches a null pointer.
  if (mRegistered || !mDispatcher) return;
  for (const std::string& name : mNames) mDispatcher->listenerRegister(krCUniqueId(krStr(name)), this);
  mRegistered = true;
}

void MessageRecorder::messagesDeregister() {
  if (!mRegistered) return;
  for (const std::string& name : mNames) mDispatcher->listenerDeregister(krCUniqueId(krStr(name)), this);
  mRegistered = false;
}

bool MessageRecorder::messageProcess(const krCUniqueId& type, void* payload) {
  for (const std::string& name : mNames)
    if (krCUniqueId(krStr(name)) == type) seen.push_back(name);
  // Stored for every message, even one matching no name, so payloads and seen can differ in
  // length.
  payloads.push_back(payload);
  return false;
}

void AppFramework::SetUp() {
  std::string why;
  ASSERT_TRUE(platformhost::Start(Config(), &why)) << why;
  static bool initialisersRan = false;
  if (!initialisersRan) {
    KvStaticInitRunAll();
    initialisersRan = true;
  }
  windowsMouseExtClientReset();
  // The software cursor's switch is class-wide: a test that ran an
  // application with custom cursors on would leave it on for the next one.
  krCSoftwareCursor::customCursorsEnabledSet(false);
  g_hidden.clear();
  // Must be read before the slot is overwritten, or the filter would call itself without end.
  g_realExtGetHash = g_kvApiBindings[KV_API_INDEX_vktExtGetHash].function;
  g_kvApiBindings[KV_API_INDEX_vktExtGetHash].function = reinterpret_cast<void*>(&FilteringExtGetHash);
  g_kvApiBindings[KV_API_INDEX_vktDebugOutputString].function = reinterpret_cast<void*>(&CaptureOutput);
  g_kvApiBindings[KV_API_INDEX_vktDebugAssertShow].function = reinterpret_cast<void*>(&CaptureAssert);
  g_output.clear();
}

void AppFramework::TearDown() { platformhost::Stop(); }

std::string AppFramework::Output() { return g_output; }
void AppFramework::OutputClear() { g_output.clear(); }

int AppFramework::OutputCount(const std::string& text) {
  int count = 0;
  // Advancing by one character counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t at = g_output.find(text); at != std::string::npos; at = g_output.find(text, at + 1)) ++count;
  return count;
}

void AppFramework::ExtensionHide(u32 foldedNameHash) { g_hidden.push_back(foldedNameHash); }

}  // namespace apptest

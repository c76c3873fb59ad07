/*
 * Puts the runtime's thread calls under load from eight workers at once and reports the result as
 * six counts. ProbeStress fetches the extension table and resets the Worker records before it
 * creates a thread, because WorkerMain uses both from its first pass. The main thread publishes
 * descriptors and the workers publish their pass counts, and both cross threads through atomics.
 * After the timed run, half the workers are cancelled and joined.
 */
#include "probe_stress.h"

#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_name_hash.h"
#include "probe_gl.h"

namespace {

constexpr int kThreads = 8;

// The vktThread extension's table, in its order.
using ThreadCreate = s32 (*)(s32 (*)(void*), void*, void (*)(void*, void*), s32, void*);
using ThreadJoin = s32 (*)(s32, s32*);
using ThreadCancel = s32 (*)(s32);
using ThreadGetCount = s32 (*)();
using ThreadCallOnThread = s32 (*)(s32, void (*)(void*, void*), void*);
// Filled once, before the workers start, and only read afterwards. The code here calls slots 2
// (count), 3 (create), 7 (join), 8 (cancel) and 18 (call on thread).
void* g_thread[19];

// GL entry names: a new name makes a new thunk, a known one finds its thunk.
const char* const kGlNames[] = {
    "glActiveTexture", "glAttachShader", "glBindBuffer", "glBindFramebuffer", "glBindTexture",
    "glBlendFunc", "glBufferData", "glBufferSubData", "glClear", "glClearColor",
    "glCompileShader", "glCreateProgram", "glCreateShader", "glCullFace", "glDeleteBuffers",
    "glDeleteProgram", "glDeleteShader", "glDeleteTextures", "glDepthFunc", "glDepthMask",
    "glDisable", "glDrawArrays", "glDrawElements", "glEnable", "glEnableVertexAttribArray",
    "glFinish", "glFlush", "glFrontFace", "glGenBuffers", "glGenTextures",
    "glGetError", "glGetIntegerv", "glGetString", "glGetUniformLocation", "glLinkProgram",
    "glPixelStorei", "glReadPixels", "glScissor", "glShaderSource", "glTexImage2D",
    "glTexParameteri", "glTexSubImage2D", "glUniform1i", "glUniform4fv", "glUniformMatrix4fv",
    "glUseProgram", "glVertexAttribPointer", "glViewport",
};
constexpr int kGlNameCount = sizeof kGlNames / sizeof kGlNames[0];

struct Worker {
  int index;
  // 0 until the main thread has stored the created thread, and still 0 if creation failed; peers
  // skip such a worker.
  s32 descriptor;
  int stop;   // never set: the runtime's cancel and wind-down are what end them
  int loops;  // read by the main thread: atomic
  int callbacksRun;
  int thunks;
};
Worker g_workers[kThreads];

void Bump(void*, void* user) { ++static_cast<Worker*>(user)->callbacksRun; }

s32 WorkerMain(void* p) {
  auto* self = static_cast<Worker*>(p);
  int name = self->index * 5;
  while (!__atomic_load_n(&self->stop, __ATOMIC_RELAXED)) {
    vktDeviceYield(self->loops % 3 == 0 ? 1 : 0);
    // The offset runs from 1 to kThreads - 1, so a worker never picks itself: index 6 at loop 3
    // gives (6 + 1 + 3) % 8 = 2.
    Worker& other = g_workers[(self->index + 1 + self->loops % (kThreads - 1)) % kThreads];
    // The main thread may still be filling in the later descriptors.
    if (s32 target = __atomic_load_n(&other.descriptor, __ATOMIC_ACQUIRE))
      reinterpret_cast<ThreadCallOnThread>(g_thread[18])(target, Bump, &other);
    // Start positions are five names apart (0 to 35 of 48), so workers meet both new and known
    // names.
    if (eglGetProcAddress(kGlNames[name++ % kGlNameCount])) ++self->thunks;
    reinterpret_cast<ThreadGetCount>(g_thread[2])();
    if (self->loops % 16 == 0) vktDeviceYieldUntilEvent(1);
    // Counted last, so a value above 0 means one whole pass through the calls above.
    __atomic_fetch_add(&self->loops, 1, __ATOMIC_RELAXED);
  }
  return self->index;
}

}  // namespace

void ProbeStress() {
  char text[512];
  if (vktExtGetHash(vktNameHashFolded("vktThread"), g_thread, sizeof g_thread) != 0) {
    ProbeWriteFile("ram://stress.txt", "no vktThread extension\n");
    return;
  }
  s32 seconds = 3;
  vktConfigGetInt("probe", "seconds", &seconds);
  int created = 0;
  for (int i = 0; i < kThreads; ++i) g_workers[i] = Worker{i, 0, 0, 0, 0, 0};
  for (int i = 0; i < kThreads; ++i) {
    s32 descriptor = reinterpret_cast<ThreadCreate>(g_thread[3])(WorkerMain, &g_workers[i], nullptr, 0, nullptr);
    // The release store pairs with the acquire load in WorkerMain, which may already be running.
    __atomic_store_n(&g_workers[i].descriptor, descriptor, __ATOMIC_RELEASE);
    if (descriptor) ++created;
  }
  s32 counted = reinterpret_cast<ThreadGetCount>(g_thread[2])();
  u64 until = vktTimerGetMs() + static_cast<u64>(seconds) * 1000;
  while (vktTimerGetMs() < until) vktDeviceYield(10);

  int cancelled = 0, joined = 0;
  for (int i = 0; i < kThreads / 2; ++i)
    if (reinterpret_cast<ThreadCancel>(g_thread[8])(g_workers[i].descriptor) == 0) ++cancelled;
  // Joining starts only after all four cancels are requested, so the cancelled threads wind down
  // side by side.
  for (int i = 0; i < kThreads / 2; ++i) {
    s32 code = -1;
    if (reinterpret_cast<ThreadJoin>(g_thread[7])(g_workers[i].descriptor, &code) == 0) ++joined;
  }
  int working = 0;
  for (const Worker& w : g_workers)
    if (__atomic_load_n(&w.loops, __ATOMIC_RELAXED) > 0) ++working;
  std::snprintf(text, sizeof text, "created=%d\ncounted=%d\nworking=%d\ncancelled=%d\njoined=%d\nleft=%d\n", created,
                counted, working, cancelled, joined, reinterpret_cast<ThreadGetCount>(g_thread[2])());
  ProbeWriteFile("ram://stress.txt", text);
  // The other four are still running: the loader's wind-down cancels them.
}

// A game module for the host's end-to-end tests. What it does is chosen by
// the setting [probe] action, so one module serves every case:
//   result  writes ram://result.txt from bound entries and ends through vktDeviceExit(7)
//   push    queues "b.q86" with a configuration text and ends with exit code 200
//   after   writes ram://after.txt with the pushed setting and properties 15 and 23
//   ext     fetches the "TestExt" extension and writes ram://ext.txt
//   gl, fullscreen, frames   EGL and GLES through the host's entries (probe_gl.cpp)
//   crash   queues "b.q86" (its action from [probe] next, default "after";
//           run as that second application it queues "c.q86" with "after"),
//           then faults as [probe] fault says: null (a write through a null
//           pointer), divide (an integer division by zero), illegal, or
//           overflow (recursion until the stack's guard page); doublefree
//           (a block freed twice, which the C library's heap check ends
//           with an abort); message (a
//           write through a null pointer on the host's message thread,
//           while the module waits for it); or waits for the test's signal:
//           gl (inside GL calls, probe_gl.h) or wait (yielding, after
//           writing ram://waiting.txt)
//   audio   plays rom://audio/music/t.mp3 three times, counts the audio
//           callbacks and writes ram://audio.txt
//   raw     asks vktFileCheckExists about the raw:// paths of [probe] file,
//           folder and missing and writes the answers, with the file error
//           each left, to ram://raw.txt
//   errorbox shows the error dialog with all three buttons and writes the
//           button pressed to ram://errorbox.txt
//   stress  eight threads at once (probe_stress.h)
//   hold    writes the host folder of "tmp://" to ram://tmp.txt, then runs
//           until it is ended from outside

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kvcrt/api/kv_api.h"
#include "probe_gl.h"
#include "probe_stress.h"
#include "vkt/vkt_test_ext.h"

void ProbeWriteFile(const char* path, const char* text) {
  vktFile* file = vktFileOpen(path, "wb");
  if (!file) return;
  vktFileWrite(text, 1, std::strlen(text), file);
  vktFileClose(file);
}

namespace {

void Result() {
  char setting[256] = "";
  vktConfigGetString("probe", "text", setting);
  ProbeWriteFile("ram://roundtrip.txt", "round trip");
  char back[64] = "";
  if (vktFile* file = vktFileOpen("ram://roundtrip.txt", "rb")) {
    size_t n = vktFileRead(back, 1, sizeof back - 1, file);
    back[n] = 0;
    vktFileClose(file);
  }
  char text[512];
  std::snprintf(text, sizeof text, "config=%s\ninterface=%d\nprocessors=%d\nroundtrip=%s\n", setting,
                vktDeviceGetInt(9), vktDeviceGetInt(28) > 0 ? 1 : 0, back);
  ProbeWriteFile("ram://result.txt", text);
  vktDeviceExit(7);
}

void Push() {
  vktDeviceExecPushNext("b.q86", nullptr, "[probe]\naction=after\npushed=yes\n");
  vktDeviceExit(200);
}

void After() {
  char pushed[256] = "";
  vktConfigGetString("probe", "pushed", pushed);
  char text[256];
  std::snprintf(text, sizeof text, "pushed=%s\nprop15=%d\nprop23=%d\n", pushed, vktDeviceGetInt(15), vktDeviceGetInt(23));
  ProbeWriteFile("ram://after.txt", text);
}

// The test extension's table: its first entry returns 42, its second returns
// the plain address of the first, so the module can tell a thunk from it.
using AnswerFn = s32 (*)();
using SelfFn = void* (*)();

void Ext() {
  void* table[2] = {nullptr, nullptr};
  s32 result = vktExtGet("TESTEXT", table, sizeof table);
  char text[256];
  if (result != 0) {
    std::snprintf(text, sizeof text, "result=%d\n", result);
  } else {
    s32 answer = reinterpret_cast<AnswerFn>(table[0])();
    void* plain = reinterpret_cast<SelfFn>(table[1])();
    std::snprintf(text, sizeof text, "result=0\nanswer=%d\nthunked=%d\n", answer, table[0] != plain ? 1 : 0);
  }
  ProbeWriteFile("ram://ext.txt", text);
}


// Kept out of the optimiser's sight, so the faults happen at run time.
volatile int g_zero = 0;
int* volatile g_null = nullptr;

int Recurse(volatile char* previous) {
  volatile char frame[512];
  frame[0] = previous ? previous[0] : 1;
  if (g_zero == 1) return frame[0];  // never: the stack runs out first
  return Recurse(frame) + frame[1];
}

// The faults are meant: the undefined-behaviour checks of a sanitizer build
// would stop the module before the processor raises them.
[[gnu::no_sanitize_undefined]] void WriteThroughNull() { *g_null = 1; }

std::atomic<bool> g_moduleWaits{false};

// On the message thread: faults once the module has gone on to wait for it
// (with a moment's grace for its call to reach the wait). The grace is spun,
// not slept: a module calls nothing of the system but through the runtime,
// and the runtime is held by the waiting call.
intptr_t FaultOnMessageThread(intptr_t, intptr_t) {
  while (!g_moduleWaits.load()) {
  }
  for (volatile int spin = 0; spin < 20'000'000;) spin = spin + 1;
  WriteThroughNull();
  return 0;
}

// The fault comes on the message thread while the module waits for it inside
// a call into the runtime, holding the runtime as every such call does.
void FaultOnMessageThreadWhileWaiting() {
  vktTestExt test;
  std::memset(&test, 0, sizeof test);
  if (vktExtGet("vktTest", &test, sizeof test) != 0 || !test.osThreadCall || !test.osThreadReturn0) return;
  test.osThreadCall(&FaultOnMessageThread, 1, 0, 0);
  g_moduleWaits.store(true);
  test.osThreadReturn0();
}

// Yields until the test's signal ends the host (or the wait runs out).
void WaitForSignal() {
  ProbeWriteFile("ram://waiting.txt", "waiting\n");
  const u64 until = vktTimerGetMs() + 30000;
  while (vktTimerGetMs() < until) vktDeviceYield(10);
}

[[gnu::no_sanitize_undefined]] void Fault(const char* fault) {
  if (!std::strcmp(fault, "gl")) {
    ProbeGlWaits();
  } else if (!std::strcmp(fault, "message")) {
    FaultOnMessageThreadWhileWaiting();
  } else if (!std::strcmp(fault, "wait")) {
    WaitForSignal();
  } else if (!std::strcmp(fault, "divide")) {
    volatile int result = 100 / g_zero;
    (void)result;
  } else if (!std::strcmp(fault, "overflow")) {
    Recurse(nullptr);
  } else if (!std::strcmp(fault, "illegal")) {
    __builtin_trap();
  } else if (!std::strcmp(fault, "doublefree")) {
    void* volatile block = std::malloc(64);
    std::free(block);
    std::free(block);
  } else {
    WriteThroughNull();
  }
}

void Crash() {
  char pushed[256] = "";
  vktConfigGetString("probe", "pushed", pushed);
  char config[512];
  if (!std::strcmp(pushed, "yes")) {
    vktDeviceExecPushNext("c.q86", nullptr, "[probe]\naction=after\npushed=twice\n");
  } else {
    char next[256] = "after";
    vktConfigGetString("probe", "next", next);
    std::snprintf(config, sizeof config, "[probe]\naction=%s\npushed=yes\n", next);
    vktDeviceExecPushNext("b.q86", nullptr, config);
  }
  char fault[256] = "null";
  vktConfigGetString("probe", "fault", fault);
  Fault(fault);
  ProbeWriteFile("ram://survived.txt", "the fault did not stop the module\n");
}

s32 CountAudioEnd(void* system, void* user) {
  if (system && *static_cast<const s32*>(system) == 0) ++*static_cast<int*>(user);
  return 0;
}

void Audio() {
  static int ends = 0;
  s32 registered = vktAudioRegister(2, &CountAudioEnd, &ends);
  s32 played = vktAudioPlay("rom://audio/music/t.mp3", 3);
  u64 until = vktTimerGetMs() + 8000;
  while (vktAudioGetInt(1) != 0 && vktTimerGetMs() < until) vktDeviceYield(10);
  // The last pass's callback may still wait in the queue for this thread.
  for (int i = 0; i < 20; ++i) vktDeviceYield(10);
  char text[256];
  std::snprintf(text, sizeof text, "register=%d\nplay=%d\ncallbacks=%d\nstatus=%d\n", registered, played, ends,
                vktAudioGetInt(1));
  ProbeWriteFile("ram://audio.txt", text);
}

void Raw() {
  char text[512] = "";
  size_t length = 0;
  for (const char* key : {"file", "folder", "missing"}) {
    char path[256] = "";
    vktConfigGetString("probe", key, path);
    vktFileGetError();
    vktBool exists = vktFileCheckExists(path);
    length += size_t(std::snprintf(text + length, sizeof text - length, "%s=%d,%d\n", key, exists, vktFileGetError()));
  }
  ProbeWriteFile("ram://raw.txt", text);
}

void ErrorBox() {
  s32 pressed = vktDebugErrorShow(2, "The probe asks for an answer");
  char text[64];
  std::snprintf(text, sizeof text, "pressed=%d\n", pressed);
  ProbeWriteFile("ram://errorbox.txt", text);
}

void Hold() {
  char folder[512] = "";
  vktFileGetFileString("tmp://", 9, folder, sizeof folder);
  ProbeWriteFile("ram://tmp.txt", folder);
  for (;;) vktDeviceYield(50);
}

}  // namespace

int main(int, char**) {
  char action[256] = "";
  vktConfigGetString("probe", "action", action);
  if (!std::strcmp(action, "result")) Result();
  if (!std::strcmp(action, "push")) Push();
  if (!std::strcmp(action, "after")) After();
  if (!std::strcmp(action, "ext")) Ext();
  if (!std::strcmp(action, "gl")) ProbeGl();
  if (!std::strcmp(action, "fullscreen")) ProbeFullscreen();
  if (!std::strcmp(action, "frames")) ProbeFrames();
  if (!std::strcmp(action, "glscript")) ProbeGlScript();
  if (!std::strcmp(action, "raw")) Raw();
  if (!std::strcmp(action, "crash")) Crash();
  if (!std::strcmp(action, "audio")) Audio();
  if (!std::strcmp(action, "errorbox")) ErrorBox();
  if (!std::strcmp(action, "stress")) ProbeStress();
  if (!std::strcmp(action, "hold")) Hold();
  return 3;
}

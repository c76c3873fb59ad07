// Standard output, error and input (see kv_std_streams.h); the console lives
// in kv_console.cpp.
#include "kvcrt/kv_std_streams.h"

#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_console.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_pthread.h"
#include "kvcrt/kv_thread_specific.h"

namespace {

// Gathers standard output and error into lines, sends each to the runtime's debug output and any
// configured redirect file, and reads input from the console or a file. Each public function
// except KvStdStreamsEnd opens a StdScope, which tries to lock g_stdMutex and sets the streams up
// on first use. SetUp chooses the console or the redirect files, never both; console output is
// passed on at once and still goes through the line buffers.
struct StandardStreams {
  bool setUp;
  bool console;
  vktFile* redirect[3];           // output, error, input
  char* line[2];                  // output, error: kKvStdLineBytes each
  size_t lineLength[2];
};
StandardStreams g_std;
kvcrt::pthread_mutex_t g_stdMutex;

constexpr s32 kInput = 2;

void SetUp() {
  if (g_std.setUp) return;
  // Set before the work, so a console or file that fails to start is not tried again on every
  // call.
  g_std.setUp = true;
  s32 console = 0;
  if (vktConfigGetInt("VKT", "SysConsole", &console) == 0 && console != 0) {
    g_std.console = KvConsoleStart();
    if (g_std.console) return;
  }
  static const char* const kKeys[3] = {"SysStdOut", "SysStdErr", "SysStdIn"};
  static const char* const kModes[3] = {"w", "w", "r"};
  for (s32 i = 0; i < 3; ++i) {
    char path[256] = {};
    if (vktConfigGetString("vkt", kKeys[i], path) != 0 || !path[0]) continue;
    // Guarantees a terminator whatever the configuration call wrote.
    path[sizeof(path) - 1] = '\0';
    g_std.redirect[i] = vktFileOpen(path, kModes[i]);
  }
}

// Locks the standard-stream mutex when the thread extension is there.
struct StdScope {
  bool locked;
  // SetUp runs after the lock attempt, so with the lock held only one thread performs it. A failed
  // lock does not stop the call.
  StdScope() : locked(KvThreadExtensionAvailable() && kvcrt::pthread_mutex_lock(&g_stdMutex) == 0) { SetUp(); }
  ~StdScope() {
    if (locked) kvcrt::pthread_mutex_unlock(&g_stdMutex);
  }
};

// length must be below kKvStdLineBytes to leave room for the terminator. The redirect file gets a
// newline after every piece, including a long line sent in parts.
void SendLine(s32 stream, const char* text, size_t length) {
  char line[kKvStdLineBytes];
  std::memcpy(line, text, length);
  line[length] = '\0';
  vktDebugOutputString(line);
  if (vktFile* file = g_std.redirect[stream]) {
    if (length) vktFileWrite(line, length, 1, file);
    vktFileWrite("\n", 1, 1, file);
  }
}

}  // namespace

size_t KvStdStreamWrite(bool isError, const void* bytes, size_t n) {
  StdScope scope;
  const s32 stream = isError ? 1 : 0;
  if (g_std.console) KvConsoleOutput(static_cast<const char*>(bytes), n, false);

  if (!g_std.line[stream]) {
    g_std.line[stream] = static_cast<char*>(KvCrtMalloc(kKvStdLineBytes));
    // Claims all bytes as written, so a caller does not retry for lack of a buffer.
    if (!g_std.line[stream]) return n;
    std::memset(g_std.line[stream], 0, kKvStdLineBytes);
  }
  char* line = g_std.line[stream];
  size_t& length = g_std.lineLength[stream];
  // What does not fit in the line buffer is dropped.
  size_t take = kKvStdLineBytes - 1 - length;
  if (take > n) take = n;
  std::memcpy(line + length, bytes, take);
  length += take;

  // With "ab\ncd" buffered, length is 5: "ab" is sent, length drops by 3 to 2 and "cd" moves to
  // the front.
  for (char* newline; (newline = static_cast<char*>(std::memchr(line, '\n', length))) != nullptr;) {
    const size_t before = static_cast<size_t>(newline - line);
    SendLine(stream, line, before);
    length -= before + 1;
    std::memmove(line, newline + 1, length);
  }
  // Sends a long unfinished line early, so the next call finds room in the buffer.
  if (length >= kKvStdLineSendAt) {
    SendLine(stream, line, length);
    length = 0;
  }
  line[length] = '\0';
  return n;
}

size_t KvStdStreamRead(void* bytes, size_t n) {
  StdScope scope;
  if (g_std.console) return KvConsoleRead(static_cast<char*>(bytes), n);
  if (vktFile* file = g_std.redirect[kInput]) return vktFileRead(bytes, 1, n, file);
  // With neither console nor input file, reads report 0 bytes.
  return 0;
}

s32 KvStdStreamRefresh() {
  StdScope scope;
  if (g_std.console) KvConsoleRefresh();
  return 0;
}

// Takes no lock, since it destroys the mutex itself; no other thread may be using the streams.
void KvStdStreamsEnd() {
  if (g_std.console) KvConsoleEnd();
  for (vktFile*& file : g_std.redirect) {
    if (file) vktFileClose(file);
    file = nullptr;
  }
  for (char*& line : g_std.line) {
    KvCrtFree(line);
    line = nullptr;
  }
  // Clears setUp as well, so a later write or read sets the streams up afresh.
  g_std = {};
  if (g_stdMutex.initialised) kvcrt::pthread_mutex_destroy(&g_stdMutex);
  g_stdMutex = {};
}

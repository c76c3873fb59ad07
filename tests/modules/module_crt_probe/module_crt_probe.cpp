// The C-library probe: every fact it checks becomes a "name=value" line on
// vktDebugOutputString; the host test compares them. main returns 0.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_ext_clients.h"
#include "kvcrt/kv_pthread.h"
#include "kvcrt/kv_stdio.h"
#include "kvcrt/kv_stdlib.h"

namespace {

// Writes straight to the debug output, not through kvcrt's stdout, so a report can overtake text
// still held there. Text beyond 255 characters is cut.
void Report(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  vktDebugOutputString(line);
}

const char kSaved[] = "ram://save/x.txt";

// n copies of c (n < 5120), valid until the next call.
const char* Repeat(char c, int n) {
  static char text[5120];
  std::memset(text, c, static_cast<size_t>(n));
  text[n] = '\0';
  return text;
}

// The first block writes the nine bytes "hello 42\n" to kSaved; the read, stat and stream table
// checks below depend on that file.
void ProbeFiles() {
  kvcrt::FILE* out = kvcrt::fopen(kSaved, "w");
  Report("file.open=%d", out != nullptr);
  if (!out) return;
  Report("file.mode=%s", out->mode);
  Report("file.fprintf=%d", kvcrt::fprintf(out, "hello %d\n", 42));
  Report("file.close=%d", kvcrt::fclose(out));

  kvcrt::FILE* in = kvcrt::fopen(kSaved, "r");
  char bytes[8] = {};
  // Five bytes take "hello" and leave the rest of the zero-filled buffer as terminator. The fgetc
  // after it takes the space, and fgets later gets "42\n".
  Report("read.fread=%zu", kvcrt::fread(bytes, 1, 5, in));
  Report("read.bytes=%s", bytes);
  Report("read.fgetc=%d", kvcrt::fgetc(in));
  // 'Z' is not in the file, so reading it back proves that the byte came from the push-back and
  // not from a second read of the space.
  Report("read.ungetc=%d", kvcrt::ungetc('Z', in));
  Report("read.ftell=%ld", kvcrt::ftell(in));
  Report("read.after_ungetc=%c", kvcrt::fgetc(in));
  char rest[16] = {};
  Report("read.fgets=%d", kvcrt::fgets(rest, sizeof(rest), in) == rest);
  rest[std::strlen(rest) - 1] = '\0';  // without its newline
  Report("read.rest=%s", rest);
  // The end-of-file mark is set by a read that runs into the end, so this fgetc has to come before
  // feof.
  Report("read.end_fgetc=%d", kvcrt::fgetc(in));
  Report("read.feof=%d", kvcrt::feof(in));
  // Fifteen bytes go back, the sixteenth does not; they come out newest first.
  int pushed = 0;
  // Pushes 'a' to 'p'. With the sixteenth refused, the newest byte held is 'a' + 14 = 'o', which
  // the next fgetc should give.
  for (int i = 0; i < 16; ++i) pushed += kvcrt::ungetc('a' + i, in) != -1;
  Report("read.pushed=%d", pushed);
  Report("read.pushed_first=%c", kvcrt::fgetc(in));
  kvcrt::fclose(in);

  struct kvcrt::stat record {};
  Report("stat.result=%d", kvcrt::stat(kSaved, &record));
  Report("stat.size=%u", record.st_size);
  Report("stat.mode=%#x", record.st_mode);

  // Cleared first, so that the number reported below comes from the failing call and not from an
  // earlier one.
  kvcrt::Errno() = 0;
  Report("missing.fopen_null=%d", kvcrt::fopen("ram://save/missing.txt", "r") == nullptr);
  Report("missing.errno=%d", kvcrt::Errno());
  kvcrt::Errno() = 0;
  Report("missing.stat=%d", kvcrt::stat("ram://save/missing.txt", &record));
  Report("missing.stat_errno=%d", kvcrt::Errno());

  // A directory opens as a stream without a file: reads fail, the close succeeds.
  kvcrt::FILE* directory = kvcrt::fopen("ram://save", "r");
  Report("dir.open=%d", directory != nullptr);
  Report("dir.fread=%zu", kvcrt::fread(bytes, 1, 1, directory));
  Report("dir.close=%d", kvcrt::fclose(directory));

  // Three standard streams and 29 open files fill the table.
  kvcrt::FILE* open[29];
  int opened = 0;
  for (auto& stream : open) opened += (stream = kvcrt::fopen(kSaved, "r")) != nullptr;
  Report("table.opened=%d", opened);
  Report("table.full_null=%d", kvcrt::fopen(kSaved, "r") == nullptr);
  for (auto* stream : open) kvcrt::fclose(stream);

  kvcrt::Errno() = 0;
  // open[0] was closed by the loop above, so this passes a stale stream on purpose. Opening
  // another file in between might make its slot live again.
  Report("bad.fclose=%d", kvcrt::fclose(open[0]));
  Report("bad.errno=%d", kvcrt::Errno());
  Report("bad.feof=%d", kvcrt::feof(open[0]));
  Report("fstat.stdout=%d", kvcrt::fstat(1, &record) == 0 ? static_cast<int>(record.st_mode) : -1);

  // A text longer than the stack buffer goes through a doubled heap buffer.
  kvcrt::FILE* big = kvcrt::fopen("ram://save/big.txt", "w");
  Report("big.fprintf=%d", kvcrt::fprintf(big, "%s", Repeat('q', 5000)));
  kvcrt::fclose(big);
  // The size is taken after fclose, when buffered text has reached the file, and can be compared
  // with the count fprintf returned.
  Report("big.stat=%d", kvcrt::stat("ram://save/big.txt", &record) == 0 ? static_cast<int>(record.st_size) : -1);
  // Exactly the stack buffer's size: the terminator does not fit, so the heap takes it whole.
  big = kvcrt::fopen("ram://save/edge.txt", "w");
  Report("edge.fprintf=%d", kvcrt::fprintf(big, "%s", Repeat('e', 1024)));
  kvcrt::fclose(big);
  Report("edge.stat=%d", kvcrt::stat("ram://save/edge.txt", &record) == 0 ? static_cast<int>(record.st_size) : -1);

  // Descriptors: relative paths are taken from the root folder; drive paths as they are.
  int descriptor = kvcrt::open("ram://save/d.bin", kvcrt::O_WRONLY_ | kvcrt::O_CREAT_);
  Report("fd.open=%d", descriptor);
  Report("fd.write=%ld", kvcrt::write(descriptor, "0123456789", 10));
  Report("fd.close=%d", kvcrt::close(descriptor));
  descriptor = kvcrt::open("ram://save/d.bin", kvcrt::O_RDONLY_);
  // Origin 0 is the start of the file, so the read that follows gets "4567" out of "0123456789";
  // the fifth byte of four stays the terminator.
  Report("fd.lseek=%ld", kvcrt::lseek(descriptor, 4, 0));
  char four[5] = {};
  Report("fd.read=%ld", kvcrt::read(descriptor, four, 4));
  Report("fd.bytes=%s", four);
  kvcrt::close(descriptor);
  kvcrt::Errno() = 0;
  Report("fd.bad_close=%d", kvcrt::close(descriptor));
  Report("fd.bad_errno=%d", kvcrt::Errno());
  Report("fd.remove=%d", kvcrt::remove("ram://save/d.bin"));
  Report("fd.exists_after=%d", vktFileCheckExists("ram://save/d.bin") ? 1 : 0);
}

void ProbeStandardStreams() {
  kvcrt::printf("abc");
  // "abc" has no newline and is still held, so this mark should appear ahead of the line "abcdef".
  Report("std.mark=held");
  kvcrt::printf("def\nghi\n");
  // 126 characters wait; the 127th sends them as one line.
  kvcrt::printf("%s", Repeat('m', 126));
  Report("std.mark=126");
  kvcrt::fputc('m', kvcrt::stdout);
  // 200 at once go out as one line.
  kvcrt::fputs(Repeat('n', 200), kvcrt::stdout);
  kvcrt::fprintf(kvcrt::stderr, "to stderr\n");
  Report("std.ftell=%ld", kvcrt::ftell(kvcrt::stdout));
  char input[8];
  // main comes here only without SysConsole, so this is a read of descriptor 0 with no console;
  // ProbeConsole covers the other case.
  Report("std.read0=%ld", kvcrt::read(0, input, sizeof(input)));
}

void ProbeEnvironment() {
  const char* home = kvcrt::getenv("HOME");
  Report("env.home=%s", home ? home : "(null)");
  // "HOM" is a prefix of HOME: a lookup that compared only the given length would wrongly find it.
  Report("env.hom_null=%d", kvcrt::getenv("HOM") == nullptr);
  kvcrt::Errno() = 0;
  Report("env.null_null=%d", kvcrt::getenv(nullptr) == nullptr);
  Report("env.null_errno=%d", kvcrt::Errno());
  KvErrorShow("shown %d", 3);
  KvErrorShow(nullptr);

  // The host offers no OS-exec or window extension: fallbacks, one message each.
  Report("ext.window_available=%d", vktWindowAvailable() ? 1 : 0);
  Report("ext.exec1=%d", vktOSExecExecute("true", 0));
  // The same call again, to show that the fallback's message is not repeated.
  Report("ext.exec2=%d", vktOSExecExecute("true", 0));
  Report("ext.fullscreen=%d", vktWindowIsFullscreen());
  Report("ext.read_string_null=%d", vktOSReadStringWithDefault("?", "x", 0) == nullptr);

  char small[4];
  // "123" and its terminator fill the four bytes exactly; the next call needs a fifth and shows
  // what is returned for text that is cut.
  Report("fmt.fits=%d", kvcrt::snprintf(small, sizeof(small), "%d", 123));
  Report("fmt.too_long=%d", kvcrt::snprintf(small, sizeof(small), "%d", 1234));
  Report("fmt.stricmp=%d", kvcrt::stricmp("HeLLo", "hello"));
}

// The offered thread extension's create (entry 3) and join (entry 7).
using ThreadCreate = s32 (*)(s32 (*)(void*), void*, void (*)(void*, void*), s32, void*);
using ThreadJoin = s32 (*)(s32, s32*);
void* g_threadEntries[19];

kvcrt::pthread_key_t g_key;
// Only the addresses of these two are used, as distinct values for each thread to store under
// g_key.
int g_mainValue;
int g_threadValue;
kvcrt::pthread_mutex_t g_recursive;

// Runs while the main thread waits in join, with g_key already set there and g_recursive still
// locked once. It therefore checks that the key starts empty in a new thread and what an unlock by
// a thread other than the owner returns.
s32 OtherThread(void*) {
  Report("key.thread_empty=%d", kvcrt::pthread_getspecific(g_key) == nullptr);
  kvcrt::pthread_setspecific(g_key, &g_threadValue);
  Report("key.thread_own=%d", kvcrt::pthread_getspecific(g_key) == &g_threadValue);
  Report("mutex.other_unlock=%d", kvcrt::pthread_mutex_unlock(&g_recursive));
  Report("thread.self=%d", kvcrt::pthread_self());
  return 0;
}

// Multiplies by 33 and adds each byte, with A to Z folded to lower case and the sum wrapping at 32
// bits. "A" and "a" both give 5381 * 33 + 97 = 177670; an empty name gives 5381.
u32 FoldedHash(const char* name) {
  u32 hash = 5381;
  for (; *name; ++name) hash = hash * 33u + static_cast<u8>(*name >= 'A' && *name <= 'Z' ? *name + 32 : *name);
  return hash;
}

void ProbeThreads() {
  Report("thread.main_self=%d", kvcrt::pthread_self());
  kvcrt::pthread_mutexattr_t recursiveKind{kvcrt::PTHREAD_MUTEX_RECURSIVE_};
  Report("mutex.init=%d", kvcrt::pthread_mutex_init(&g_recursive, &recursiveKind));
  Report("mutex.lock1=%d", kvcrt::pthread_mutex_lock(&g_recursive));
  Report("mutex.lock2=%d", kvcrt::pthread_mutex_lock(&g_recursive));
  Report("mutex.unlock1=%d", kvcrt::pthread_mutex_unlock(&g_recursive));
  // One of the two locks remains, and it must stay held until OtherThread has tried its unlock;
  // mutex.unlock2 releases it.
  Report("mutex.owned_after_one=%d", g_recursive.owner == kvcrt::pthread_self());

  kvcrt::pthread_mutex_t normal{};  // zero-filled: initialises itself
  Report("normal.lock1=%d", kvcrt::pthread_mutex_lock(&normal));
  // Plain POSIX lets a normal mutex block for good when its owner locks it again; the probe needs
  // this call to return so that its result can be reported.
  Report("normal.lock2=%d", kvcrt::pthread_mutex_lock(&normal));
  Report("normal.unlock=%d", kvcrt::pthread_mutex_unlock(&normal));
  kvcrt::pthread_mutexattr_t badKind{9};
  kvcrt::pthread_mutex_t bad{};
  Report("mutex.bad_kind=%d", kvcrt::pthread_mutex_init(&bad, &badKind));

  Report("key.create=%d", kvcrt::pthread_key_create(&g_key, nullptr));
  kvcrt::pthread_setspecific(g_key, &g_mainValue);
  // Without the extension or its create entry the thread's lines are missing from the output, but
  // the checks after this block still run.
  if (vktExtGetHash(FoldedHash("vktThread"), g_threadEntries, sizeof(g_threadEntries)) == 0 && g_threadEntries[3]) {
    s32 thread = reinterpret_cast<ThreadCreate>(g_threadEntries[3])(OtherThread, nullptr, nullptr, 0, nullptr);
    s32 code = 0;
    reinterpret_cast<ThreadJoin>(g_threadEntries[7])(thread, &code);
  }
  // Read after the join, so it shows that the value the other thread stored did not replace this
  // thread's own.
  Report("key.main_own=%d", kvcrt::pthread_getspecific(g_key) == &g_mainValue);
  Report("mutex.unlock2=%d", kvcrt::pthread_mutex_unlock(&g_recursive));
  Report("mutex.owned_after_two=%d", g_recursive.owner != 0);

  // Starts at 1 to count g_key. The bound of 200 ends the loop if keys never run out. None of them
  // is deleted, so code that needs a new key has to run before this.
  int created = 1;
  kvcrt::pthread_key_t more;
  while (created < 200 && kvcrt::pthread_key_create(&more, nullptr) == 0) ++created;
  Report("key.created=%d", created);
}

void ProbeConsole() {
  kvcrt::printf("line one\nprompt> ");
  // The prompt has no newline and would stay held, so it is flushed before the read waits for
  // input.
  kvcrt::fflush(kvcrt::stdout);
  char typed[16] = {};
  long n = kvcrt::read(0, typed, sizeof(typed) - 1);
  // Newlines become '|' to keep the input on one report line. The read leaves the last zero byte
  // of typed alone, so the text stays terminated.
  for (char& c : typed)
    if (c == '\n') c = '|';
  Report("console.read=%ld:%s", n, typed);
  Report("console.read_after_eof=%ld", kvcrt::read(0, typed, sizeof(typed) - 1));
}

}  // namespace

// A nonzero SysConsole setting runs the console probe alone; otherwise the four other probes run,
// with ProbeThreads last because it uses up the thread keys.
int main(int, char**) {
  s32 console = 0;
  if (vktConfigGetInt("VKT", "SysConsole", &console) == 0 && console) {
    ProbeConsole();
    return 0;
  }
  ProbeFiles();
  ProbeStandardStreams();
  ProbeEnvironment();
  ProbeThreads();
  return 0;
}

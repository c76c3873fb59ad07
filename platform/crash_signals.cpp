// Crash signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT with sigaction on
// an alternate signal stack. The handler takes the machine state of the fault and
// hands it to the runtime's report.
#include "platform/crash_signals.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vkt::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The report formats text, writes a file and may show a dialog from here.
constexpr size_t kAltStackSize = 512 * 1024;

std::atomic<CrashSignalHandler> g_handler{nullptr};
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
void* g_altStack = nullptr;  // with an inaccessible page below it
size_t g_altStackMapped = 0;
bool g_installed = false;

// A test's allocator guard (a preloaded library) may define this function to
// learn when the part of a crash that must not allocate begins (1) and ends
// (0); it is looked up once at install, never inside a fault.
using AllocationWatch = void (*)(int inside);
std::atomic<AllocationWatch> g_allocationWatch{nullptr};

void AllocationWatchSet(int inside) {
  if (AllocationWatch watch = g_allocationWatch.load(std::memory_order_relaxed)) watch(inside);
}

// Text built inside a signal handler: no allocation, no locale, no stdio.
// Writes stop one short of the end so the text stays terminated.
struct SafeText {
  char* out;
  size_t size;
  size_t used = 0;

  void Char(char c) {
    if (used + 1 < size) out[used++] = c;
    out[used] = '\0';
  }
  void Str(const char* text) {
    while (*text) Char(*text++);
  }
  // The text left-aligned in a field of `width` characters.
  void Padded(const char* text, size_t width) {
    size_t n = std::strlen(text);
    Str(text);
    for (; n < width; ++n) Char(' ');
  }
  // 0x and the hexadecimal digits; at least `digits` of them (zero-filled).
  void Hex(unsigned long long value, int digits) {
    char buffer[16];
    int n = 0;
    do {
      buffer[n++] = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value && n < 16);
    while (n < digits && n < 16) buffer[n++] = '0';
    Str("0x");
    while (n > 0) Char(buffer[--n]);
  }
  // A decimal number left-aligned in a field of `width` characters.
  void Decimal(int value, size_t width) {
    char buffer[16];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      buffer[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) buffer[n++] = '-';
    size_t length = static_cast<size_t>(n);
    while (n > 0) Char(buffer[--n]);
    for (; length < width; ++length) Char(' ');
  }
};

int KindOf(int signal, const siginfo_t* info) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return kCrashMemory;
    case SIGFPE:
      return info->si_code == FPE_INTDIV || info->si_code == FPE_FLTDIV ? kCrashDivide : kCrashOther;
    case SIGILL:
      return kCrashIllegalInstruction;
    default:
      return kCrashOther;
  }
}

const void* InstructionOf(const void* context) {
#if defined(__x86_64__)
  auto* uc = static_cast<const ucontext_t*>(context);
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  auto* uc = static_cast<const ucontext_t*>(context);
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)context;
  return nullptr;
#endif
}

void LeaveToSystem(int signal, const siginfo_t* info) {
  AllocationWatchSet(0);
  // The system's default action ends the process (or a debugger takes the
  // fault): nothing is left for the watch to bound.
  CrashWatchStop();
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // A fault raised by an instruction comes again when the handler returns; a
  // signal sent by someone is raised once more (it stays pending until then).
  if (info->si_code <= 0) raise(signal);
}

// The address sanitizer marks the red zones of every frame on the signal
// stack. A report that goes on with another application leaves the stack for
// good and never unwinds its frames, so their marks would otherwise linger into
// the next fault's frames and into whatever is mapped there later.
void AltStackForgetFrames() {
#if defined(__SANITIZE_ADDRESS__)
  if (g_altStack) ASAN_UNPOISON_MEMORY_REGION(g_altStack, g_altStackMapped);
#endif
}

void OnCrashSignal(int signal, siginfo_t* info, void* context) {
  AllocationWatchSet(1);
  AltStackForgetFrames();
  CrashSignalHandler handler = g_handler.load();
  if (handler) {
    CrashWatchStart(128 + signal);
    CrashSignalInfo crash{};
    crash.signal = signal;
    crash.kind = KindOf(signal, info);
    crash.context = context;
    crash.instruction = InstructionOf(context);
    crash.data = signal == SIGSEGV || signal == SIGBUS ? info->si_addr : nullptr;
    crash.frameCount = backtrace(crash.frames, static_cast<int>(sizeof crash.frames / sizeof crash.frames[0]));
    handler(crash);
  }
  LeaveToSystem(signal, info);
}

bool AltStackMake() {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t mapped = kAltStackSize + page;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return false;
  // Running off the bottom of the signal stack faults instead of writing below it.
  mprotect(area, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(area) + page;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, &g_previousStack) != 0) {
    munmap(area, mapped);
    return false;
  }
  g_altStack = area;
  g_altStackMapped = mapped;
  return true;
}

}  // namespace

bool CrashSignalsInstall(CrashSignalHandler handler) {
  if (g_installed) CrashSignalsRemove();
  // The first backtrace() loads the unwinder; do that now, not inside a fault.
  void* warm[2];
  backtrace(warm, 2);
  g_allocationWatch.store(reinterpret_cast<AllocationWatch>(dlsym(RTLD_DEFAULT, "vktCrashAllocationWatch")));
  if (!AltStackMake()) return false;
  // Without its watch a fault's report could hang the process for ever.
  if (!CrashWatchPrepare()) {
    sigaltstack(&g_previousStack, nullptr);
    AltStackForgetFrames();
    munmap(g_altStack, g_altStackMapped);
    g_altStack = nullptr;
    return false;
  }
  g_handler.store(handler);
  struct sigaction action{};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A second fault while the report runs ends the process at once.
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  g_installed = true;
  return true;
}

void CrashSignalsRemove() {
  if (!g_installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_handler.store(nullptr);
  stack_t current{};
  sigaltstack(nullptr, &current);
  if (!(current.ss_flags & SS_ONSTACK)) {
    sigaltstack(&g_previousStack, nullptr);
    AltStackForgetFrames();
    munmap(g_altStack, g_altStackMapped);
  }
  g_altStack = nullptr;
  g_installed = false;
}

int CrashFileCreate(const char* path) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) fd = ::open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

void CrashFileWrite(int fd, const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void CrashFileClose(int fd) { ::close(fd); }

void CrashSignalHeapAllowed() { AllocationWatchSet(0); }

void CrashSignalLeaving() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

size_t CrashRegistersFormat(const CrashSignalInfo& info, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  if (!info.context) return 0;
  SafeText text{out, size};
  auto add = [&](const char* name, unsigned long long value, bool lineEnd) {
    text.Str("   ");
    text.Padded(name, 6);
    text.Str(": ");
    text.Hex(value, 16);
    if (lineEnd) text.Char('\n');
  };
#if defined(__x86_64__)
  const auto& g = static_cast<const ucontext_t*>(info.context)->uc_mcontext.gregs;
  static const struct {
    const char* name;
    int index;
  } kRegisters[] = {
      {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
      {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
      {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
      {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
  };
  int count = 0;
  for (const auto& r : kRegisters) {
    ++count;
    add(r.name, static_cast<unsigned long long>(g[r.index]), count % 2 == 0);
  }
  if (count % 2 != 0) add("", 0, true);
#elif defined(__aarch64__)
  const auto& m = static_cast<const ucontext_t*>(info.context)->uc_mcontext;
  char name[8] = {'x'};
  for (int i = 0; i < 31; ++i) {
    SafeText number{name + 1, sizeof name - 1};
    number.Decimal(i, 0);
    add(name, m.regs[i], i % 2 == 1);
  }
  add("sp", m.sp, true);
  add("pc", m.pc, true);
#else
  (void)add;
#endif
  return text.used;
}

size_t CrashBacktraceFormat(const CrashSignalInfo& info, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  SafeText text{out, size};
  // dladdr reads the loader's tables in place: it neither allocates nor
  // formats, so it is safe where the heap may be broken.
  for (int i = 0; i < info.frameCount && text.used + 1 < size; ++i) {
    Dl_info where{};
    const char* library = "?";
    const char* symbol = nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(info.frames[i]);
    uintptr_t libraryOffset = address, symbolOffset = 0;
    if (dladdr(info.frames[i], &where)) {
      if (where.dli_fname) {
        library = std::strrchr(where.dli_fname, '/') ? std::strrchr(where.dli_fname, '/') + 1 : where.dli_fname;
        libraryOffset = address - reinterpret_cast<uintptr_t>(where.dli_fbase);
      }
      if (where.dli_sname) {
        symbol = where.dli_sname;
        symbolOffset = address - reinterpret_cast<uintptr_t>(where.dli_saddr);
      }
    }
    text.Str("   #");
    text.Decimal(i, 2);
    text.Char(' ');
    text.Hex(address, 16);
    text.Char(' ');
    text.Str(library);
    text.Char('+');
    text.Hex(libraryOffset, 0);
    if (symbol) {
      text.Str(" (");
      text.Str(symbol);
      text.Char('+');
      text.Hex(symbolOffset, 0);
      text.Char(')');
    }
    text.Char('\n');
  }
  return text.used;
}

}  // namespace vkt::platform

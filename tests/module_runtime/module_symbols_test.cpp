// Every built game module shows the host exactly its three entry symbols,
// needs from the system nothing but the C library's pure computation and the
// few internals of the statically linked C++ runtime: no file, thread, clock,
// socket or window call of its own, and keeps no thread-local variable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Dynamic symbols of one kind: "name" without its version, with nm's type letter.
struct Symbol {
  std::string name;
  char type;
};

// The words of each line a command prints (its errors included).
std::vector<std::vector<std::string>> OutputWords(const std::string& command) {
  std::vector<std::vector<std::string>> lines;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return lines;
  char line[1024];
  while (std::fgets(line, sizeof(line), pipe)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    lines.push_back(words);
  }
  pclose(pipe);
  return lines;
}

std::vector<Symbol> DynamicSymbols(const std::string& path, const char* which) {
  std::vector<Symbol> symbols;
  for (const std::vector<std::string>& words : OutputWords(std::string("nm -D ") + which + " '" + path + "'")) {
    if (words.size() < 2) continue;
    std::string name = words.back();
    name = name.substr(0, name.find('@'));
    symbols.push_back({name, words[words.size() - 2][0]});
  }
  return symbols;
}

std::vector<std::string> BuiltModules() {
  std::vector<std::string> modules;
  for (const auto& entry : std::filesystem::directory_iterator(VKT_BIN_DIR))
    if (entry.path().extension() == ".q86") modules.push_back(entry.path().string());
  return modules;
}

// What a module may import. Pure computation of the C library and libm ...
const std::set<std::string> kPureComputation = {
    "memcpy", "memmove", "memset", "memcmp", "memchr", "strlen", "strnlen", "strcmp", "strncmp", "strcpy",
    "strncpy", "strcat", "strncat", "strchr", "strrchr", "strstr", "strspn", "strcspn", "strtol", "strtoul",
    "strtoll", "strtoull", "strtod", "strtof", "snprintf", "vsnprintf", "sprintf", "vsprintf", "sscanf",
    "vsscanf", "qsort", "bsearch", "abs", "labs", "toupper", "tolower", "__ctype_b_loc", "__ctype_toupper_loc",
    "__ctype_tolower_loc", "__isoc99_sscanf", "__isoc99_vsscanf", "__isoc23_strtol", "__isoc23_strtoul",
    "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sqrt", "pow", "exp", "log", "log10", "floor",
    "ceil", "fmod", "sinf", "cosf", "tanf", "atan2f", "sqrtf", "powf", "expf", "logf", "floorf", "ceilf",
    "fmodf", "lround", "lroundf", "round", "roundf", "__stack_chk_fail",
    // ... the per-object exit-handler list the module start runs ...
    "__cxa_atexit", "__cxa_finalize",
    // ... and the C++ runtime's exception machinery: exception objects on the
    // process heap, the unwinder's own locks, once-flags and thread-local data.
    "malloc", "free", "realloc", "calloc", "pthread_mutex_lock", "pthread_mutex_unlock", "pthread_once",
    "__pthread_key_create", "__tls_get_addr", "_dl_find_object", "dl_iterate_phdr", "__libc_single_threaded",
};
// The libraries a module may link for its job (libjpeg-turbo, FreeType), and
// the jump pair the JPEG reader's error hook returns through.
bool IsModuleLibrary(const std::string& name) {
  return name.rfind("jpeg_", 0) == 0 || name.rfind("FT_", 0) == 0 || name == "_setjmp" || name == "longjmp";
}
// Weak references the toolchain leaves in every shared object; never called.
const std::set<std::string> kWeakToolchainHooks = {"_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable",
                                                   "__gmon_start__", "__cxa_pure_virtual"};

// A sanitizer build instruments the module too; its runtime is then imported.
bool IsSanitizerRuntime(const std::string& name) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  for (const char* prefix : {"__asan_", "__ubsan_", "__tsan_", "__sanitizer_"})
    if (name.rfind(prefix, 0) == 0) return true;
#endif
  return false;
}

TEST(GameModuleSymbols, ExportOnlyTheEntryAndImportOnlyPureComputation) {
  std::vector<std::string> modules = BuiltModules();
  ASSERT_FALSE(modules.empty()) << "no .q86 in " << VKT_BIN_DIR;
  const std::set<std::string> entry = {"_KvAppEntry", "_KvAppVersionMajor", "_KvAppVersionMinor"};
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    std::set<std::string> exported;
    for (const Symbol& symbol : DynamicSymbols(module, "--defined-only")) exported.insert(symbol.name);
    EXPECT_EQ(exported, entry);
    std::vector<Symbol> imported = DynamicSymbols(module, "--undefined-only");
    EXPECT_FALSE(imported.empty());
    for (const Symbol& symbol : imported) {
      bool allowed = kPureComputation.count(symbol.name) || IsSanitizerRuntime(symbol.name) ||
                     IsModuleLibrary(symbol.name) ||
                     (symbol.type == 'w' && kWeakToolchainHooks.count(symbol.name));
      EXPECT_TRUE(allowed) << "imports " << symbol.name << " (" << symbol.type << ")";
    }
  }
}

// The names of the thread-local symbols of a module, from its symbol table.
std::vector<std::string> ThreadLocalSymbols(const std::string& path) {
  std::vector<std::string> names;
  // Num: Value Size Type Bind Vis Ndx Name
  for (const std::vector<std::string>& words : OutputWords("readelf -sW '" + path + "'"))
    if (words.size() >= 8 && words[3] == "TLS") names.push_back(words[7]);
  return names;
}

// The host loads and unloads a module: a thread-local block of an unloaded
// library stays listed on every thread that touched it, and whatever walks the
// threads' blocks later (the leak checker at exit) reads memory that is gone.
// Module code keeps per-thread state in the runtime's per-thread values. The
// one such variable of the C++ runtime, its record of the exception in flight,
// is touched only by a throw, which module code never makes.
TEST(GameModuleSymbols, KeepNoThreadLocalVariableOfTheirOwn) {
  std::vector<std::string> modules = BuiltModules();
  ASSERT_FALSE(modules.empty()) << "no .q86 in " << VKT_BIN_DIR;
  const std::set<std::string> cxxRuntime = {"_ZZN12_GLOBAL__N_110get_globalEvE6global"};
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    for (const std::string& name : ThreadLocalSymbols(module))
      EXPECT_TRUE(cxxRuntime.count(name)) << "thread-local " << name;
  }
}

TEST(GameModuleSymbols, TheGameModuleAndTheProbeAreAmongThem) {
  std::vector<std::string> modules = BuiltModules();
  for (const char* name : {"/yulmarra5Deploy.q86", "/module_probe.q86"})
    EXPECT_TRUE(std::filesystem::exists(std::string(VKT_BIN_DIR) + name)) << name;
}

}  // namespace

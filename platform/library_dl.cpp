/*
 * Wraps the dynamic loader in two ways: opening, looking up and closing by handle, and inspecting
 * what the process has mapped. Failures to open or look up leave their text in a per-thread buffer
 * that lasts until the next such failure. Holding libraries builds on the list of loaded names: a
 * caller takes the list, lets other code load more, holds the newcomers, and later releases them.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace vkt::platform {

namespace {
thread_local char t_lastError[512];

void RememberError() {
  // dlerror hands out its text once and then forgets it, so the text is copied here.
  const char* text = dlerror();
  std::snprintf(t_lastError, sizeof t_lastError, "%s", text ? text : "");
}
}  // namespace

void* LibraryOpen(const char* path) {
  if (!path || !*path) return nullptr;
  // RTLD_LOCAL keeps a module's symbols out of the global namespace, so two
  // modules (or a module and the host) never resolve into each other.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) RememberError();
  return handle;
}

void* LibrarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  // Drops any older unread error, so that what is remembered below belongs to this lookup. A
  // symbol whose value is null also counts as a failure, with an empty text.
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) RememberError();
  return symbol;
}

bool LibraryClose(void* library) { return library && dlclose(library) == 0; }

const char* LibraryLastError() { return t_lastError; }

std::vector<std::string> LibrariesLoaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // glibc reports the main program with an empty name, which is skipped.
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

std::vector<void*> LibrariesHold(const std::vector<std::string>& before) {
  std::vector<void*> held;
  for (const std::string& name : LibrariesLoaded()) {
    if (std::find(before.begin(), before.end(), name) != before.end()) continue;
    // RTLD_NOLOAD adds a reference without loading anything; an object unloaded since the listing
    // gives null and is left out.
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) held.push_back(handle);
  }
  return held;
}

void LibrariesRelease(std::vector<void*>* held) {
  for (void* handle : *held) dlclose(handle);
  held->clear();
}

bool LibraryAddressRange(const void* address, uintptr_t* begin, uintptr_t* end) {
  struct Search {
    uintptr_t address, begin, end;
    bool found;
  } search{reinterpret_cast<uintptr_t>(address), 0, 0, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        // These starting values match no address, so an object without PT_LOAD segments is passed
        // over. Segments at offsets 0 (size 0x1000) and 0x3000 (size 0x500) give base to base +
        // 0x3500, the gap between them included.
        uintptr_t low = UINTPTR_MAX, high = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          low = std::min<uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
          high = std::max<uintptr_t>(high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        }
        if (s->address < low || s->address >= high) return 0;
        *s = {s->address, low, high, true};
        // A nonzero result ends the iteration at the first match.
        return 1;
      },
      &search);
  if (!search.found) return false;
  *begin = search.begin;
  *end = search.end;
  return true;
}

bool LibraryPathOfAddress(const void* address, char* out, int size) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || size <= 0) return false;
  const char* name = info.dli_fname;
  // The main program reports its name as given on the command line; /proc has the real path.
  char exe[4096];
  struct stat a, b;
  // Device and inode together identify the file, however its path is spelled.
  if (stat(name, &a) == 0 && stat("/proc/self/exe", &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = 0;
      name = exe;
    }
  }
  // snprintf returns the full length, so a 10-character path with size 8 gives false, though `out`
  // then holds the cut text.
  int n = std::snprintf(out, static_cast<size_t>(size), "%s", name);
  return n >= 0 && n < size;
}

bool LibraryFileIsTrusted(const char* path) {
  struct stat st;
  // stat follows symbolic links, so the mode tested is the target's: 0644 passes, 0664 does not.
  if (stat(path, &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace vkt::platform

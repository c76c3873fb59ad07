// Loading a system library one shared object at a time. A single dlopen of a
// library with a long chain of dependencies holds the process's loader lock
// until the last of them is mapped, relocated and initialised, and every other
// thread's dlopen waits for all of it. Reading the dependency lists from the
// files first and opening the objects leaves first keeps each hold short.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/library.h"

namespace vkt::platform {

namespace {

bool ReadAt(int fd, void* out, size_t size, off_t at) {
  auto* bytes = static_cast<char*>(out);
  while (size > 0) {
    ssize_t n = pread(fd, bytes, size, at);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// The DT_NEEDED names of a 64-bit ELF shared object; empty when it cannot be read.
std::vector<std::string> NeededOf(const std::string& path) {
  std::vector<std::string> needed;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return needed;
  Elf64_Ehdr header{};
  std::vector<Elf64_Phdr> segments;
  if (ReadAt(fd, &header, sizeof header, 0) && std::string(reinterpret_cast<char*>(header.e_ident), 4) == ELFMAG &&
      header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phnum < 256) {
    segments.resize(header.e_phnum);
    if (!ReadAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), static_cast<off_t>(header.e_phoff)))
      segments.clear();
  }
  // File offset of a virtual address, through the loadable segments.
  auto offsetOf = [&segments](Elf64_Addr address, off_t* out) {
    for (const Elf64_Phdr& s : segments)
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
        *out = static_cast<off_t>(address - s.p_vaddr + s.p_offset);
        return true;
      }
    return false;
  };
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC || s.p_filesz > (1u << 20)) continue;
    std::vector<Elf64_Dyn> entries(s.p_filesz / sizeof(Elf64_Dyn));
    if (!ReadAt(fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), static_cast<off_t>(s.p_offset))) break;
    Elf64_Addr strtab = 0;
    Elf64_Xword strsz = 0;
    std::vector<Elf64_Xword> names;
    for (const Elf64_Dyn& d : entries) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_STRTAB) strtab = d.d_un.d_ptr;
      if (d.d_tag == DT_STRSZ) strsz = d.d_un.d_val;
      if (d.d_tag == DT_NEEDED) names.push_back(d.d_un.d_val);
    }
    off_t at = 0;
    if (!strtab || !strsz || strsz > (16u << 20) || !offsetOf(strtab, &at)) break;
    std::string table(strsz, '\0');
    if (!ReadAt(fd, table.data(), table.size(), at)) break;
    for (Elf64_Xword name : names)
      if (name < table.size()) needed.emplace_back(table.c_str() + name);
    break;
  }
  close(fd);
  return needed;
}

// The folders the system's own libraries come from: those of the C library,
// with and without the /usr prefix.
std::vector<std::string> SystemFolders() {
  std::vector<std::string> folders;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&dlopen), &info) && info.dli_fname) {
    std::string folder = info.dli_fname;
    folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
    if (!folder.empty()) {
      folders.push_back(folder);
      if (folder.rfind("/usr/", 0) == 0)
        folders.push_back(folder.substr(4));
      else
        folders.push_back("/usr" + folder);
    }
  }
  return folders;
}

std::string Find(const std::string& name, const std::vector<std::string>& folders) {
  if (name.find('/') != std::string::npos) return name;
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

bool Loaded(const std::string& name) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

// Opens the object's dependencies (depth first), then the object itself.
void LoadTree(const std::string& name, const std::vector<std::string>& folders, std::set<std::string>* seen,
              const std::atomic<bool>* stop) {
  if ((stop && stop->load()) || !seen->insert(name).second || Loaded(name)) return;
  std::string path = Find(name, folders);
  if (!path.empty())
    for (const std::string& dependency : NeededOf(path)) LoadTree(dependency, folders, seen, stop);
  if (stop && stop->load()) return;
  // Kept open for the life of the process, as the library it serves is.
  dlopen(path.empty() ? name.c_str() : path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void LibraryLoadInStages(const char* name, const std::atomic<bool>* stop) {
  if (!name || !*name) return;
  std::set<std::string> seen;
  LoadTree(name, SystemFolders(), &seen, stop);
}

}  // namespace vkt::platform

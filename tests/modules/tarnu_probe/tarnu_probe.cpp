// A game module that reads archived files through the runtime's ordinary file
// calls and writes what it saw to the ram folder. [probe] action chooses:
//   read   copies each of [probe] path1..path8 (opened "rb") to ram://out<n>.bin
//          and writes ram://read.txt: per path "<n> <opened> <length>" where
//          length is what seeking to the end and telling gives; the same path
//          read with the module's fopen/fread goes to ram://crt<n>.bin
//   list   writes the listing of [probe] path1 to ram://list.txt, a name a line
//   rplus  opens [probe] path1 with "r+b" and copies what it reads to ram://rplus.bin
//   open   opens [probe] path1, reads a little and ends without closing it;
//          writes ram://open.txt first
//   mount  mounts [probe] archive 33 times, unmounts everything and writes the
//          results and the count that was mounted to ram://mount.txt
#include <cstdio>
#include <cstring>

#include "engine/tarnu/tarnu_mount.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_stdio.h"

namespace {

void WriteFile(const char* path, const void* data, size_t size) {
  vktFile* file = vktFileOpen(path, "wb");
  if (!file) return;
  vktFileWrite(data, 1, size, file);
  vktFileClose(file);
}

void WriteText(const char* path, const char* text) { WriteFile(path, text, std::strlen(text)); }

// Copies an open file to ram://out<n>.bin through small reads, so reads cross
// the archive's chunk and block boundaries.
void CopyOut(vktFile* file, const char* out) {
  static char data[1 << 20];
  size_t total = 0;
  for (;;) {
    size_t n = vktFileRead(data + total, 1, 777, file);
    total += n;
    if (n < 777 || total + 777 > sizeof data) break;
  }
  WriteFile(out, data, total);
}

bool Setting(const char* key, char* out) { return vktConfigGetString("probe", key, out) == 0 && out[0]; }

void Read() {
  char report[2048] = "";
  for (int n = 1; n <= 8; ++n) {
    char key[16], path[256], out[64], line[128];
    std::snprintf(key, sizeof key, "path%d", n);
    if (!Setting(key, path)) continue;
    vktFile* file = vktFileOpen(path, "rb");
    long long length = -1;
    if (file) {
      std::snprintf(out, sizeof out, "ram://out%d.bin", n);
      CopyOut(file, out);
      if (vktFileSeek(file, 0, 2) == 0) length = vktFileTell(file);
      vktFileClose(file);
    }
    if (kvcrt::FILE* stream = kvcrt::fopen(path, "rb")) {
      static char data[1 << 20];
      size_t total = 0, got;
      while ((got = kvcrt::fread(data + total, 1, 1000, stream)) > 0 && total + got + 1000 <= sizeof data) total += got;
      kvcrt::fclose(stream);
      std::snprintf(out, sizeof out, "ram://crt%d.bin", n);
      WriteFile(out, data, total);
    }
    std::snprintf(line, sizeof line, "%d %d %lld\n", n, file ? 1 : 0, length);
    std::strncat(report, line, sizeof report - std::strlen(report) - 1);
  }
  WriteText("ram://read.txt", report);
}

void List() {
  char path[256], text[2048] = "";
  if (!Setting("path1", path)) return;
  if (vktFileList* list = vktFileListDirectory(path)) {
    char name[128];
    while (vktFileListNext(list, name, sizeof name) == 0) {
      std::strncat(text, name, sizeof text - std::strlen(text) - 2);
      std::strcat(text, "\n");
    }
    vktFileListClose(list);
  } else {
    std::strcpy(text, "none\n");
  }
  WriteText("ram://list.txt", text);
}

void ReadPlus() {
  char path[256];
  if (!Setting("path1", path)) return;
  vktFile* file = vktFileOpen(path, "r+b");
  if (!file) return WriteText("ram://rplus.bin", "not opened");
  CopyOut(file, "ram://rplus.bin");
  vktFileClose(file);
}

void Mount() {
  char archive[256], text[256] = "";
  if (!Setting("archive", archive)) return;
  for (int i = 0; i < 33; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%d", tarnuMount(archive));
    std::strcat(text, code);
  }
  // Every mounted archive holds one of the runtime's 32 file handles: the
  // result can be written only once they are given back.
  char count[32];
  std::snprintf(count, sizeof count, "\nmounted=%u\n", tarnuMounts().Count());
  std::strcat(text, count);
  tarnuUnmountAll();
  WriteText("ram://mount.txt", text);
}

void LeaveOpen() {
  char path[256], data[100];
  if (!Setting("path1", path)) return;
  vktFile* file = vktFileOpen(path, "rb");
  size_t got = file ? vktFileRead(data, 1, sizeof data, file) : 0;
  char text[64];
  std::snprintf(text, sizeof text, "read=%zu\n", got);
  WriteText("ram://open.txt", text);
}

}  // namespace

int main(int, char**) {
  char action[256] = "";
  vktConfigGetString("probe", "action", action);
  if (!std::strcmp(action, "read")) Read();
  if (!std::strcmp(action, "list")) List();
  if (!std::strcmp(action, "rplus")) ReadPlus();
  if (!std::strcmp(action, "mount")) Mount();
  if (!std::strcmp(action, "open")) LeaveOpen();
  return 0;
}

// A file module brought up over two real folders the test makes: a data
// folder (rom) and a work folder (ram), on a thread that records errors.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/switchboard/switchboard.h"

namespace fs = std::filesystem;

// Binary mode keeps CR and LF bytes as given. The stream closes on return, so the bytes are on the
// host before a test opens the file through the module.
inline void WriteHostFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, so a test that expects empty content should check
// existence too.
inline std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FileTest : ::testing::Test {
  fs::path root, rom, ram;

  void SetUp() override {
    // The thread needs its error record before the module starts, since LastError reads the errors
    // back from it.
    ThreadRecordCreate();
    ErrorDepthRaise();
    root = fs::temp_directory_path() /
           ("vkt-file-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The test's name gives it a folder of its own; this clears what a run that stopped early may
    // have left there.
    fs::remove_all(root);
    rom = root / "data";
    ram = root / "work";
    fs::create_directories(rom);
    fs::create_directories(ram);
    // The module has to be up before it is marked on and before the drives get their folders. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_EQ(FileInit(), 0);
    SubsystemMarkOn(SUBSYS_FILE);
    ASSERT_EQ(vktFileDriveSetFolder("rom://", rom.c_str()), 0);
    ASSERT_EQ(vktFileDriveSetFolder("ram://", ram.c_str()), 0);
  }

  void TearDown() override {
    // The module ends while the thread's error record still exists, and the folders go last, once
    // the module has let go of them.
    FileTerminate();
    SubsystemMarkOff(SUBSYS_FILE);
    ThreadRecordRelease();
    fs::remove_all(root);
  }

  // The last file error's code (cleared) and text.
  s32 LastError(std::string* text = nullptr) {
    // The text is fetched first because reading the code clears the error.
    if (text) *text = ErrorGetString(VKT_MODULE_FILE);
    return ErrorGet(VKT_MODULE_FILE);
  }

  std::string ReadAll(vktFile* f) {
    std::string s;
    char buffer[256];
    size_t n;
    while ((n = vktFileRead(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    return s;
  }
};

// An application file system held in memory: files by normalised path.
struct MemoryFileSys {
  // The table's open function gets no context argument, so the state is static. It outlives a
  // test, and a test fills it anew before use.
  static std::map<std::string, std::string>& Files() {
    static std::map<std::string, std::string> files;
    return files;
  }
  // Points into the map's string. Adding other files to a std::map leaves that address valid;
  // erasing this file does not.
  struct Open {
    std::string* data;
    s64 position;
  };
  struct List {
    std::vector<std::string> names;
    size_t next;
  };

  // Handles still open. The runtime never calls back into a dropped file
  // system, so a file left open on it is ended here, as its owner would.
  static std::set<Open*>& Opened() {
    static std::set<Open*> opened;
    return opened;
  }
  static void CloseLeftOpen() {
    for (Open* o : Opened()) delete o;
    Opened().clear();
  }

  static void* OpenFile(const char* path, const char* mode) {
    auto it = Files().find(path);
    if (it == Files().end()) {
      if (mode[0] != 'w') return nullptr;
      it = Files().emplace(path, "").first;
    }
    Open* o = new Open{&it->second, 0};
    Opened().insert(o);
    return o;
  }
  static s32 Read(void* buffer, s32 size, s32 count, void* handle) {
    Open* o = static_cast<Open*>(handle);
    s64 left = static_cast<s64>(o->data->size()) - o->position;
    // Clamped to what is left, and to 0 after a seek past the end. With 10 bytes, position 3 and 3
    // items of 4, 7 bytes are copied and 7 / 4 = 1 whole item is returned; the position still
    // moves to 10.
    s64 n = std::min<s64>(static_cast<s64>(size) * count, left < 0 ? 0 : left);
    std::memcpy(buffer, o->data->data() + o->position, static_cast<size_t>(n));
    o->position += n;
    return static_cast<s32>(n / size);
  }
  static s32 Error(void*) { return 0; }
  static s32 Seek(void* handle, s32 offset, s32 origin) {
    Open* o = static_cast<Open*>(handle);
    s64 base = origin == 0 ? 0 : origin == 1 ? o->position : static_cast<s64>(o->data->size());
    // A target before the start is refused and the position stays; one past the end is accepted.
    if (base + offset < 0) return 1;
    o->position = base + offset;
    return 0;
  }
  static s32 Tell(void* handle) { return static_cast<s32>(static_cast<Open*>(handle)->position); }
  static s32 Close(void* handle) {
    Opened().erase(static_cast<Open*>(handle));
    delete static_cast<Open*>(handle);
    return 0;
  }
  static void* ListOpen(const char* path) {
    std::string folder = path;
    if (folder == "/" || folder == ".") folder.clear();
    // The slash keeps "levels" from matching "levels2/x". The root becomes an empty prefix, which
    // matches every file.
    if (!folder.empty()) folder += '/';
    List* list = new List{{}, 0};
    for (const auto& [name, data] : Files()) {
      if (name.compare(0, folder.size(), folder) != 0) continue;
      std::string rest = name.substr(folder.size());
      // Keeps the part up to the next slash: "levels/a/b" listed from "levels" gives "a". A
      // subfolder appears once per file beneath it.
      list->names.push_back(rest.substr(0, rest.find('/')));
    }
    // Folders exist just through their files, so an empty listing means there is no such folder.
    if (list->names.empty()) {
      delete list;
      return nullptr;
    }
    return list;
  }
  static s32 ListNext(void* handle, char* buffer, s32 size) {
    List* list = static_cast<List*>(handle);
    if (list->next >= list->names.size()) return 1;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", list->names[list->next++].c_str());
    return 0;
  }
  static s32 ListClose(void* handle) {
    delete static_cast<List*>(handle);
    return 0;
  }

  static vktFileUserFileSys Table() {
    // Entries not set below stay zero. The caller gets a copy and may swap one function, as the
    // test with the failing seek does.
    vktFileUserFileSys t{};
    t.open = OpenFile;
    t.read = Read;
    t.endOrError = Error;
    t.seek = Seek;
    t.tell = Tell;
    t.close = Close;
    t.listOpen = ListOpen;
    t.listNext = ListNext;
    t.listClose = ListClose;
    return t;
  }
};

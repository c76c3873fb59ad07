// Loading order of the configuration texts and the sources they come from.
// Later texts override earlier ones key by key: the exec-stack prepend text,
// vkt.kcf, the application's file (app.kcf, else game.kcf), the append text.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/config/config.h"
#include "core/config/config_internal.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"

namespace {

// Reads a file of the current working folder with the C library; the file
// system replaces this reader with its own drives once it is up.
char* ReadHostFile(const char* name, size_t* length) {
  std::FILE* file = std::fopen(name, "rb");
  if (!file) return nullptr;
  char* data = nullptr;
  size_t size = 0, capacity = 0;
  for (;;) {
    if (size == capacity) {
      capacity = capacity ? capacity * 2 : 4096;
      char* grown = static_cast<char*>(std::realloc(data, capacity));
      if (!grown) {
        std::free(data);
        std::fclose(file);
        return nullptr;
      }
      data = grown;
    }
    size_t got = std::fread(data + size, 1, capacity - size, file);
    size += got;
    if (got == 0) break;
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    std::free(data);
    return nullptr;
  }
  *length = size;
  return data;
}

std::atomic<ConfigFileReader> g_reader{ReadHostFile};
std::atomic<ConfigDesktopSizeSource> g_desktopSource{nullptr};
std::atomic<ConfigExecTextsSource> g_execTexts{nullptr};
std::atomic<s32> g_overrideWidth{0}, g_overrideHeight{0};

// Parses one named file; false when it could not be opened.
bool LoadFile(const char* name) {
  size_t length = 0;
  char* text = g_reader.load()(name, &length);
  if (!text) return false;
  ConfigParseText(text, length);
  std::free(text);
  return true;
}

}  // namespace

void ConfigInstallFileReader(ConfigFileReader reader) { g_reader.store(reader ? reader : ReadHostFile); }

bool ConfigFileExists(const char* name) {
  size_t length = 0;
  char* text = g_reader.load()(name, &length);
  std::free(text);
  return text != nullptr;
}

void ConfigSetDesktopSizeOverride(s32 width, s32 height) {
  g_overrideWidth.store(width > 0 && height > 0 ? width : 0);
  g_overrideHeight.store(width > 0 && height > 0 ? height : 0);
}

void ConfigInstallDesktopSizeSource(ConfigDesktopSizeSource source) { g_desktopSource.store(source); }
void ConfigInstallExecTextsSource(ConfigExecTextsSource source) { g_execTexts.store(source); }

void ConfigDesktopSize(s32* width, s32* height) {
  if (g_overrideWidth.load() > 0) {
    *width = g_overrideWidth.load();
    *height = g_overrideHeight.load();
    return;
  }
  ConfigDesktopSizeSource source = g_desktopSource.load();
  if (source && source(width, height) && *width > 0 && *height > 0) return;
  *width = 1920;
  *height = 1080;
}

s32 ConfigLoadAll() {
  if (MemoryOutOfMemoryMark()) return 2;
  const char* prepend = nullptr;
  const char* append = nullptr;
  if (ConfigExecTextsSource source = g_execTexts.load()) source(&prepend, &append);

  bool missing = false;
  if (prepend) ConfigParseText(prepend, static_cast<size_t>(vktStrLen(prepend)));
  if (!LoadFile("vkt.kcf")) {
    RuntimeErrorPrintf("could not find vkt.kcf, either embedded or as an external file");
    missing = true;
  }
  size_t length = 0;
  char* app = g_reader.load()("app.kcf", &length);
  if (app) {
    if (ConfigFileExists("game.kcf")) RuntimeErrorPrintf("app.kcf and game.kcf both found on device.");
    ConfigParseText(app, length);
    std::free(app);
  } else if (!LoadFile("game.kcf")) {
    missing = true;
  }
  if (append) ConfigParseText(append, static_cast<size_t>(vktStrLen(append)));
  return missing ? 1 : 0;
}

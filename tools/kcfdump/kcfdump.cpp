// kcfdump [--desktop WxH] [--get section key]... <folder>
//
// Loads the configuration files of a folder in the host's order (vkt.kcf, then
// app.kcf or else game.kcf) and prints the start-up warnings and every resolved
// setting. The store keeps only key hashes, so settings are listed as
// "0x<hash> = value"; --get looks a setting up by its section and key names.
// Exit status: 0, or 1 when a file the host needs is missing or a --get
// setting is not set, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/config/config.h"
#include "core/switchboard/switchboard.h"
#include "tool_args.h"

namespace {

std::string g_folder;

char* ReadFromFolder(const char* name, size_t* length) {
  std::ifstream file(g_folder + "/" + name, std::ios::binary);
  if (!file) return nullptr;
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  char* copy = static_cast<char*>(std::malloc(data.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, data.data(), data.size());
  *length = data.size();
  return copy;
}

void PrintWarning(const char* text) { std::printf("warning: %s\n", text); }

// Line feeds and tabs from escapes are shown as escapes again, one setting per line.
std::string Escaped(const char* value) {
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (*p == '\n')
      out += "\\n";
    else if (*p == '\t')
      out += "\\t";
    else
      out += *p;
  }
  return out;
}

int Usage() {
  std::fprintf(stderr, "usage: kcfdump [--desktop WxH] [--get section key]... <folder>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tool_args::HelpCheck(argc, argv, "usage: kcfdump [--desktop WxH] [--get section key]... <folder>");
  std::vector<std::pair<std::string, std::string>> queries;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--desktop" && i + 1 < argc) {
      int w = 0, h = 0;
      char extra = 0;
      if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0) return Usage();
      ConfigSetDesktopSizeOverride(w, h);
    } else if (arg == "--get" && i + 2 < argc) {
      queries.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (g_folder.empty()) {
      g_folder = arg;
    } else {
      return Usage();
    }
  }
  if (g_folder.empty()) return Usage();

  ConfigInstallFileReader(ReadFromFolder);
  RuntimeErrorSinkInstall(PrintWarning);
  SubsystemMarkOn(SUBSYS_CONFIG);
  if (ConfigInit() != 0) {
    std::fprintf(stderr, "kcfdump: out of memory\n");
    return 1;
  }
  s32 loaded = ConfigLoadAll();

  int status = 0;
  if (!queries.empty()) {
    for (const auto& [section, key] : queries) {
      char value[256];
      if (vktConfigGetString(section.c_str(), key.c_str(), value) == 0) {
        std::printf("%s\n", value);
      } else {
        std::fprintf(stderr, "kcfdump: [%s] %s not set\n", section.c_str(), key.c_str());
        status = 1;
      }
    }
  } else {
    for (s32 i = 0; i < ConfigEntryCount(); ++i) {
      u32 hash;
      const char* value;
      if (ConfigEntryGet(i, &hash, &value)) std::printf("0x%08x = %s\n", hash, Escaped(value).c_str());
    }
    if (loaded != 0) status = 1;
  }
  ConfigTerminate();
  SubsystemMarkOff(SUBSYS_CONFIG);
  return status;
}

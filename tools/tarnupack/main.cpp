// tarnupack: packs a folder into an archive.
#include "tarnu_pack.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tool_args.h"

namespace {

const char kUsage[] =
    "usage: tarnupack [options] <folder> <archive>\n"
    "  --kind auto|lz|zlib|stored|zero   block kind for every file (default auto)\n"
    "  --kind-for SUFFIX=KIND            block kind for files whose name ends in SUFFIX\n"
    "  --block-size BYTES                unpacked bytes per block (default 65536)\n"
    "  --share                           store identical blocks once\n"
    "  --split BYTES                     block data beyond BYTES goes to a second part file\n"
    "  --one-piece                       blocks are produced in one piece when read\n"
    "  --window BITS                     LZ window exponent, 10..24 (default 20)\n"
    "  --dictionary FILE                 shared dictionary that LZ blocks copy from";

void Usage() { std::fprintf(stderr, "%s\n", kUsage); }

// Accepts a decimal number only when it makes up the whole text: "65536" passes, while "64k" and
// the empty string fail. The value is written even on failure, so callers must look at the result
// first.
bool ParseNumber(const char* text, unsigned long long* value) {
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarnupack;
  tool_args::HelpCheck(argc, argv, kUsage);
  PackOptions options;
  std::string positional[2];
  int positionalCount = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the argument after the option and moves i onto it, so the loop does not read it again
    // as an option. Null when the option is the last argument.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    unsigned long long number = 0;
    if (arg == "--kind") {
      const char* v = value();
      // The comma expression prints the usage and returns 2, the exit code for wrong arguments;
      // failures while reading, packing or writing return 1.
      if (v == nullptr || !ParseBlockKind(v, &options.kind)) return Usage(), 2;
    } else if (arg == "--kind-for") {
      const char* v = value();
      std::string s = v != nullptr ? v : "";
      size_t eq = s.find('=');
      BlockKind kind;
      // A missing value became the empty string, which has no '=' and so fails here too. The split
      // is at the first '=': ".png=stored" gives suffix ".png" and kind "stored".
      if (eq == std::string::npos || !ParseBlockKind(s.substr(eq + 1), &kind)) return Usage(), 2;
      options.kindBySuffix.emplace_back(s.substr(0, eq), kind);
    } else if (arg == "--block-size") {
      const char* v = value();
      // The upper limit is checked before the cast to u32, which would otherwise cut a larger
      // number down to a wrong block size.
      if (v == nullptr || !ParseNumber(v, &number) || number == 0 || number > 0xFFFFFFFFull) return Usage(), 2;
      options.blockSize = u32(number);
    } else if (arg == "--share") {
      options.shareBlocks = true;
    } else if (arg == "--split") {
      const char* v = value();
      if (v == nullptr || !ParseNumber(v, &number)) return Usage(), 2;
      options.splitAfter = number;
    } else if (arg == "--one-piece") {
      options.onePiece = true;
    } else if (arg == "--window") {
      const char* v = value();
      // The range is tested on the wide number, since 266 narrowed to u8 would pass as 10.
      if (v == nullptr || !ParseNumber(v, &number) || number < 10 || number > 24) return Usage(), 2;
      options.windowBits = u8(number);
    } else if (arg == "--dictionary") {
      const char* v = value();
      if (v == nullptr) return Usage(), 2;
      std::ifstream file(v, std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "tarnupack: cannot read %s\n", v);
        return 1;
      }
      options.dictionary.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      // Unknown options stop the run, so a folder whose name starts with '-' has to be given as
      // "./-name".
      Usage();
      return 2;
    } else if (positionalCount < 2) {
      positional[positionalCount++] = arg;
    } else {
      Usage();
      return 2;
    }
  }
  if (positionalCount != 2) return Usage(), 2;

  std::string error;
  std::vector<PackInput> inputs;
  if (!CollectFolder(positional[0], &inputs, &error)) {
    std::fprintf(stderr, "tarnupack: %s\n", error.c_str());
    return 1;
  }
  std::vector<PackedFile> packed;
  PackStats stats;
  std::filesystem::path archive(positional[1]);
  // Writing starts only if building succeeded, and either one leaves its message in error. For
  // "out/data.tarnu" the archive is named "data.tarnu" and its parts go to "out"; a bare name goes
  // to the current folder.
  if (!BuildArchive(inputs, options, archive.filename().string(), &packed, &error, &stats) ||
      !WritePacked(archive.parent_path().empty() ? "." : archive.parent_path().string(), packed, &error)) {
    std::fprintf(stderr, "tarnupack: %s\n", error.c_str());
    return 1;
  }
  std::printf("tarnupack: %zu files, %u blocks (%u lz, %u zlib, %u stored, %u zero fill, %u dictionary), "
              "%u shared uses, %zu part file(s)\n",
              inputs.size(), stats.blocks, stats.lzBlocks, stats.zlibBlocks, stats.storedBlocks, stats.zeroBlocks,
              stats.dictionaryBlocks, stats.sharedUses, packed.size());
  return 0;
}

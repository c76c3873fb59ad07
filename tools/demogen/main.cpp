// demogen --art DIR --out DIR [--data DIR] [--fonts DIR]: makes the demo
// game's pictures, sounds, texture pages and fonts from the recipes.
#include <cstdio>
#include <cstring>
#include <exception>

#include "generator.h"

int main(int argc, char** argv) {
  demogen::GeneratorOptions options;
  options.fonts = "/usr/share/fonts/truetype/dejavu";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "demogen: %s needs a value\n", a);
      return 2;
    }
    const char* v = argv[++i];
    if (!std::strcmp(a, "--art")) options.art = v;
    else if (!std::strcmp(a, "--data")) options.data = v;
    else if (!std::strcmp(a, "--fonts")) options.fonts = v;
    else if (!std::strcmp(a, "--out")) options.out = v;
    else {
      std::fprintf(stderr, "demogen: unknown option %s\n", a);
      return 2;
    }
  }
  if (options.art.empty() || options.out.empty()) {
    std::fprintf(stderr, "usage: demogen --art DIR --out DIR [--data DIR] [--fonts DIR]\n");
    return 2;
  }
  try {
    demogen::Generator generator(options);
    generator.run();
    std::printf("demogen: %zu files in %s\n", generator.outputs().size(), options.out.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demogen: %s\n", e.what());
    return 1;
  }
  return 0;
}

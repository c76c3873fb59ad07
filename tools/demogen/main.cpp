// demogen --art DIR --out DIR [--data DIR] [--fonts DIR]: makes the demo
// game's pictures, sounds, texture pages and fonts from the recipes.
#include <cstdio>
#include <cstring>
#include <exception>

#include "generator.h"
#include "tool_args.h"

// Returns 0 on success, 1 when the generator throws and 2 when --art or --out is absent.
int main(int argc, char** argv) {
  const char* usage = "usage: demogen --art DIR --out DIR [--data DIR] [--fonts DIR]";
  tool_args::HelpCheck(argc, argv, usage);
  demogen::GeneratorOptions options;
  options.fonts = "/usr/share/fonts/truetype/dejavu";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Options come in pairs, and this test runs before the name is looked at, so an unknown option
    // in last place is reported as lacking its value. The next line relies on Wrong not returning,
    // since argv[argc] is null.
    if (i + 1 >= argc) tool_args::Wrong(usage, "demogen: a value is missing after", a);
    const char* v = argv[++i];
    if (!std::strcmp(a, "--art")) options.art = v;
    else if (!std::strcmp(a, "--data")) options.data = v;
    else if (!std::strcmp(a, "--fonts")) options.fonts = v;
    else if (!std::strcmp(a, "--out")) options.out = v;
    else tool_args::Wrong(usage, "demogen: unknown option", a);
  }
  // Only these two are required: fonts has a default above, and data may stay empty.
  if (options.art.empty() || options.out.empty()) {
    std::fprintf(stderr, "%s\n", usage);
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

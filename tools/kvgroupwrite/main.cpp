// kvgroupwrite OUT GROUP TYPE NAME CLASS HEX [TYPE NAME CLASS HEX ...]
// Writes a resource-group file named GROUP with one resource per quadruple:
// its type (list) name, its own name, its class name and its record bytes in
// hexadecimal ("-" leaves the resource out of the file).
#include <cstdio>
#include <fstream>
#include <string>

#include "kv_group_writer.h"
#include "tool_args.h"

int main(int argc, char** argv) {
  tool_args::HelpCheck(argc, argv, "usage: kvgroupwrite OUT GROUP [TYPE NAME CLASS HEX]...");
  if (argc < 3 || (argc - 3) % 4 != 0) {
    std::fprintf(stderr, "usage: %s OUT GROUP [TYPE NAME CLASS HEX]...\n", argv[0]);
    return 2;
  }
  kvgroup::Group group;
  group.nameHash = kvgroup::NameHash(argv[2]);
  for (int i = 3; i < argc; i += 4) {
    uint32_t type = kvgroup::NameHash(argv[i]);
    kvgroup::List* list = nullptr;
    for (auto& l : group.lists)
      if (l.typeHash == type) list = &l;
    if (!list) {
      group.lists.push_back({type, {}});
      list = &group.lists.back();
    }
    kvgroup::Resource r;
    r.nameHash = kvgroup::NameHash(argv[i + 1]);
    r.classHash = kvgroup::NameHash(argv[i + 2]);
    std::string hex = argv[i + 3];
    if (hex == "-") {
      r.leftOut = true;
    } else {
      if (hex.size() % 2) {
        std::fprintf(stderr, "odd number of hex digits: %s\n", hex.c_str());
        return 2;
      }
      for (size_t k = 0; k < hex.size(); k += 2) r.record.push_back(uint8_t(std::stoul(hex.substr(k, 2), nullptr, 16)));
    }
    list->resources.push_back(r);
  }
  std::vector<uint8_t> bytes = group.Build();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}

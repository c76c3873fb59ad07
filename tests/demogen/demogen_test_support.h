// What the demo data tests share: PNG decoding independent of the writer,
// reading a whole folder, and running the real generator.
#pragma once

#include <png.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace demogen_test {

namespace fs = std::filesystem;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint8_t alpha(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
};

// Decodes with libpng directly, independent of the writer.
inline Image PngDecode(const std::string& bytes) {
  Image img;
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, bytes.data(), bytes.size())) return img;
  pi.format = PNG_FORMAT_RGBA;
  img.rgba.resize(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr)) return {};
  img.width = static_cast<int>(pi.width);
  img.height = static_cast<int>(pi.height);
  return img;
}

inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = vkt_test::ReadWholeFile(e.path());
  return files;
}

inline uint32_t U32At(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Generating the whole demo game takes seconds, but over a minute in a
// sanitizer build on a busy machine.
inline vkt_test::ProgramResult RunDemogen(const fs::path& art, const fs::path& data, const fs::path& out) {
  return vkt_test::RunProgram({VKT_BIN_DIR "/demogen", "--art", art.string(), "--data", data.string(), "--out",
                               out.string()},
                              out.parent_path(), {}, 240);
}

inline const fs::path kArt = fs::path(VKT_SOURCE_DIR) / "tools/demogen/art";
inline const fs::path kData = fs::path(VKT_SOURCE_DIR) / "data";

}  // namespace demogen_test

// A level's coordinates file (scenes/<level>/coords.txt) as the level loader
// reads it: one "<picture name>,<x>,<y>" line an entity, the place relative
// to the canvas centre, up to the first line without a name.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vkt_test {

struct CoordsLine {
  std::string name;
  int x = 0, y = 0;
};

// The lines of a coordinates file's text; a carriage return before a line's
// end is no part of it.
inline std::vector<CoordsLine> CoordsParse(const std::string& text) {
  std::vector<CoordsLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
    if (a == 0 || b == std::string::npos) break;
    lines.push_back({line.substr(0, a), std::atoi(line.c_str() + a + 1), std::atoi(line.c_str() + b + 1)});
  }
  return lines;
}

// The lines of the file; none when it cannot be read.
inline std::vector<CoordsLine> CoordsRead(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return CoordsParse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The first line of the entity `name`, if the file places it.
inline std::optional<CoordsLine> CoordsFind(const std::filesystem::path& file, const std::string& name) {
  for (CoordsLine& line : CoordsRead(file))
    if (line.name == name) return line;
  return std::nullopt;
}

}  // namespace vkt_test

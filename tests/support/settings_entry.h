// Reading one entry of a settings file the game writes or reads: lines of
// `key = "value",`, as in global.txt, a user file or a layout.
#pragma once

#include <optional>
#include <string>

namespace vkt_test {

// The value of the entry `key`, or nothing when the text has no such entry.
inline std::optional<std::string> SettingsEntry(const std::string& text, const std::string& key) {
  const std::string start = key + " = \"";
  const size_t at = text.find(start);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + start.size();
  return text.substr(from, text.find('"', from) - from);
}

}  // namespace vkt_test

/*
 * Splits recipe text into lines of words and reads single words as checked numbers. RecipeParse
 * keeps the lines that have at least one word, each with its file and line number. The accessors
 * work on such a line, and on bad input go through Fail, which throws a RecipeError naming that
 * place.
 */
#include "recipe.h"

#include <cerrno>
#include <cstdlib>

namespace demogen {

std::vector<RecipeLine> RecipeParse(const std::string& file, const std::string& text) {
  std::vector<RecipeLine> lines;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    // Counts blank and comment lines too, so error places match the text file.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    RecipeLine line{file, number, {}};
    size_t i = 0;
    while (i < raw.size()) {
      if (raw[i] == ' ' || raw[i] == '\t') {
        ++i;
        continue;
      }
      // Starts a comment only before the first word; later in a line '#' is an ordinary character.
      if (line.words.empty() && raw[i] == '#') break;
      if (raw[i] == '"') {
        // There is no escape for a quote inside quotes. "" gives an empty word, and "a b"c gives
        // two words, a b and c.
        size_t close = raw.find('"', i + 1);
        if (close == std::string::npos) throw RecipeError(line.where() + ": unterminated quoted text");
        line.words.push_back(raw.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
      size_t stop = raw.find_first_of(" \t", i);
      if (stop == std::string::npos) stop = raw.size();
      line.words.push_back(raw.substr(i, stop - i));
      i = stop;
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

void Fail(const RecipeLine& line, const std::string& message) {
  // Reads words[0], so the line must not be empty.
  throw RecipeError(line.where() + ": " + line.words[0] + ": " + message);
}

void WordCount(const RecipeLine& line, size_t wanted) {
  // wanted includes the command itself: 4 means three arguments.
  if (line.words.size() != wanted)
    Fail(line, "expected " + std::to_string(wanted - 1) + " arguments, got " + std::to_string(line.words.size() - 1));
}

const std::string& Word(const RecipeLine& line, size_t index) {
  if (index >= line.words.size()) Fail(line, "missing argument " + std::to_string(index));
  return line.words[index];
}

int WordInt(const RecipeLine& line, size_t index) {
  const std::string& w = Word(line, index);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(w.c_str(), &end, 10);
  // *end rejects trailing text such as 12px, errno catches overflow of long, and the limits make
  // the cast to int lossless.
  if (w.empty() || *end || errno || v < -1000000 || v > 1000000) Fail(line, "not a whole number: " + w);
  return static_cast<int>(v);
}

double WordReal(const RecipeLine& line, size_t index) {
  const std::string& w = Word(line, index);
  char* end = nullptr;
  double v = std::strtod(w.c_str(), &end);
  if (w.empty() || *end) Fail(line, "not a number: " + w);
  return v;
}

}  // namespace demogen

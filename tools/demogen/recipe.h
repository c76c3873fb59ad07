// The recipe line format: one command per line, words split at blanks; a word
// in double quotes keeps its blanks; '#' starts a comment line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace demogen {

struct RecipeLine {
  std::string file;
  int number = 0;
  std::vector<std::string> words;

  std::string where() const { return file + ":" + std::to_string(number); }
};

// A recipe error names the line it came from.
struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<RecipeLine> RecipeParse(const std::string& file, const std::string& text);

// Typed access to a line's words, failing with the line's place.
int WordInt(const RecipeLine& line, size_t index);
double WordReal(const RecipeLine& line, size_t index);
const std::string& Word(const RecipeLine& line, size_t index);
void WordCount(const RecipeLine& line, size_t wanted);
[[noreturn]] void Fail(const RecipeLine& line, const std::string& message);

}  // namespace demogen

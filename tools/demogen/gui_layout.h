// A strict reader of GUI layout files, for the generator's checks and the
// tests. It follows the game's own layout reader word for word (comments,
// quoted words, elements, settings, includes, style definitions and uses)
// but refuses what that reader would quietly skip: a stray word at the top
// level, a word that would put an element into skip mode, an opening brace
// that is not "{", an element without its "}", an unknown element type. So
// a layout that passes here builds exactly the tree it shows.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace demogen {

struct GuiLayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GuiElement {
  std::string type;
  std::map<std::string, std::string> settings;  // a name set again keeps its last value
  std::vector<GuiElement> children;

  // The setting's text, or "" when it is absent.
  std::string get(const std::string& key) const;
  // This element and every element below it, depth first, parents first.
  void walk(const std::function<void(const GuiElement&)>& visit) const;
  // The first element below this one (not this one) whose "name" is the name.
  const GuiElement* find(const std::string& name) const;
};

struct GuiLayout {
  std::vector<GuiElement> roots;       // top-level elements in file order
  std::vector<std::string> includes;   // paths named by "include", in reading order
  std::vector<std::string> styles;     // names of the styles defined, in reading order
};

// Reads the layout text. includeRead returns an included file's text and
// throws when it cannot; more than 64 includes in one read (a file that
// includes itself) is an error.
GuiLayout GuiLayoutRead(const std::string& text, const std::function<std::string(const std::string&)>& includeRead);

// Whether a word is an element type: a component type registered by the
// framework's, the hidden-object game's or the game's component factory.
bool GuiElementTypeKnown(const std::string& word);

}  // namespace demogen

#include "krappcore/krIGuiComponent.h"

#include <algorithm>

#include "krappcore/gui/krCModalGuiComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
constexpr u32 kDataFile = 0;

bool TypeWordIs(const krCUniqueId& id) {
  krCComponentFactory* factory = krCComponentFactory::instanceGet();
  return factory && factory->componentTypeExists(id);
}

void CharacterDrop(krStr& text) {
  if (!text.empty()) text.erase(0, 1);
}
}  // namespace

void krIGuiComponent::ReadState::expansionsSettle(const krStr& text) {
  while (!expansions.empty() && text.size() <= expansions.back().endRemain) expansions.pop_back();
}

krStr krIGuiComponent::wordTake(krStr& text, bool& stray) {
  const size_t before = text.size();
  krStr word = text.chunk();
  stray = false;
  if (text.size() == before && !text.empty()) {
    // Nothing was taken: the text starts with "=" (or a zero byte) where a
    // word should begin. Dropping it is the only way on.
    CharacterDrop(text);
    stray = true;
  }
  return word;
}

krCEntity* krIGuiComponent::guiCreateFromFile(const krCResourceName& name, krINode* parent, bool modal) {
  ReadState state;
  krStr text = krNCoreUtils::strGetFromFile(name);
  text.trimLeft();
  // The file itself counts as an open include, so that it cannot include itself.
  state.expansions.push_back({true, name.pathGet(), 0});
  krCEntity* last = nullptr;
  while (!text.empty()) {
    state.expansionsSettle(text);
    bool stray = false;
    krStr word = wordTake(text, stray);
    if (stray) continue;
    const krCUniqueId id(word);
    if (TypeWordIs(id)) {
      last = guiElementCreate(id, parent, text, state, modal);
    } else if (word == "include") {
      includeProcess(text, state);
    } else if (word == "style") {
      styleDefinitionAdd(text, state);
    }
    // Any other word at the top level is dropped.
  }
  if (!last) {
    krError("krIGuiComponent::guiCreateFromFile", "No GUI elements created from file %s\n", name.pathGet().c_str());
    return nullptr;
  }
  last->hierarchyActivate();
  return last;
}

krCEntity* krIGuiComponent::guiElementCreate(const krCUniqueId& type, krINode* parent, krStr& text,
                                             ReadState& state, bool modal) {
  // The modal component registers for the pointer before the GUI's own
  // component and every element inside the GUI, so that all of them still
  // hear the pointer first (a splash screen skips its pictures on a press).
  krCEntity* entity =
      guiEntityCreate(type, parent, modal && type != krNIds::krCModalGuiComponent ? &krNIds::krCModalGuiComponent : nullptr);

  krCVariableTable table;
  CharacterDrop(text);  // the opening brace, whatever it is
  text.trimLeft();
  ++state.elementDepth;
  bool skipping = false;
  bool ended = false;
  while (!text.empty() && !ended) {
    const bool skippingAtStart = skipping;
    bool dropAfter = false;
    bool stray = false;
    state.expansionsSettle(text);
    krStr word = wordTake(text, stray);
    if (stray) {
      text.trimLeft();
      continue;
    }
    const krCUniqueId id(word);
    if (TypeWordIs(id)) {
      if (state.elementDepth >= kElementDepthMax) {
        krError("krIGuiComponent::guiElementCreate", "Elements nest deeper than %u; %s is skipped.\n",
                kElementDepthMax, word.c_str());
        skipping = true;
        CharacterDrop(text);
      } else {
        guiElementCreate(id, entity, text, state, false);
        dropAfter = true;
      }
    } else if (word == "include") {
      includeProcess(text, state);
      dropAfter = true;
    } else if (word == "style") {
      styleDefinitionAdd(text, state);
      dropAfter = true;
    } else if (styleDefinitionInsert(text, state, word)) {
      dropAfter = true;
    } else if (!text.empty() && text[0] == '=') {
      if (skipping)
        CharacterDrop(text);
      else
        keyValueRead(table, word, text);
    } else if (word == "}") {
      ended = true;
      skipping = false;
    } else {
      skipping = true;
      CharacterDrop(text);
    }
    if (dropAfter && skippingAtStart) CharacterDrop(text);
    text.trimLeft();
  }
  --state.elementDepth;
  // Children are complete and set up; now the element itself, so that its
  // components find their children by name.
  entity->initialiseFromVariableTable(table);
  // Set up, the window knows whether it is modal.
  if (modal)
    if (auto* guard = static_cast<krCModalGuiComponent*>(entity->componentGet(krNIds::krCModalGuiComponent)))
      guard->coveredPointerTake();
  return entity;
}

krCEntity* krIGuiComponent::guiEntityCreate(const krCUniqueId& type, krINode* parent, const krCUniqueId* guard) {
  auto* entity = new krCEntity(krStr());
  if (guard) entity->componentAdd(*guard);
  entity->componentAdd(type);
  if (parent) parent->childAdd(entity);
  return entity;
}

void krIGuiComponent::keyValueRead(krCVariableTable& table, const krStr& name, krStr& text) {
  CharacterDrop(text);  // the "="
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.erase(0, 1);
  bool stray = false;
  krStr value = text.empty() ? krStr() : wordTake(text, stray);
  if (stray) value.clear();
  table.strSet(name, value);
}

void krIGuiComponent::includeProcess(krStr& text, ReadState& state) {
  text.trimLeft();
  bool stray = false;
  krStr path = wordTake(text, stray);
  const krCResourceName name(path, kDataFile);
  u32 depth = 0;
  for (const ReadState::Expansion& open : state.expansions) {
    if (!open.isInclude) continue;
    ++depth;
    if (open.name == name.pathGet()) {
      krError("krIGuiComponent::includeProcess", "File %s includes itself; the include is skipped.\n",
              name.pathGet().c_str());
      return;
    }
  }
  // The file being read is the first entry and no include of its own.
  if (depth > kIncludeDepthMax) {
    krError("krIGuiComponent::includeProcess", "Includes nest deeper than %u at %s; the include is skipped.\n",
            kIncludeDepthMax, name.pathGet().c_str());
    return;
  }
  krStr included = krNCoreUtils::strGetFromFile(name);
  state.expansions.push_back({true, name.pathGet(), text.size()});
  text.insert(0, included);
}

void krIGuiComponent::styleDefinitionAdd(krStr& text, ReadState& state) {
  text.trimLeft();
  bool stray = false;
  krStr name = wordTake(text, stray);
  if (stray) name.clear();
  if (name.characterCountGet() < 2)
    krError("krIGuiComponent::styleDefinitionAdd", "Expected a longer name for a style than '%s'.\n", name.c_str());
  CharacterDrop(text);  // the opening brace
  text.trimLeft();
  s32 depth = 1;
  size_t at = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '{') ++depth;
    if (text[at] == '}' && --depth == 0) break;
  }
  krStr body;
  if (at >= text.size()) {
    // Unbalanced: the rest of the text is the body, and nothing is left to read.
    krError("krIGuiComponent::styleDefinitionAdd", "Missing '}' in style definition %s.\n", name.c_str());
    body.swap(text);
    text.clear();
  } else {
    body.assign(text, 0, at);
    text.erase(0, at + 1);
  }
  text.trimLeft();
  state.styles.emplace(name, body);  // a name defined before keeps its first body
}

bool krIGuiComponent::styleDefinitionInsert(krStr& text, ReadState& state, const krStr& word) {
  auto found = state.styles.find(word);
  if (found == state.styles.end()) return false;
  for (const ReadState::Expansion& open : state.expansions) {
    if (!open.isInclude && open.name == word) {
      // A style whose text uses the style itself would never end.
      krError("krIGuiComponent::styleDefinitionInsert", "Style %s is used inside its own definition; the use is skipped.\n",
              word.c_str());
      return true;
    }
  }
  text.trimLeft();
  krStr inserted;
  if (!text.empty() && text[0] == '{') {
    // The rest of the line goes: the style's own braces open the element,
    // and the settings that follow the use complete it.
    const size_t lineEnd = text.find('\n');
    text.erase(0, lineEnd == krStr::npos ? text.size() : lineEnd + 1);
    inserted = found->second;
    inserted.trimLeft();
    const size_t lastClose = inserted.rfind('}');
    if (inserted.find('{') == krStr::npos || lastClose == krStr::npos)
      krError("krIGuiComponent::styleDefinitionInsert",
              "Expected style %s definition to include a '{' '}' section so values can be inserted into it.\n",
              word.c_str());
    if (lastClose != krStr::npos) inserted.erase(lastClose);
  } else {
    inserted = found->second;
  }
  state.expansions.push_back({false, word, text.size()});
  text.insert(0, inserted);
  return true;
}

krIGuiComponent* krIGuiComponent::parentGuiGet(krIComponent* component) {
  if (!component || !component->entityGet()) return nullptr;
  for (krINode* node = component->entityGet()->parentGet(); node; node = node->parentGet()) {
    auto* entity = dynamic_cast<krCEntity*>(node);
    if (entity && entity->guiComponentExists()) return guiComponentGet(entity);
  }
  return nullptr;
}

krIGuiComponent* krIGuiComponent::guiComponentGet(krCEntity* entity) {
  if (!entity) return nullptr;
  for (const auto& entry : entity->componentsByTypeGet())
    if (auto* gui = dynamic_cast<krIGuiComponent*>(entry.second)) return gui;
  return nullptr;
}

void krIGuiComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIComponent::initialiseFromVariableTableDo(table);
  if (table.boolGetOrDefault(krStr("modal"), true)) return;
  auto* modal = static_cast<krCModalGuiComponent*>(entityGet()->componentGet(krNIds::krCModalGuiComponent));
  if (modal) modal->modalSet(false);
}

// An entity member that needs the GUI base, which lives above the scene graph.
bool krCEntity::guiComponentExists() const {
  for (krIComponent* component : componentsGet())
    if (dynamic_cast<krIGuiComponent*>(component)) return true;
  return false;
}

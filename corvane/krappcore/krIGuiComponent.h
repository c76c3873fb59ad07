// The base of the components that stand for one GUI on an entity, and the
// reader of GUI layout files that builds GUIs and sub-GUIs.
//
// A layout file names component types, nests them in braces and gives each
// element name = value settings; "include path" splices another file's text
// in at that point and "style name { ... }" keeps a block of text that a later
// use of the name splices in (first definition wins). Words come off the
// front of the text through krStr::chunk.
#pragma once

#include <map>
#include <vector>

#include "krcore/krCResourceName.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krIComponent.h"
#include "krcore/krIMessageListener.h"

class krINode;
class krCEntity;
class krCButtonComponent;
class krCVariableTable;

class krIGuiComponent : public krIComponent {
 public:
  // Includes nested deeper than this are reported and not read; elements
  // nested deeper are reported and skipped (the reader recurses per element).
  static constexpr u32 kIncludeDepthMax = 16;
  static constexpr u32 kElementDepthMax = 64;

  // What one read shares between its elements and included files: the style
  // table (names keep their case) and the texts spliced in front of the text
  // that are still being read, so that a file or style that pulls itself in
  // again is caught instead of expanding for ever.
  struct ReadState {
    struct Expansion {
      bool isInclude;
      krStr name;        // the include's path or the style's name
      size_t endRemain;  // text left behind the spliced part: done once the text is no longer
    };
    std::map<krStr, krStr> styles;
    std::vector<Expansion> expansions;
    u32 elementDepth = 0;

    // Drops the expansions the reader has already read past.
    void expansionsSettle(const krStr& text);
  };

  explicit krIGuiComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krIGuiComponent() override = default;

  // Builds the GUI of a layout file under the parent (or unattached) and
  // returns the last top-level element, the only one activated; null when the
  // file creates none. With modal, every top-level element also gets a
  // krCModalGuiComponent.
  static krCEntity* guiCreateFromFile(const krCResourceName& name, krINode* parent, bool modal);

  // One element whose type word was just taken off the text: reads its body
  // (consuming it), sets up its children first and then itself.
  static krCEntity* guiElementCreate(const krCUniqueId& type, krINode* parent, krStr& text, ReadState& state,
                                     bool modal);
  // A new unnamed entity with one component of the type, under the parent
  // when given; a guard component (the modal one), when given, joins first.
  static krCEntity* guiEntityCreate(const krCUniqueId& type, krINode* parent, const krCUniqueId* guard = nullptr);
  // The "=" at the front, then the value word, stored under the name.
  static void keyValueRead(krCVariableTable& table, const krStr& name, krStr& text);
  // The path word; the file's text goes in front of the rest.
  static void includeProcess(krStr& text, ReadState& state);
  // One style definition after the word "style".
  static void styleDefinitionAdd(krStr& text, ReadState& state);
  // False, with the text unchanged, when the word names no style; otherwise
  // puts the style's text in front and returns true.
  static bool styleDefinitionInsert(krStr& text, ReadState& state, const krStr& word);

  // The nearest GUI above the component's entity (the entity itself is not
  // considered); null when none.
  static krIGuiComponent* parentGuiGet(krIComponent* component);
  // The entity's first GUI component in ascending order of type identifier.
  static krIGuiComponent* guiComponentGet(krCEntity* entity);

  // A click of a button without an action of its own; true when handled.
  virtual bool onButtonClicked(krCButtonComponent*) { return false; }

 protected:
  // Reads "modal" (default true); false clears the entity's modal component.
  // Derived GUIs call it first from their own.
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  // The next word; a stray "=" (or zero byte) where a word should begin is
  // dropped instead, with stray set, so that the reader always moves on.
  static krStr wordTake(krStr& text, bool& stray);
};

// A GUI that also listens to messages.
class krIMessageListenerGuiComponent : public krIGuiComponent, public krIMessageListener {
 public:
  explicit krIMessageListenerGuiComponent(krCEntity* owner) : krIGuiComponent(owner), krIMessageListener(0) {}
  ~krIMessageListenerGuiComponent() override = default;
};

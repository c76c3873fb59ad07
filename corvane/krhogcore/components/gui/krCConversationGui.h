// A short dialogue between the characters before or after a level: one line
// at a time with the speaker's portrait, and a button that moves on. The
// lines are localised strings whose keys begin with the conversation's
// prefix: the prefix, one separator character, the speaker's number, "m" and
// the line's number from 1 (for example "attic-pre_2m2"). After the last
// line it sends "conversationComplete" with its prefix and removes itself.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krStr.h"

class krCButtonComponent;

class krCConversationGui : public krIGuiComponent {
 public:
  static constexpr const char* kLayoutFile = "gui/conversation/conversation.txt";

  explicit krCConversationGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCConversationGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCConversationGui(owner); }

  // True when some localised-string key begins with the prefix.
  static bool conversationExistsGet(const krStr& prefix);
  // A new conversation GUI showing its first line, not yet attached; null
  // when the layout could not be built (reported).
  static krCEntity* conversationCreate(const krStr& prefix);
  // Creates it and adds it under the parent (the level's, "AppDisplay").
  static void conversationShow(const krStr& prefix, krINode* parent);
  // True while a conversation of the prefix under the parent still has a
  // line to show.
  static bool conversationShownGet(const krStr& prefix, krINode* parent);

  // The next line, or the end of the dialogue when there is none.
  void lineAdvance();
  // The first key of the line number that ends in "m" + number after the
  // prefix; empty when none does.
  krStr lineKeyGet(s32 line) const;
  // The speaker of a line key: the digits between the separator and the last
  // "m" after the prefix; 0 when the key holds no "m" there.
  s32 speakerGet(const krStr& key) const;
  // "gui/conversation/character" + speaker (+ "M" or "F" for the player,
  // speaker 1, by the user's "Male") + ".png".
  static krStr portraitPathGet(s32 speaker);

  bool onButtonClicked(krCButtonComponent* button) override;

  const krStr& prefixGet() const { return mPrefix; }
  s32 lineIndexGet() const { return mLineIndex; }
  bool endedGet() const { return mEnded; }

 private:
  void mugShotSet(const krStr& key);
  // The first entity below the GUI, children before their parent, holding a
  // plain text sprite.
  krCEntity* lineTextEntityGet();

  std::vector<krStr> mKeys;
  krStr mPrefix;
  s32 mLineIndex = 0;
  // The dialogue is over and the GUI flagged for removal; a further click
  // in the same frame changes nothing.
  bool mEnded = false;
};

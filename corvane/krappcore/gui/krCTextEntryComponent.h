// A one-line text field: the text sprite it is shows the typed text, with an
// animated caret ("TextEntryCaret", a child entity) after the last character.
// With letter keys the player types into it ("typedChar"); without them a
// press on the background (the parent entity's sprite) asks the runtime's
// read-string dialog for the whole text. Both paths keep the same rules: no
// control characters (DEL among them), no leading space, at most
// "maxStringLength" characters.
#pragma once

#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krIMessageListener.h"

class krCEntity;

class krCTextEntryComponent : public krCTextSpriteComponent, public krIMessageListener {
 public:
  static constexpr s32 kListenerOrder = 3;

  explicit krCTextEntryComponent(krCEntity* owner)
      : krCTextSpriteComponent(owner), krIMessageListener(kListenerOrder) {}
  ~krCTextEntryComponent() override { messagesDeregister(); }

  // The typed text (the sprite may still show its layout text before the first change).
  krStr textGet() const override { return mText; }
  s32 maxLengthGet() const { return mMaxLength; }
  krCEntity* caretGet() const { return mCaret; }

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  void charProcess(s32 code);
  // True when the press opened the dialog (no other listener gets it).
  bool pointerDownProcess(const krPoint& point);
  void caretPositionUpdate();

  // The text as the typing rules would leave it after typing each character
  // of the answer into an empty field.
  static krStr answerFilter(const krStr& answer, s32 maxLength);

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void caretCreate();
  void shownTextUpdate();

  krCEntity* mCaret = nullptr;
  krStr mText;
  s32 mMaxLength = 0;
  bool mRegistered = false;
};

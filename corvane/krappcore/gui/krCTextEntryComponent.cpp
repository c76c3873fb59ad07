/*
 * Holds the typed text in mText and mirrors it into the text sprite. Typed characters edit the end
 * of the text one at a time, while a press on the background replaces all of it with the filtered
 * answer of a dialog. Both paths finish in shownTextUpdate, which refreshes the sprite and then
 * the caret. Setup must have read the maximum length first, because a length of 0 refuses every
 * character.
 */
#include "krappcore/gui/krCTextEntryComponent.h"

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIInputManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
constexpr s32 kBackspace = 8;
constexpr s32 kSpace = 32;
constexpr s32 kDelete = 127;

// Control characters (and DEL) are no text: the field takes none, so that
// what it shows is all that it holds.
bool IsControl(s32 code) { return code < kSpace || code == kDelete; }
}  // namespace

void krCTextEntryComponent::messagesRegister() {
  if (mRegistered) return;
  krIInputManager* input = krIInputManager::instanceGet();
  if (!input) return;
  input->listenerRegister(krNIds::pointerDown, this);
  input->listenerRegister(krNIds::typedChar, this);
  // Stays false when there is no input manager, so a later call can still register.
  mRegistered = true;
}

void krCTextEntryComponent::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krIInputManager* input = krIInputManager::instanceFind()) {
    input->listenerDeregister(krNIds::pointerDown, this);
    input->listenerDeregister(krNIds::typedChar, this);
  }
}

bool krCTextEntryComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (!payload) return false;
  if (type == krNIds::typedChar) {
    charProcess(static_cast<const krTypedCharMessageData*>(payload)->character);
    // Claimed even when charProcess refuses the character, as it does in a full field.
    return true;
  }
  if (type == krNIds::pointerDown) return pointerDownProcess(static_cast<const krPointerMessageData*>(payload)->pos);
  return false;
}

void krCTextEntryComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krCTextSpriteComponent::initialiseFromVariableTableDo(table);
  mMaxLength = table.s32Get(krStr("maxStringLength"));
  if (mMaxLength < 1)
    krError("krCTextEntryComponent::initialiseFromVariableTableDo", "maxStringLength is expected to be above 0.\n");
  // The caret is placed by measuring the text sprite, so the base class has to be set up before
  // this.
  caretCreate();
  caretPositionUpdate();
}

void krCTextEntryComponent::caretCreate() {
  mCaret = new krCEntity(krStr("TextEntryCaret"));
  if (auto* animation =
          static_cast<krCAnimatingSpriteComponent*>(mCaret->componentAdd(krNIds::krCAnimatingSpriteComponent)))
    animation->animationCreate(krCResourceName(krStr("gui/misc/caret.xml"), 0), false);
  entityGet()->childAdd(mCaret);
}

void krCTextEntryComponent::caretPositionUpdate() {
  if (!mCaret) return;
  const s32 width = textWidthGet();
  const s32 rectWidth = renderDataGet().formattingSizeGet().x;
  // Counts the text's width from the left edge of a box centred on the entity: a width of 120 in a
  // box of 300 gives x -30, and an empty text gives -150.
  mCaret->posSet(krPoint(width - rectWidth / 2, 0));
}

void krCTextEntryComponent::shownTextUpdate() {
  // The new text must be in the sprite before the caret is placed, or the caret would stand where
  // the old text ended.
  shownTextSet(mText);
  caretPositionUpdate();
}

void krCTextEntryComponent::charProcess(s32 code) {
  // Handled before the other tests, because backspace is itself a control character and must also
  // work when the field is full.
  if (code == kBackspace) {
    if (mText.empty()) return;
    mText.truncate(mText.characterCountGet() - 1);
    shownTextUpdate();
    return;
  }
  if (IsControl(code)) return;
  // The limit counts characters, not bytes, so an accented letter uses up one place.
  if (static_cast<s32>(mText.characterCountGet()) >= mMaxLength) return;
  if (code == kSpace && mText.empty()) return;
  mText += code;
  shownTextUpdate();
}

// Walks the UTF-8 bytes one character at a time. With a limit of 2, an answer of tab, space, A, n,
// n becomes An: the tab is dropped, the space is dropped because nothing precedes it, and the
// second n finds the limit reached.
krStr krCTextEntryComponent::answerFilter(const krStr& answer, s32 maxLength) {
  krStr text;
  u32 count = 0;
  for (size_t at = 0; at < answer.size();) {
    const u8 lead = static_cast<u8>(answer[at]);
    // A lead byte of 0x80 or more brings its following bytes along, so that a character is never
    // split.
    const size_t length = lead < 0x80 ? 1 : 1 + krNCoreUtils::unicodeExtraCharacterCountGet(lead);
    const bool control = IsControl(lead);
    const bool leadingSpace = lead == kSpace && text.empty();
    if (!control && !leadingSpace) {
      // Only kept characters count, so dropped ones use up none of the limit.
      if (static_cast<s32>(count) >= maxLength) break;
      text.append(answer, at, length);
      ++count;
    }
    at += length;
  }
  return text;
}

bool krCTextEntryComponent::pointerDownProcess(const krPoint& point) {
  krIInputManager* input = krIInputManager::instanceGet();
  // With letter keys available the press is left to other listeners, since typing fills the field.
  if (!input || input->alphaKeysAvailableGet()) return false;
  auto* background = dynamic_cast<krCEntity*>(entityGet()->parentGet());
  if (!background) {
    krReport("krCTextEntryComponent::pointerDownProcess", "Expected to find an Entity grandparent.\n");
    return false;
  }
  auto* sprite = static_cast<krCSpriteComponent*>(background->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) {
    krReport("krCTextEntryComponent::pointerDownProcess", "Expected grandparent to have a sprite.\n");
    return false;
  }
  if (!sprite->pointHitTest(point, true)) return false;
  const krStr prompt = krCLocalisedStrings::localisedStringGet(krStr("enterNamePrompt"));
  // The answer is typed text like any other: a carriage return or a tab from
  // the dialog must not reach a name that goes into saved data.
  mText = answerFilter(input->textRead(prompt, mText, mMaxLength), mMaxLength);
  // The answer replaces the whole text, so an empty one clears the field.
  shownTextUpdate();
  return true;
}

/*
 * Steps a dialogue through localised strings, one numbered line at a time. conversationCreate
 * builds the layout, stores the prefix with its matching keys, and calls lineAdvance for the first
 * line. Each press of the done button calls lineAdvance again, which looks up the next number's
 * key and sets the text and the portrait from it. When no key carries that number, it announces
 * the end and destroys the entity, and mEnded stops further steps.
 */
#include "krhogcore/components/gui/krCConversationGui.h"

#include <typeinfo>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace {
const char kDoneButton[] = "conversationPanleDoneButton";
const char kMugShot[] = "MugShot";

// The size test comes first because the unsigned subtraction would wrap round for a text shorter
// than the ending.
bool endsWith(const krStr& text, const krStr& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

krCConversationGui::~krCConversationGui() = default;

bool krCConversationGui::conversationExistsGet(const krStr& prefix) {
  return krCLocalisedStrings::keyWithPrefixExists(prefix);
}

krCEntity* krCConversationGui::conversationCreate(const krStr& prefix) {
  krCEntity* root = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(kLayoutFile), 0), nullptr, true);
  if (!root) {
    krReport("krCConversationGui::conversationCreate", "The GUI %s could not be built.\n", kLayoutFile);
    return nullptr;
  }
  auto* gui = static_cast<krCConversationGui*>(root->componentGet(krNIds::krCConversationGui));
  if (!gui) {
    krReport("krCConversationGui::conversationCreate", "%s holds no krCConversationGui.\n", kLayoutFile);
    return root;
  }
  gui->mPrefix = prefix;
  gui->mKeys = krCLocalisedStrings::keysWithPrefixGet(prefix);
  gui->lineAdvance();
  return root;
}

void krCConversationGui::conversationShow(const krStr& prefix, krINode* parent) {
  krCEntity* root = conversationCreate(prefix);
  if (!root) return;
  // Without a parent nothing would hold the new GUI, so it is destroyed here, unless lineAdvance
  // has already ended it and done so.
  if (parent) parent->childAdd(root);
  else if (!root->componentGet(krNIds::krCConversationGui) ||
           !static_cast<krCConversationGui*>(root->componentGet(krNIds::krCConversationGui))->endedGet())
    root->destroy();
}

// Looks at the parent's direct children, not deeper. An ended GUI can still be among them, so
// endedGet is tested as well as the prefix.
bool krCConversationGui::conversationShownGet(const krStr& prefix, krINode* parent) {
  if (!parent) return false;
  for (krINode* child : parent->childrenGet()) {
    auto* entity = dynamic_cast<krCEntity*>(child);
    auto* gui = entity ? static_cast<krCConversationGui*>(entity->componentGet(krNIds::krCConversationGui)) : nullptr;
    if (gui && !gui->endedGet() && gui->prefixGet() == prefix) return true;
  }
  return false;
}

// Only the part after the prefix counts: a prefix that itself ends in "m"
// followed by digits would otherwise pass for a line of its own.
krStr krCConversationGui::lineKeyGet(s32 line) const {
  const krStr ending = krStr("m") + krStr::s32ToStr(line);
  for (const krStr& key : mKeys) {
    if (key.size() <= mPrefix.size()) continue;
    if (endsWith(krStr(key.substr(mPrefix.size())), ending)) return key;
  }
  return krStr();
}

// For "attic-pre_2m2" with prefix "attic-pre" the rest is "_2m2"; its last "m" is at 2, so one
// character from position 1 is read and the speaker is 2.
s32 krCConversationGui::speakerGet(const krStr& key) const {
  if (key.size() <= mPrefix.size()) return 0;
  krStr rest(key.substr(mPrefix.size()));
  const size_t lastM = rest.rfind('m');
  if (lastM == krStr::npos || lastM == 0) return 0;
  return krStr(rest.substr(1, lastM - 1)).s32Get();
}

krStr krCConversationGui::portraitPathGet(s32 speaker) {
  krStr path = krStr("gui/conversation/character") + krStr::s32ToStr(speaker);
  if (speaker == 1) {
    // Without user data the player gets the "F" picture, "gui/conversation/character1F.png"; other
    // speakers carry no letter.
    krCUserSavedData* user = krCUserSavedData::instanceGet();
    path += user && user->boolGet(krNText::Male) ? "M" : "F";
  }
  return path + ".png";
}

void krCConversationGui::lineAdvance() {
  if (mEnded) return;
  ++mLineIndex;
  const krStr key = lineKeyGet(mLineIndex);
  if (key.empty()) {
    // Listeners receive the address of this local copy, which lasts until the block ends; writing
    // through it leaves mPrefix unchanged.
    krStr prefix = mPrefix;
    if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
      dispatcher->messageDispatch(krNIds::conversationComplete, &prefix);
    mEnded = true;
    entityGet()->destroy();
    return;
  }
  if (krCEntity* text = lineTextEntityGet())
    static_cast<krCTextSpriteComponent*>(text->componentGet(krNIds::krCTextSpriteComponent))
        ->textSet(krCLocalisedStrings::localisedStringGet(key));
  mugShotSet(key);
}

void krCConversationGui::mugShotSet(const krStr& key) {
  krCEntity* mugShot = entityGet()->entityFind(krStr(kMugShot));
  if (!mugShot) return;
  auto* sprite = static_cast<krCSpriteComponent*>(mugShot->componentGet(krNIds::krCSpriteComponent));
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  if (!sprite || !brushes) return;
  sprite->brushSet(brushes->brushGet(krCResourceName(portraitPathGet(speakerGet(key)), 0), false));
}

krCEntity* krCConversationGui::lineTextEntityGet() {
  return entityGet()->entityWithComponentTypeFind(typeid(krCTextSpriteComponent));
}

bool krCConversationGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || button->entityGet()->nameGet() != kDoneButton) return false;
  lineAdvance();
  return true;
}

/*
 * Keeps one pick-list line that asks for a number of like items and counts down as they are found.
 * Activation, each find, a reset and a loaded state set the remaining count and then rebuild the
 * line from it, so the text itself is not stored.
 */
#include "krhogcore/components/gui/krCSingleItemPickListEntryGui.h"

#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"

void krCSingleItemPickListEntryGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  mVisible = table.boolGetOrDefault(krStr("visible"), true);
}

void krCSingleItemPickListEntryGui::activateDo(const std::vector<krCEntity*>& entities) {
  // The list must not be empty, as front() needs an element; the first entity's name stands for
  // the whole group.
  mRemaining = static_cast<s32>(entities.size());
  const krCNameComponent* names = krCNameComponent::get(entities.front());
  mItemName = names ? names->itemNameGet() : krStr();
  textUpdate();
}

bool krCSingleItemPickListEntryGui::entityCollectedDo() {
  --mRemaining;
  textUpdate();
  // True only on the last find: 2 drops to 1 and gives false, 1 drops to 0 and gives true.
  return mRemaining == 0;
}

void krCSingleItemPickListEntryGui::resetDo() {
  mRemaining = 0;
  mItemName.clear();
  textUpdate();
}

// The localised parts joined as they are: the closing words carry their own
// leading blank.
void krCSingleItemPickListEntryGui::textUpdate() {
  krCEntity* child = entityGet()->entityFind(krStr("pickListEntryText"));
  if (!child) {
    krReport("krCSingleItemPickListEntryGui::textUpdate", "Expected a text entity in a krCSingleItemPickListEntryGui");
    return;
  }
  if (!mVisible) {
    child->visibleSet(false);
    return;
  }
  krStr text;
  // With the item name "key", 3 left looks up "keyPlural" and 1 left "keySingle"; at 0 the text
  // stays empty and blanks the line.
  if (mRemaining > 0)
    text = krCLocalisedStrings::localisedStringGet(krStr("find")) + " " + krStr::s32ToStr(mRemaining) + " " +
           krCLocalisedStrings::localisedStringGet(mItemName + (mRemaining == 1 ? "Single" : "Plural")) +
           krCLocalisedStrings::localisedStringGet(krStr("inTheScene"));
  krCTextSpriteComponent::textSet(child, text);
}

void krCSingleItemPickListEntryGui::stateSave(krStr& text) {
  krIPickListEntryGui::stateSave(text);
  krINode::strSave(text, mItemName);
  krINode::s32Save(text, mRemaining);
  krINode::boolSave(text, mVisible);
}

void krCSingleItemPickListEntryGui::stateLoad(krStr& text) {
  // Reads in the order stateSave() writes; the text comes last because it needs all three values.
  krIPickListEntryGui::stateLoad(text);
  mItemName = krINode::strLoad(text);
  mRemaining = storedRemainingLoad(text);
  mVisible = krINode::boolLoad(text);
  textUpdate();
}

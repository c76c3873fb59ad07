/*
 * Holds a check box's state, chooses its picture from that state and the press, and keeps the
 * boxes of a group exclusive. Setup loads the four pictures and then joins the parent's group, if
 * there is one, which sets the starting state. A tap flips the state, has the group uncheck the
 * others, sends the message and refreshes the picture.
 */
#include "krappcore/gui/krCCheckBoxComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

krCCheckBoxComponent::krCCheckBoxComponent(krCEntity* owner)
    : krIGestureHandlingComponent(owner, true, false, false), mRecord{owner->nameGet(), false} {}

void krCCheckBoxComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGestureHandlingComponent::initialiseFromVariableTableDo(table);
  // Comes before joining the group, because checkBoxAdd sets the state and thereby shows one of
  // these brushes.
  brushesLoad(table);
  // The group's component exists before its children are set up, so the
  // boxes join in layout order.
  if (auto* parent = dynamic_cast<krCEntity*>(entityGet()->parentGet()))
    if (auto* group = dynamic_cast<krCCheckBoxGroupComponent*>(parent->componentGet(krNIds::krCCheckBoxGroupComponent))) {
      mGroup = group;
      group->checkBoxAdd(this);
    }
}

void krCCheckBoxComponent::brushesLoad(const krCVariableTable& table) {
  if (!entityGet()->componentGet(krNIds::krCSpriteComponent)) entityGet()->componentAdd(krNIds::krCSpriteComponent);
  // The indexes have to match the sum in brushShow, 2 for checked plus 1 for pressed: a checked
  // box that is not pressed shows 2, "imageOn".
  brushLoad(table, "imageOff", 0);
  brushLoad(table, "imageOffOver", 1);
  brushLoad(table, "imageOn", 2);
  brushLoad(table, "imageOnOver", 3);
  brushShow();
}

void krCCheckBoxComponent::brushLoad(const krCVariableTable& table, const char* key, s32 index) {
  const krStr name = table.strGet(krStr(key));
  if (name.empty())
    krError("krCCheckBoxComponent::brushLoad", "Expected a '%s' for krCButtonComponent %s.\n", key,
            entityGet()->nameGet().c_str());
  if (krCBrushManager* brushes = krCBrushManager::instanceGet())
    mBrushes[index] = brushes->brushGet(krCResourceName(name, 0), true);
}

void krCCheckBoxComponent::brushShow() {
  mShownIndex = 2 * (mRecord.checked ? 1 : 0) + (pressedGet() ? 1 : 0);
  if (auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent)))
    sprite->brushSet(mBrushes[mShownIndex]);
}

void krCCheckBoxComponent::checkedSet(bool checked) {
  mRecord.checked = checked;
  brushShow();
}

// Without this, a tap on the checked member would flip it off and leave the group with none
// checked. A box outside a group can be switched off by a tap.
bool krCCheckBoxComponent::inputEnabledGet() { return !(mGroup && mRecord.checked); }

bool krCCheckBoxComponent::pressedVisualUpdate() {
  brushShow();
  return true;
}

void krCCheckBoxComponent::onTap() {
  mRecord.checked = !mRecord.checked;
  // Done before the message goes out, so a listener finds the rest of the group already unchecked.
  if (mGroup) mGroup->othersUncheck(this);
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::CheckBoxToggled, &mRecord);
  brushShow();
}

void krCCheckBoxGroupComponent::checkBoxAdd(krCCheckBoxComponent* box) {
  if (!box) return;
  box->checkedSet(mBoxes.empty());
  mBoxes.push_back(box);
}

// Goes through checkedSet, which sends nothing, so listeners hear of the tapped box only.
void krCCheckBoxGroupComponent::othersUncheck(krCCheckBoxComponent* box) {
  for (krCCheckBoxComponent* other : mBoxes)
    if (other != box) other->checkedSet(false);
}

/*
 * Shows one shared label near whichever entry the pointer is over and hides it when there is none.
 * Each pointer move goes through hoverUpdate, which picks an entry, to hitShow, which places the
 * label, sets its text and stretches its background to fit. The stretch relies on the width
 * measured from "maxStr" at initialisation. The sub-scene kind changes only the choice of entry,
 * passing over those that lie beneath the top visible sub-scene.
 */
#include "krappcore/gui/krCRollOverGui.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

namespace {

// Depth first below the node, children before their parent: the first
// entity the test accepts.
template <typename Test>
krCEntity* firstBelow(krINode* node, const Test& test) {
  // The starting node itself is not tested, so a caller that wants it included must check it
  // separately.
  for (krINode* child : node->childrenGet()) {
    if (!child) continue;
    if (krCEntity* found = firstBelow(child, test)) return found;
    auto* entity = dynamic_cast<krCEntity*>(child);
    if (entity && test(entity)) return entity;
  }
  return nullptr;
}

// The text sprite of the entity, its own or a derived kind's.
krCTextSpriteComponent* textSpriteOf(krCEntity* entity) {
  for (krIComponent* component : entity->componentsGet())
    if (auto* text = dynamic_cast<krCTextSpriteComponent*>(component)) return text;
  return nullptr;
}

const krISubSceneIndexed* subSceneOf(krCEntity* entity) {
  return dynamic_cast<const krISubSceneIndexed*>(entity->componentGet(krNIds::krCSubSceneComponent));
}

}  // namespace

krCRollOverGui::~krCRollOverGui() = default;

void krCRollOverGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  // Measured after the base has read the table and before the label is hidden. The measuring text
  // stays in the sprite, but a hidden label always takes a new text, so the first hover replaces
  // it.
  measureInitialise(table);
  entityGet()->visibleSet(false);
}

void krCRollOverGui::measureInitialise(const krCVariableTable& table) {
  krCTextSpriteComponent* text = textElementGet();
  if (!text) return;
  text->textSet(table.strGet(krStr("maxStr")));
  mMeasureWidth = text->textWidthGet();
}

void krCRollOverGui::messagesRegister() {
  if (mRegistered) return;
  if (krIInputManager* input = krIInputManager::instanceGet()) input->listenerRegister(krNIds::pointerMove, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->listenerRegister(krNIds::closeRollOver, this);
  mRegistered = true;
}

void krCRollOverGui::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  // Uses instanceFind where registering used instanceGet, since the manager may already be gone
  // when the label is taken down.
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::pointerMove, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerDeregister(krNIds::closeRollOver, this);
}

bool krCRollOverGui::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::pointerMove && payload)
    hoverUpdate(static_cast<const krPointerMessageData*>(payload)->pos);
  else if (type == krNIds::closeRollOver)
    entityGet()->visibleSet(false);
  // The label only watches: the message is left unclaimed so that other listeners still get the
  // move.
  return false;
}

bool krCRollOverGui::entryHit(const Entry& entry, const krPoint& position) {
  if (!entry.entity) return false;
  auto* sprite = static_cast<krCSpriteComponent*>(entry.entity->componentGet(krNIds::krCSpriteComponent));
  return sprite && sprite->pointHitTest(position, true);
}

void krCRollOverGui::hoverUpdate(const krPoint& position) {
  // Where entries overlap, the first in the list wins.
  for (const Entry& entry : mEntries)
    if (entryHit(entry, position)) return hitShow(&entry);
  hitShow(nullptr);
}

void krCRollOverGui::hitShow(const Entry* hit) {
  krCEntity* label = entityGet();
  if (!hit) {
    if (label->isVisible()) label->visibleSet(false);
    return;
  }
  // Within one hover area (or another with the same text) the label stays put.
  if (!textNeedsShowing(hit->text)) return;
  label->visibleSet(true);
  const krPoint at = hit->entity->posGet();
  // The final height is the entry's y plus kHoverDrop less kPanelLift, as positionSet takes off
  // the lift.
  positionSet(krPoint(at.x, at.y + kHoverDrop));
  textShow(hit->text);
}

bool krCRollOverGui::textNeedsShowing(const krStr& text) {
  // A hidden label needs showing even when it still holds the same text, or returning to the same
  // entry would show nothing.
  if (!entityGet()->isVisible()) return true;
  krCTextSpriteComponent* shown = textElementGet();
  return !shown || shown->textGet() != text;
}

void krCRollOverGui::positionSet(const krPoint& position) {
  entityGet()->posSet(krPoint(position.x, position.y - kPanelLift));
}

void krCRollOverGui::textShow(const krStr& text) {
  krCTextSpriteComponent* element = textElementGet();
  if (!element) return;
  element->textSet(text);
  krCEntity* background = backgroundElementGet();
  if (!background) return;
  // A "maxStr" that measures nothing would divide by zero: the panel keeps
  // its width.
  const float scaleX = mMeasureWidth > 0 ? static_cast<float>(element->textWidthGet()) / mMeasureWidth : 1.0f;
  // The scale is relative to the "maxStr" width: a text 150 wide against a measured 200 gives
  // 0.75. The vertical scale is kept.
  background->scaleXYSet(scaleX, background->scaleYGet());
}

krCTextSpriteComponent* krCRollOverGui::textElementGet() {
  krCEntity* entity = firstBelow(entityGet(), [](krCEntity* e) { return textSpriteOf(e) != nullptr; });
  return entity ? textSpriteOf(entity) : nullptr;
}

krCEntity* krCRollOverGui::backgroundElementGet() {
  return firstBelow(entityGet(), [](krCEntity* e) { return e->componentGet(krNIds::krCSpriteComponent) != nullptr; });
}

// --- the sub-scene label ------------------------------------------------------

krCRollOverSubSceneGui::~krCRollOverSubSceneGui() = default;

void krCRollOverSubSceneGui::hoverUpdate(const krPoint& position) {
  const s32 top = topSubSceneIndexGet();
  // With sub-scene 2 on top, an entry in sub-scene 1 is passed over even when hit, and the search
  // goes on to later entries.
  for (const Entry& entry : entriesGet())
    if (entryHit(entry, position) && subSceneIndexOf(entry.entity) >= top) return hitShow(&entry);
  hitShow(nullptr);
}

s32 krCRollOverSubSceneGui::topSubSceneIndexGet() {
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  krINode* level = app ? app->appDisplayNodeFind(krStr("HogLevel")) : nullptr;
  // With no level or no visible sub-scene the result stays -1, so an entry outside any sub-scene,
  // which counts as 0, still passes.
  s32 top = -1;
  if (!level) return top;
  for (krINode* child : level->childrenGet()) {
    auto* entity = dynamic_cast<krCEntity*>(child);
    // Hidden sub-scenes do not count, and only direct children of the level are looked at.
    if (!entity || !entity->isVisible()) continue;
    if (const krISubSceneIndexed* subScene = subSceneOf(entity))
      if (subScene->indexGet() > top) top = subScene->indexGet();
  }
  return top;
}

s32 krCRollOverSubSceneGui::subSceneIndexOf(krCEntity* entity) {
  krINode* parent = entity ? entity->parentGet() : nullptr;
  if (!parent) return 0;
  // Looks through everything below the entry's parent, so a sub-scene component on a sibling is
  // found too. The parent itself comes last, because firstBelow leaves out its starting node.
  krCEntity* holder = firstBelow(parent, [](krCEntity* e) { return subSceneOf(e) != nullptr; });
  if (!holder) {
    auto* parentEntity = dynamic_cast<krCEntity*>(parent);
    if (parentEntity && subSceneOf(parentEntity)) holder = parentEntity;
  }
  // An entry with no sub-scene counts as 0: it shows while the top index is 0 or less and is
  // covered from 1 up.
  return holder ? subSceneOf(holder)->indexGet() : 0;
}

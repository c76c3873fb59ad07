#include "krhogcore/components/krCTutorialComponent.h"

#include <algorithm>

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/components/gui/krCConversationGui.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

const char kDialogueRoot[] = "dialogueRoot";
const char kDialogueGui[] = "tutorialDialogueGui";
const char kDialogueTextBox[] = "tutorialDialogueTextBox";
const char kDialogueIcon[] = "tutorialDialogueIcon";
const char kLayoutFolder[] = "gui/tutorialDialogue/";
const char kDefaultLayout[] = "gui/tutorialDialogue/tutorialDialogue.txt";
const krCUniqueId* const kPointerMessages[] = {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp};

krCTappableCollectableComponent* tappableGet(const krCEntity* entity) {
  for (krIComponent* component : entity->componentsGet())
    if (auto* tappable = dynamic_cast<krCTappableCollectableComponent*>(component)) return tappable;
  return nullptr;
}

// Children before parents, depth first, in the children's order.
void tutorialHoldersCollect(krINode* node, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet())
    if (child) tutorialHoldersCollect(child, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (entity && entity->componentGet(krNIds::krCTutorialComponent)) found.push_back(entity);
}

krICollectableComponent* stepComponentGet(krCEntity* step) {
  return static_cast<krICollectableComponent*>(step->componentGet(krNIds::krCTutorialComponent));
}

krStr levelFolderGet(krCEntity* owner) {
  if (auto* level = dynamic_cast<krIHogLevel*>(owner)) return level->folderPathGet();
  krIHogLevel* level = krIHogLevel::instanceGet();
  return level ? level->folderPathGet() : krStr();
}

}  // namespace

krIComponent* krCTutorialComponent::create(krCEntity* owner) {
  auto* tutorial = new krCTutorialComponent(owner);
  auto* ghost = static_cast<krCGhostSpriteComponent*>(owner->componentAdd(krNIds::krCGhostSpriteComponent));
  if (ghost) ghost->enabledSet(true);
  tutorial->ghostSpriteSet(ghost);
  return tutorial;
}

krCTutorialSequencerComponent::StepNames krCTutorialSequencerComponent::stepNamesGet(krCEntity* step) {
  krStr base;
  if (krCNameComponent* names = krCNameComponent::get(step)) {
    base = names->baseNameGet();
  } else {
    base = step->nameGet();
    const size_t dot = base.rfind('.');
    if (dot != krStr::npos) base = krStr(base.substr(0, dot));
  }
  StepNames names;
  const size_t dash = base.find('-');
  if (dash == krStr::npos) {
    names.r = base;
    names.l = base;
    return names;
  }
  names.p = krStr(base.substr(0, dash + 1));
  names.r = krStr(base.substr(dash + 1));
  const size_t next = names.r.find('-');
  names.l = next == krStr::npos ? names.r : krStr(names.r.substr(next + 1));
  return names;
}

krIComponent* krCTutorialSequencerComponent::create(krCEntity* owner) {
  auto* sequencer = new krCTutorialSequencerComponent(owner);
  owner->childAdd(new krCEntity(krStr(kDialogueRoot)));
  sequencer->stepsCollect();
  for (krCEntity* step : sequencer->mSteps) {
    krICollectableComponent* tutorial = stepComponentGet(step);
    if (tutorial->isUnactivated()) tutorial->activate();
  }
  if (!sequencer->mSteps.empty()) sequencer->stepShow();
  return sequencer;
}

// The steps collected before the level was stored are done: the chain goes on
// at the first one that is not. The dialogue shows by what holds it now, not
// by how it was stored: a level stored while a conversation held it out of
// sight would otherwise keep it hidden with nothing left to show it again.
void krCTutorialSequencerComponent::stateLoadComplete() {
  if (krINode* root = mEntity->descendantFind(krStr(kDialogueRoot))) root->visibleSet(!mHeld);
  stepsCollect();
  if (!mSteps.empty()) stepShow();
}

void krCTutorialSequencerComponent::messagesRegister() {
  if (krIInputManager* input = krIInputManager::instanceFind())
    for (const krCUniqueId* type : kPointerMessages) input->listenerRegister(*type, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerRegister(krNIds::tutorialButtonPressed, this);
}

void krCTutorialSequencerComponent::messagesDeregister() {
  if (krIInputManager* input = krIInputManager::instanceFind())
    for (const krCUniqueId* type : kPointerMessages) input->listenerDeregister(*type, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerDeregister(krNIds::tutorialButtonPressed, this);
}

void krCTutorialSequencerComponent::stepsCollect() {
  std::vector<krCEntity*> found;
  tutorialHoldersCollect(mEntity, found);
  mSteps.clear();
  for (krCEntity* step : found)
    if (!stepComponentGet(step)->isCollectionTriggered()) mSteps.push_back(step);
  std::reverse(mSteps.begin(), mSteps.end());
}

krCEntity* krCTutorialSequencerComponent::targetGet(krCEntity* step) {
  return mEntity->entityFind(stepNamesGet(step).r + ".png");
}

// A step without a target entity waits for its button; but one whose target
// the level left out (its picture damaged, its line unbuilt) has none to
// wait for and would swallow every press for good.
bool krCTutorialSequencerComponent::targetLeftOut(krCEntity* step) {
  auto* level = dynamic_cast<krIHogLevel*>(mEntity);
  if (!level) level = krIHogLevel::instanceGet();
  const krStr target = stepNamesGet(step).r + ".png";
  if (!level || !level->leftOutGet(target)) return false;
  if (std::find(mLeftOutTold.begin(), mLeftOutTold.end(), step) == mLeftOutTold.end()) {
    mLeftOutTold.push_back(step);
    krError("krCTutorialSequencerComponent::stepShow",
            "%s: the tutorial step %s points at %s, which the level left out; the step is dropped.\n",
            level->folderPathGet().c_str(), step->nameGet().c_str(), target.c_str());
  }
  return true;
}

void krCTutorialSequencerComponent::stepShow() {
  // A target that went out of sight meanwhile (a found item, a closed
  // close-up), or that the level left out, can no longer be pointed at.
  while (!mSteps.empty()) {
    krCEntity* step = mSteps.back();
    krCEntity* target = targetGet(step);
    if (target ? target->isVisible() : !targetLeftOut(step)) break;
    mSteps.pop_back();
  }
  if (mSteps.empty()) {
    if (krINode* dialogue = dialogueFind()) {
      dialogue->nameSet(krStr());
      dialogue->destroy();
    }
    return;
  }
  krCEntity* step = mSteps.back();
  animationAdd(step);
  if (mHeld) animationShow(step, false);
  if (krCEntity* dialogue = dialogueShow(step)) iconSet(dialogue, step);
}

krStr krCTutorialSequencerComponent::animationPathGet(krCEntity* step) {
  const StepNames names = stepNamesGet(step);
  return levelFolderGet(mEntity) + names.p + names.l + ".xml";
}

void krCTutorialSequencerComponent::animationAdd(krCEntity* step) {
  const krStr path = animationPathGet(step);
  const krCResourceName file(path, 0);
  if (!krIFile::exists(file)) return;
  // A step shown again (after a reload) keeps the animation it already has.
  for (krINode* child : step->childrenGet()) {
    if (child && child->nameGet() == path) {
      child->visibleSet(true);
      return;
    }
  }
  auto* pointer = new krCEntity(path);
  if (auto* animation =
          static_cast<krCAnimatingSpriteComponent*>(pointer->componentAdd(krNIds::krCAnimatingSpriteComponent)))
    animation->animationCreate(file, false);
  step->childAdd(pointer);
}

void krCTutorialSequencerComponent::animationShow(krCEntity* step, bool shown) {
  const krStr path = animationPathGet(step);
  for (krINode* child : step->childrenGet())
    if (child && child->nameGet() == path) child->visibleSet(shown);
}

// A conversation goes on the level's parent, over the level; one that has
// said its last line is on its way out.
bool krCTutorialSequencerComponent::conversationOpen() {
  krINode* parent = mEntity->parentGet();
  if (!parent) return false;
  for (krINode* child : parent->childrenGet()) {
    auto* entity = dynamic_cast<krCEntity*>(child);
    auto* conversation =
        entity ? static_cast<krCConversationGui*>(entity->componentGet(krNIds::krCConversationGui)) : nullptr;
    if (conversation && !conversation->endedGet()) return true;
  }
  return false;
}

// A close-up that fills the canvas hides the scene below it: a step whose
// target is not inside it has nothing in view to point at until it closes.
bool krCTutorialSequencerComponent::targetCovered() {
  if (mSteps.empty()) return false;
  krCEntity* target = targetGet(mSteps.back());
  if (!target) return false;
  for (krINode* child : mEntity->childrenGet()) {
    auto* entity = dynamic_cast<krCEntity*>(child);
    auto* subScene =
        entity ? static_cast<krCSubSceneComponent*>(entity->componentGet(krNIds::krCSubSceneComponent)) : nullptr;
    if (!subScene || subScene->indexGet() == 0 || !subScene->fullScreenGet() || !entity->isVisible()) continue;
    bool inside = false;
    for (krINode* node = target; node && !inside; node = node->parentGet()) inside = node == entity;
    if (!inside) return true;
  }
  return false;
}

// The opening conversation is built after the level (and so after the
// first step): it is looked for at every frame, the first one included,
// which the level's load runs before anything is drawn.
void krCTutorialSequencerComponent::update(s32) {
  const bool held = conversationOpen() || targetCovered();
  if (held == mHeld) return;
  mHeld = held;
  if (krINode* root = mEntity->descendantFind(krStr(kDialogueRoot))) root->visibleSet(!held);
  if (!mSteps.empty()) animationShow(mSteps.back(), !held);
}

krINode* krCTutorialSequencerComponent::dialogueFind() { return mEntity->descendantFind(krStr(kDialogueGui)); }

krCEntity* krCTutorialSequencerComponent::dialogueShow(krCEntity* step) {
  // A destroyed dialogue stays among its parent's children until the frame
  // ends: it loses its name at once so that no later look-up finds it.
  if (krINode* old = dialogueFind()) {
    old->nameSet(krStr());
    old->destroy();
  }
  const krStr r = stepNamesGet(step).r;
  krStr layout = krStr(kLayoutFolder) + r + ".txt";
  if (!krIFile::exists(krCResourceName(layout, 0))) layout = krStr(kDefaultLayout);
  krINode* root = mEntity->descendantFind(krStr(kDialogueRoot));
  krCEntity* dialogue = krIGuiComponent::guiCreateFromFile(krCResourceName(layout, 0), root, false);
  if (!dialogue) {
    krReport("krCTutorialSequencerComponent::dialogueShow", "The tutorial dialogue %s could not be built.\n",
             layout.c_str());
    return nullptr;
  }
  if (krCEntity* text = dialogue->entityFind(krStr(kDialogueTextBox)))
    krCTextSpriteComponent::textSet(text, krCLocalisedStrings::localisedStringGet(krStr("tutorial-") + r));
  else
    krReport("krCTutorialSequencerComponent::dialogueShow", "Expected %s in the tutorial dialogue %s.\n",
             kDialogueTextBox, layout.c_str());
  return dialogue;
}

void krCTutorialSequencerComponent::iconSet(krCEntity* dialogue, krCEntity* step) {
  krCEntity* icon = dialogue->entityFind(krStr(kDialogueIcon));
  auto* sprite = icon ? static_cast<krCSpriteComponent*>(icon->componentGet(krNIds::krCSpriteComponent)) : nullptr;
  if (!sprite) {
    krReport("krCTutorialSequencerComponent::iconSet", "Expected a sprite %s in the tutorial dialogue.\n", kDialogueIcon);
    return;
  }
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  const krStr path = levelFolderGet(mEntity) + "tutorial-" + stepNamesGet(step).r + ".png";
  if (brushes) sprite->brushSet(brushes->brushGet(krCResourceName(path, 0), false));
}

bool krCTutorialSequencerComponent::targetHitTest(krCEntity* target, const krPointerMessageData& pointer) {
  if (krCTappableCollectableComponent* tappable = tappableGet(target)) return tappable->hitTest(pointer.pos);
  if (auto* navigate =
          static_cast<krIGestureHandlingComponent*>(target->componentGet(krNIds::krCSubSceneNavigateComponent)))
    return navigate->hitTest(pointer.pos);
  if (auto* navigate = static_cast<krIGestureHandlingComponent*>(target->componentGet(krNIds::krCNavigateComponent)))
    return navigate->hitTest(pointer.pos);
  return false;
}

void krCTutorialSequencerComponent::targetUse(krCEntity* target) {
  if (krICollectableComponent* collectable = krICollectableComponent::get(target)) {
    collectable->collectionProcessTrigger();
  } else if (auto* subScene = static_cast<krCSubSceneNavigateComponent*>(
                 target->componentGet(krNIds::krCSubSceneNavigateComponent))) {
    subScene->onTap();
  } else if (auto* navigate = static_cast<krCNavigateComponent*>(target->componentGet(krNIds::krCNavigateComponent))) {
    navigate->onTap();
  }
}

void krCTutorialSequencerComponent::stepDone() {
  krCEntity* step = mSteps.back();
  step->visibleSet(false);
  mSteps.pop_back();
  if (!mSteps.empty()) {
    stepShow();
    return;
  }
  if (krINode* dialogue = dialogueFind()) dialogue->visibleSet(false);
}

bool krCTutorialSequencerComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (mSteps.empty()) return false;
  krCEntity* step = mSteps.back();
  krCEntity* target = targetGet(step);
  const bool pointer = type == krNIds::pointerDown || type == krNIds::pointerMove || type == krNIds::pointerUp;
  // A key is dragged onto its lock: the gesture is the key's.
  if (pointer && target && target->componentGet(krNIds::krCDraggableKeyComponent)) return false;
  if (type == krNIds::pointerDown || type == krNIds::pointerMove) return true;
  if (type == krNIds::pointerUp) {
    const auto* data = static_cast<const krPointerMessageData*>(payload);
    if (target && data && targetHitTest(target, *data)) {
      targetUse(target);
      stepComponentGet(step)->collectionProcessTrigger();
      animationShow(step, false);
      stepDone();
    }
    return true;
  }
  if (type == krNIds::tutorialButtonPressed) {
    const auto* sender = static_cast<const krStr*>(payload);
    const krStr targetName = stepNamesGet(step).r + ".png";
    if (sender && targetName.find(*sender) != krStr::npos) {
      stepComponentGet(step)->collectionProcessTrigger();
      stepDone();
    }
    return true;
  }
  return false;
}

#include "krhogcore/components/krCSubSceneComponent.h"

#include <vector>

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/src/krCAutoTestManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

const char kTouchHitMask[] = "cursors/software/touchHitMask.png";

const krCUniqueId* const kHogMessages[] = {&krNIds::OpenSubScene, &krNIds::CloseTopSubScene,
                                           &krNIds::HintButtonPressed, &krNIds::CollectableEntityCollected,
                                           &krNIds::AddedEntry, &krNIds::resetLevel};
const krCUniqueId* const kPointerMessages[] = {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp};

void hogSend(const krCUniqueId& type, s32* index = nullptr) {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(type, index ? static_cast<void*>(index) : krIMessageDispatcher::emptyPayloadGet());
}

// The entity's first component of the class (by dynamic type), or null.
template <typename Component>
Component* componentOf(const krCEntity* entity) {
  for (krIComponent* component : entity->componentsGet())
    if (auto* found = dynamic_cast<Component*>(component)) return found;
  return nullptr;
}

// The entities of the subtree below (and with) the owner, children first.
void subtreeCollect(krINode* node, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet()) subtreeCollect(child, found);
  if (auto* entity = dynamic_cast<krCEntity*>(node)) found.push_back(entity);
}

}  // namespace

krIComponent* krCSubSceneComponent::create(krCEntity* owner) {
  auto* subScene = new krCSubSceneComponent(owner);
  subScene->touchHitSpriteCreate();
  return subScene;
}

// Only a touch screen gets the disc: with a mouse an item is hit by its pixels.
// A level robot taps like a finger, so it gets the disc as well.
void krCSubSceneComponent::touchHitSpriteCreate() {
  krIInputManager* input = krIInputManager::instanceFind();
  const bool touch = input && input->pointerTypeGet() != krIInputManager::kPointerMouse;
  if (!touch && !krCAutoTestManager::testRunningGet()) return;
  const krCResourceName mask(krStr(kTouchHitMask), 0);
  if (!krIFile::exists(mask)) return;
  auto* entity = new krCEntity(mEntity->nameGet() + "TouchHitSpr");
  mTouchHitSprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent));
  if (mTouchHitSprite)
    if (krCBrushManager* brushes = krCBrushManager::instanceGet()) mTouchHitSprite->brushSet(brushes->brushGet(mask, true));
  entity->visibleSet(false);
  mEntity->childAdd(entity);
}

void krCSubSceneComponent::initialise(s32 index) {
  mIndex = index;
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) {
    krReport("krCSubSceneComponent::initialise", "Expected to have a sprite component on a sub scene.\n");
    return;
  }
  krIDisplay* display = krIDisplay::instanceGet();
  mFullScreen = display && sprite->widthGet() >= display->visibleCanvasWidthGet() &&
                sprite->heightGet() >= display->visibleCanvasHeightGet();
  // Such a close-up is left only through the HUD's exit button.
  if (mFullScreen && mEntity->componentGet(krNIds::krCSubSceneExitComponent))
    mEntity->componentRemove(krNIds::krCSubSceneExitComponent);
}

bool krCSubSceneComponent::contentRemains() {
  std::vector<krCEntity*> subtree;
  subtreeCollect(mEntity, subtree);
  for (krCEntity* entity : subtree) {
    if (entity == mEntity) continue;
    krICollectableComponent* collectable = krICollectableComponent::get(entity);
    if (collectable && !collectable->isUnactivated() && !collectable->isCollectionTriggered()) return true;
  }
  for (krCEntity* entity : subtree) {
    krCNavigateComponent* navigate = componentOf<krCNavigateComponent>(entity);
    if (navigate && navigate->enabledGet()) return true;
  }
  return false;
}

void krCSubSceneComponent::deactivateIfEmpty() {
  if (mIndex == 0) return;
  if (contentRemains()) {
    mEmptyTold = false;
    return;
  }
  // A later look (a pick-list entry added) finds it still empty: it was told
  // done already.
  if (mEmptyTold) return;
  mEmptyTold = true;
  s32 index = mIndex;
  hogSend(krNIds::DeactivateSubScene, &index);
  if (!mEntity->isVisible()) return;
  hogSend(krNIds::CloseTopSubScene);
  // The HUD's exit button was shown for this close-up: closed by its own
  // last find, it takes the button with it.
  if (mFullScreen) hogSend(krNIds::SubExitButtonHide);
}

void krCSubSceneComponent::close() {
  mEntity->visibleSet(false);
  if (mFullScreen) hogSend(krNIds::SubExitButtonHide);
}

std::vector<krCSpotTheDiffMinigameComponent*> krCSubSceneComponent::differencesGet() {
  std::vector<krCEntity*> subtree;
  subtreeCollect(mEntity, subtree);
  std::vector<krCSpotTheDiffMinigameComponent*> differences;
  for (krCEntity* entity : subtree)
    if (auto* difference = componentOf<krCSpotTheDiffMinigameComponent>(entity)) differences.push_back(difference);
  return differences;
}

// Only a spot-the-difference picture answers a miss: a marker at the tap that
// holds every pointer message until its animation ends, and a sound.
void krCSubSceneComponent::missedTapHandle(const krPointerMessageData& pointer) {
  if (differencesGet().empty()) return;
  if (mMissedTapMarker) {
    // Left running, its modal part would hold the pointer for good.
    krReport("krCSubSceneComponent::missedTapHandle",
             "Not expecting a missed click during an existing missed click animation. The old one is removed.\n");
    missedTapMarkerRemove();
  }
  auto* entity = new krCEntity(krStr("MissedSTDClick"));
  entity->componentAdd(krNIds::krCModalGuiComponent);
  auto* marker = static_cast<krCAnimatingSpriteComponent*>(entity->componentAdd(krNIds::krCAnimatingSpriteComponent));
  krStr animation;
  if (krCAppSettings* settings = krCAppSettings::instanceGet())
    animation = settings->strGetOrDefault(krStr("diffNotFoundMarker"), krStr());
  if (marker) marker->animationCreate(krCResourceName(animation, 0), false);
  krPoint local;
  if (mEntity->posWorldToLocal(pointer.pos, local)) entity->posSet(local);
  mEntity->childAdd(entity);
  mMissedTapMarker = marker;
  // Without its animation nothing would ever end the block.
  if (!marker) entity->destroy();
  krIMinigameComponent::soundPlay("sfxDiffMissedClick");
}

void krCSubSceneComponent::missedTapMarkerRemove() {
  if (!mMissedTapMarker) return;
  mMissedTapMarker->entityGet()->destroy();
  mMissedTapMarker = nullptr;
}

void krCSubSceneComponent::update(s32) {
  if (mMissedTapMarker && !mMissedTapMarker->isPlaying()) missedTapMarkerRemove();
}

bool krCSubSceneComponent::hintGive(krCEntity* target) {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level || !level->hintEffectCreate(target)) return false;
  krLog("krCSubSceneComponent::hint", "Hint on %s.\r\n", target->nameGet().c_str());
  return true;
}

// A random difference not found yet gets the hint; none when all are found.
bool krCSubSceneComponent::spotTheDifferenceHint() {
  std::vector<krCEntity*> unfound;
  for (krCSpotTheDiffMinigameComponent* difference : differencesGet())
    if (!difference->isFound() && difference->entityGet()->isVisible()) unfound.push_back(difference->entityGet());
  if (unfound.empty()) return false;
  return hintGive(unfound[krNCoreUtils::randomRangeGet(static_cast<u32>(unfound.size()))]);
}

// A random button of a further close-up below this one gets the hint. A
// button hidden, its close-up having nothing left to do, is none to point at.
bool krCSubSceneComponent::subSceneButtonHint() {
  std::vector<krCEntity*> buttons;
  std::vector<krCEntity*> subtree;
  subtreeCollect(mEntity, subtree);
  for (krCEntity* entity : subtree)
    if (entity != mEntity && componentOf<krCSubSceneNavigateComponent>(entity) && entity->isVisible())
      buttons.push_back(entity);
  if (buttons.empty()) return false;
  return hintGive(buttons[krNCoreUtils::randomRangeGet(static_cast<u32>(buttons.size()))]);
}

void krCSubSceneComponent::messageRegistration(bool add) {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kHogMessages) add ? hog->listenerRegister(*type, this) : hog->listenerDeregister(*type, this);
  krIInputManager* input = add ? krIInputManager::instanceGet() : krIInputManager::instanceFind();
  if (input)
    for (const krCUniqueId* type : kPointerMessages)
      add ? input->listenerRegister(*type, this) : input->listenerDeregister(*type, this);
}

void krCSubSceneComponent::messagesRegister() { messageRegistration(true); }
void krCSubSceneComponent::messagesDeregister() { messageRegistration(false); }

bool krCSubSceneComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::OpenSubScene) {
    if (!payload || *static_cast<const s32*>(payload) != mIndex) return false;
    if (mEntity->isVisible()) krReport("krCSubSceneComponent::messageProcess", "SubScene already open.\n");
    mEntity->visibleSet(true);
    if (mFullScreen) hogSend(krNIds::SubExitButtonShow);
    return true;
  }
  if (type == krNIds::resetLevel) {
    // A level played again, or come back reset after its end, starts on its
    // main picture, whichever close-up was open when it ended.
    if (mIndex > 0 && mEntity->visibleGet()) close();
    return false;
  }
  if (type == krNIds::AddedEntry) {
    if (contentRemains()) {
      s32 index = mIndex;
      hogSend(krNIds::ActivateSubScene, &index);
    } else {
      deactivateIfEmpty();
    }
    return false;
  }
  if (!mEntity->isVisible()) return false;
  if (type == krNIds::CloseTopSubScene) {
    // The main picture is never closed: with no close-up open the message
    // finds nothing to close.
    if (mIndex == 0) return false;
    mEntity->visibleSet(false);
    return true;
  }
  if (type == krNIds::pointerDown || type == krNIds::pointerMove) return true;
  if (type == krNIds::pointerUp) {
    if (!payload) return true;
    const auto& pointer = *static_cast<const krPointerMessageData*>(payload);
    krCUserSavedData* user = krCUserSavedData::instanceGet();
    if (user && user->boolGet(krNText::cheat)) {
      if (pointer.index == 1) hogSend(krNIds::DualTouch);
      else if (pointer.index == 2) hogSend(krNIds::TripleTouch);
    }
    missedTapHandle(pointer);
    return true;
  }
  if (type == krNIds::HintButtonPressed) {
    // A picture under an open close-up is covered: its differences and its
    // close-up buttons can be neither seen nor tapped, so it points at none.
    krIHogLevel* level = krIHogLevel::instanceGet();
    if (level && level->currentSubSceneGet() != this) return false;
    return spotTheDifferenceHint() || subSceneButtonHint();
  }
  if (type == krNIds::CollectableEntityCollected) deactivateIfEmpty();
  return false;
}

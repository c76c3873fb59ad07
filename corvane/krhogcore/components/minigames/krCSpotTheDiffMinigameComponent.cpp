/*
 * Finding a difference works by broadcast. A tap marks nothing itself: it sends STDDifferenceFound
 * with the tapped entity's number, and messageProcess on every listening component compares that
 * number with its own mIndex. The number comes from the entity's name at set-up, so
 * minigameInitialise has to run before a tap or message can match. mFound is the only value saved;
 * it also closes the entity to input.
 */
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"

void krCSpotTheDiffMinigameComponent::animInitialise() {
  mMarker = static_cast<krCAnimatingSpriteComponent*>(mEntity->componentGet(krNIds::krCAnimatingSpriteComponent));
  if (!mMarker) {
    krReport("krCSpotTheDiffMinigameComponent::animInitialise",
             "Expected an AnimatingSpriteComponent on a SpotTheDiffMinigameComponent.\n");
    return;
  }
  krStr marker;
  if (krCAppSettings* settings = krCAppSettings::instanceGet())
    marker = settings->strGetOrDefault(krStr("diffFoundMarker"), krStr());
  mMarker->animationCreate(krCResourceName(marker, 0), false);
  mMarker->stop();
}

void krCSpotTheDiffMinigameComponent::markerRestart() {
  if (mMarker) mMarker->reset();
}

void krCSpotTheDiffMinigameComponent::minigameInitialise(const krCVariableTable&) {
  animInitialise();
  mIndex = indexCalculate();
  mFound = false;
}

void krCSpotTheDiffMinigameComponent::onTap() {
  if (mFound) krReport("krCSpotTheDiffMinigameComponent::onTap", "Not expecting onTap events in this state.\n");
  // The payload points at this local, which ends with the call; messageProcess compares the number
  // and keeps no pointer.
  s32 index = mIndex;
  puzzleMessageSend(krNIds::STDDifferenceFound, &index);
}

void krCSpotTheDiffMinigameComponent::differenceFound(bool withSound) {
  mFound = true;
  markerRestart();
  completeSet(true, false);
  if (withSound) soundPlay("sfxDiffFindDiff");
}

// Solves this entity alone, without a message or a sound. The early return keeps a marker already
// found from playing again.
void krCSpotTheDiffMinigameComponent::minigameSolve() {
  if (mFound) return;
  differenceFound(false);
}

void krCSpotTheDiffMinigameComponent::stateSave(krStr& text) { krINode::boolSave(text, mFound); }

// A stored find is restored without its sound, and without a message, as each entity loads its own
// flag.
void krCSpotTheDiffMinigameComponent::stateLoad(krStr& text) {
  mFound = krINode::boolLoad(text);
  if (!mFound) return;
  markerRestart();
  completeSet(true, false);
}

void krCSpotTheDiffMinigameComponent::messagesRegister() {
  krIMinigameComponent::messagesRegister();
  puzzleMessagesRegister({&krNIds::STDDifferenceFound}, true);
}

void krCSpotTheDiffMinigameComponent::messagesDeregister() {
  krIMinigameComponent::messagesDeregister();
  puzzleMessagesRegister({&krNIds::STDDifferenceFound}, false);
}

// Not handled, so that every entity of the difference hears it.
bool krCSpotTheDiffMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::STDDifferenceFound) {
    if (payload && *static_cast<const s32*>(payload) == mIndex) differenceFound(true);
    return false;
  }
  return krIMinigameComponent::messageProcess(type, payload);
}

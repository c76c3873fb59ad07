/*
 * Runs the HUD of a level: button presses go out as messages or calls on the level, and messages
 * coming in update the exit button, the differences text, the currency and the continue button.
 * Setup hides what has to wait, sets the recharge delays and counts the difference pairs;
 * stateLoadComplete later recounts from the loaded scene. mSubSceneExitCount decides when the exit
 * button goes away, and a mDifferencesTotal of zero switches the differences text off. The HUD
 * hears nothing until messagesRegister has run.
 */
#include "krhogcore/components/gui/krCGameGui.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCButtonDelayComponent.h"
#include "krappcore/gui/krCCommodityButtonComponent.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/components/minigames/krCSpotTheDiffMinigameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krHogMessages.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

const char kExitButton[] = "GameGuiSubSceneExitButton";
const char kHintButton[] = "gameGuiHintButton";
const char kHintBar[] = "gameGuiHintFillBar";
const char kGhostButton[] = "gameGuiGhostModeButton";
const char kGhostBar[] = "gameGuiGhostModeFillBar";
const char kSkipButton[] = "gameGuiSkipButton";
const char kSkipBar[] = "gameGuiSkipFillBar";
const char kDifferencesText[] = "GameGuiDifferencesText";
const char kTitleText[] = "GUIMinigameTitleText";
const char kCurrencyText[] = "currency";
const char kContinueButton[] = "playerControlledContinueBtn";

// Registering and deregistering both walk this list, so a type added here is covered in both.
// itemPurchased is apart because it comes through the GUI dispatcher.
const krCUniqueId* const kHogMessages[] = {&krNIds::SubExitButtonShow, &krNIds::SubExitButtonHide,
                                           &krNIds::STDDifferenceFound, &krNIds::scoreCollectionEffectComplete,
                                           &krNIds::LevelCompleteWaiting, &krNIds::resetLevel};

// False means that the dispatch reported no success or that there is no dispatcher;
// hintButtonClick reads either as no hint given.
bool hogSend(const krCUniqueId& type) {
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  return dispatcher && dispatcher->messageDispatch(type, krIMessageDispatcher::emptyPayloadGet());
}

// Accepts null, so the result of entityFind can be passed in directly; callers test the one
// pointer for both a missing entity and a missing component.
krCTextSpriteComponent* textOf(krCEntity* entity) {
  return entity ? static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent)) : nullptr;
}

void nothingToHintOnShow() {
  if (krCNotificationsGui* notifications = krCNotificationsGui::instanceGet())
    notifications->notificationAdd(krCLocalisedStrings::localisedStringGet(krStr("nothingToHintOn")));
}

}  // namespace

krCGameGui::~krCGameGui() = default;

void krCGameGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  if (krCEntity* exit = entityGet()->entityFind(krStr(kExitButton))) exit->visibleSet(false);
  fillBarsInitialise();
  // Two entities make one difference, so 10 entities give 5. The total must be set before
  // differencesTextUpdate, which does nothing while it is zero.
  mDifferencesTotal = differenceEntitiesCount() / 2;
  differencesTextUpdate();
  minigameTitleSet();
  currencyTextUpdate();
  continueButtonArm();
}

void krCGameGui::fillBarsInitialise() {
  for (const char* bar : {kHintBar, kSkipBar, kGhostBar}) fillBarDelaySet(krStr(bar));
}

// A layout without the named bar is left alone, so one list of bars serves layouts that hold only
// some of them.
void krCGameGui::fillBarDelaySet(const krStr& barName) {
  krCEntity* bar = entityGet()->entityFind(barName);
  if (!bar) return;
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  // Without user data the challenge delay applies.
  const bool casual = user && user->boolGet(krNText::Casual);
  krCAppSettings* settings = krCAppSettings::instanceGet();
  // The setting's name joins bar and mode, for example "gameGuiHintFillBarDelayCasual"; when the
  // settings lack it, the constant for the same mode is used.
  const krStr key = barName + (casual ? "DelayCasual" : "DelayChallenge");
  const s32 fallback = casual ? kCasualDelayMs : kChallengeDelayMs;
  const s32 delay = settings ? settings->s32GetOrDefault(key, fallback) : fallback;
  if (auto* recharge = static_cast<krCButtonDelayComponent*>(bar->componentGet(krNIds::krCButtonDelayComponent)))
    recharge->fillDelayMsSet(delay);
}

void krCGameGui::fillBarRestart(const char* barName) {
  krCEntity* bar = entityGet()->entityFind(krStr(barName));
  if (auto* recharge =
          bar ? static_cast<krCButtonDelayComponent*>(bar->componentGet(krNIds::krCButtonDelayComponent)) : nullptr)
    recharge->fillRestart();
}

// The mini-game's components are looked up by their identifier: a scene's
// differences come in pairs, one entity on each picture.
s32 krCGameGui::differenceEntitiesCount() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return 0;
  s32 count = 0;
  // The tree is walked with a list of nodes still to visit instead of recursion. It starts at the
  // level itself, and each node taken off adds its children, so entities at any depth are counted.
  std::vector<krINode*> open{level};
  while (!open.empty()) {
    krINode* node = open.back();
    open.pop_back();
    if (auto* entity = dynamic_cast<krCEntity*>(node))
      if (entity->componentGet(krNIds::krCSpotTheDiffMinigameComponent)) ++count;
    for (krINode* child : node->childrenGet()) open.push_back(child);
  }
  return count;
}

// The differences already marked, each counted once whatever the number of
// its entities, as "STDDifferenceFound" counts them when they are found.
s32 krCGameGui::differencesFoundCount() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return 0;
  std::vector<s32> found;
  std::vector<krINode*> open{level};
  while (!open.empty()) {
    krINode* node = open.back();
    open.pop_back();
    auto* entity = dynamic_cast<krCEntity*>(node);
    auto* difference = entity ? static_cast<krCSpotTheDiffMinigameComponent*>(
                                    entity->componentGet(krNIds::krCSpotTheDiffMinigameComponent))
                              : nullptr;
    // Both pictures' entities of a pair can be marked found under one index. The search in the
    // list keeps them from counting twice: two found entities with index 3 add 1, not 2.
    if (difference && difference->isFound() &&
        std::find(found.begin(), found.end(), difference->indexGet()) == found.end())
      found.push_back(difference->indexGet());
    for (krINode* child : node->childrenGet()) open.push_back(child);
  }
  return static_cast<s32>(found.size());
}

// The pictures come before the HUD among the level's children, so their
// stored state is loaded by now: the count goes on from what they hold.
void krCGameGui::stateLoadComplete() {
  continueButtonArm();
  exitButtonRecount();
  if (mDifferencesTotal <= 0) return;
  // Replaces the count instead of adding to it, so calling this again gives the same number.
  // mDifferencesTotal still comes from setup.
  mDifferencesFound = differencesFoundCount();
  differencesTextUpdate();
}

void krCGameGui::differencesTextUpdate() {
  if (mDifferencesTotal <= 0) return;
  krCTextSpriteComponent* text = textOf(entityGet()->entityFind(krStr(kDifferencesText)));
  if (!text) {
    krReport("krCGameGui::differencesTextUpdate",
             "Expected a text component called GameGuiDifferencesText when SpotTheDiffMinigame entities are "
             "present.\n");
    return;
  }
  // With 5 in all and 2 found, 3 are left and the plural wording is used; 1 left takes the
  // singular. At zero or below the text is set empty, which clears the last message.
  const s32 left = mDifferencesTotal - mDifferencesFound;
  krStr shown;
  if (left > 0)
    shown = krCLocalisedStrings::localisedStringGet(krStr("find")) + krStr::s32ToStr(left) +
            krCLocalisedStrings::localisedStringGet(krStr(left == 1 ? "differenceSingle" : "differencePlural")) +
            krCLocalisedStrings::localisedStringGet(krStr("inTheScene"));
  text->textSet(shown);
}

// A level without a title string shows none.
void krCGameGui::minigameTitleSet() {
  krCTextSpriteComponent* title = textOf(entityGet()->entityFind(krStr(kTitleText)));
  krIHogLevel* level = krIHogLevel::instanceGet();
  krStr text;
  // The key is the level's name followed by "Title", so a level "attic" looks for "atticTitle". If
  // that string does not exist, the text component is not touched.
  if (title && level && krCLocalisedStrings::localisedStringGetIfExists(level->levelNameGet() + "Title", text))
    title->textSet(text);
}

// Whole coins: the saved value is an integer, so a large purse never turns
// into a float's exponent text.
void krCGameGui::currencyTextUpdate() {
  if (krCTextSpriteComponent* text = textOf(entityGet()->entityFind(krStr(kCurrencyText))))
    text->textSet(krStr::s32ToStr(krIRoundScoreGui::currencyGet()));
}

// Searched afresh on each call and not kept, so no pointer to the level's checker can go stale
// here. Null when there is no level or it holds no checker.
krCLevelCompleteCheckerComponent* krCGameGui::levelCompleteCheckerGet() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  krCEntity* holder = level ? level->entityWithComponentTypeFind(typeid(krCLevelCompleteCheckerComponent)) : nullptr;
  return holder ? static_cast<krCLevelCompleteCheckerComponent*>(
                      holder->componentGet(krNIds::krCLevelCompleteCheckerComponent))
                : nullptr;
}

// The checker is made to wait only if the layout has the button, because a press on it is what
// releases the completion from here. The button then stays hidden until LevelCompleteWaiting
// arrives.
void krCGameGui::continueButtonArm() {
  krCEntity* button = entityGet()->entityFind(krStr(kContinueButton));
  if (!button) return;
  if (krCLevelCompleteCheckerComponent* checker = levelCompleteCheckerGet()) checker->waitingSet();
  button->visibleSet(false);
}

// A level stored with a full-screen close-up open comes back with it open
// and with the button as it was stored; the clicks to come are those of
// the close-ups open now, whatever the count was when it was stored.
void krCGameGui::exitButtonRecount() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return;
  s32 open = 0;
  // Counts visible full-screen close-ups with an index above 0; the one at index 0 does not take
  // part. Two of them open mean two clicks before the button goes.
  for (krCSubSceneComponent* subScene : level->subScenesGet())
    if (subScene->indexGet() > 0 && subScene->fullScreenGet() && subScene->entityGet()->isVisible()) ++open;
  mSubSceneExitCount = open;
  // The hiding branch does not go through exitButtonShow, which would report an absent button: a
  // layout without one is acceptable while no full-screen close-up is open.
  if (open > 0) exitButtonShow(true);
  else if (krCEntity* exit = entityGet()->entityFind(krStr(kExitButton))) exit->visibleSet(false);
}

void krCGameGui::exitButtonShow(bool show) {
  krCEntity* exit = entityGet()->entityFind(krStr(kExitButton));
  if (!exit) {
    krReport("krCGameGui::exitButtonShow",
             "Expected a GUI button called 'GameGuiSubSceneExitButton' when full screen sub-scenes are present.\n");
    return;
  }
  exit->visibleSet(show);
}

// True means the button is one of the HUD's own, even if the press had no effect, such as a hint
// with none in stock. Other buttons return false.
bool krCGameGui::onButtonClicked(krCButtonComponent* button) {
  if (!button) return false;
  const krStr& name = button->entityGet()->nameGet();
  if (name == kExitButton) {
    hogSend(krNIds::CloseTopSubScene);
    // Shown, the button always closes something and goes with the last.
    if (mSubSceneExitCount > 0) --mSubSceneExitCount;
    // With two close-ups open the first click leaves a count of 1 and the button stays; the second
    // brings it to 0 and hides it.
    if (mSubSceneExitCount == 0) exitButtonShow(false);
  } else if (name == kHintButton) {
    hintButtonClick(button);
  } else if (name == kGhostButton) {
    ghostButtonClick(button);
  } else if (name == kSkipButton) {
    // The skip bar fills once a level: it is not restarted.
    if (krIHogLevel* level = krIHogLevel::instanceGet()) level->minigameSkip();
  } else if (name == kContinueButton) {
    krCLevelCompleteCheckerComponent* checker = levelCompleteCheckerGet();
    // The button goes away only when the checker really sent the completion; otherwise it stays
    // for another press.
    if (checker && checker->levelCompleteSendIfMet()) button->entityGet()->visibleSet(false);
  } else {
    return false;
  }
  return true;
}

// A bought hint needs one in stock and recharges nothing; a plain one
// recharges only when some listener gave a hint. A bought one that found
// nothing to hint on is not spent: the player paid for a hint.
void krCGameGui::hintButtonClick(krCButtonComponent* button) {
  // The cast tells the two kinds of button apart: null means a plain one that recharges by its
  // bar, anything else one that draws on a stock.
  auto* commodity = dynamic_cast<krCCommodityButtonComponent*>(button);
  if (commodity && commodity->commodityCountGet() == 0) return;
  const bool hinted = hogSend(krNIds::HintButtonPressed);
  // For a bought hint the failure is passed on through useGaveNothing. A plain hint that failed
  // leaves its bar as it is, so the player can press again without waiting.
  if (!hinted) {
    nothingToHintOnShow();
    if (commodity) commodity->useGaveNothing();
  } else if (!commodity) {
    fillBarRestart(kHintBar);
  }
}

// Unlike a hint, the result of the message is not looked at: the saved value is set and a plain
// button's bar restarts whether or not a listener answered. An empty stock stops the press before
// any of this.
void krCGameGui::ghostButtonClick(krCButtonComponent* button) {
  auto* commodity = dynamic_cast<krCCommodityButtonComponent*>(button);
  if (commodity && commodity->commodityCountGet() == 0) return;
  hogSend(krNIds::ghostHintButtonPressed);
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->s32Set(krNText::succesiveHintFreeLevel, -1);
  if (!commodity) fillBarRestart(kGhostBar);
}

// The dispatchers are handed a bare pointer to this object, so messagesDeregister has to run
// before it is destroyed.
void krCGameGui::messagesRegister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kHogMessages) hog->listenerRegister(*type, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerRegister(krNIds::itemPurchased, this);
}

void krCGameGui::messagesDeregister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kHogMessages) hog->listenerDeregister(*type, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerDeregister(krNIds::itemPurchased, this);
}

// Returns false for each type, including those acted on, so the HUD does not report a message as
// handled.
bool krCGameGui::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::SubExitButtonShow) {
    // Each opened close-up adds one to the count while the button is simply shown again, so nested
    // ones need as many closings as there were openings.
    exitButtonShow(true);
    ++mSubSceneExitCount;
  } else if (type == krNIds::SubExitButtonHide) {
    // A close-up that closed itself: one click fewer to come.
    if (mSubSceneExitCount > 0 && --mSubSceneExitCount == 0) exitButtonShow(false);
  } else if (type == krNIds::STDDifferenceFound) {
    // Relies on the message coming once for a difference, not once for each of its two entities;
    // otherwise the number left would fall twice as fast.
    ++mDifferencesFound;
    differencesTextUpdate();
  } else if (type == krNIds::resetLevel) {
    // A level played again (Replay) restarts every difference unfound.
    mDifferencesFound = 0;
    differencesTextUpdate();
  } else if (type == krNIds::itemPurchased) {
    // Buying changes the purse elsewhere, so the text is read again from the saved value.
    currencyTextUpdate();
  } else if (type == krNIds::scoreCollectionEffectComplete) {
    // The empty payload is a marker and not a score message, so reading points through it would be
    // wrong. Without real points nothing is added, but the text is still refreshed.
    if (payload && payload != krIMessageDispatcher::emptyPayloadGet())
      krIRoundScoreGui::currencyAdd(static_cast<const krCScoreMessage*>(payload)->points);
    currencyTextUpdate();
  } else if (type == krNIds::LevelCompleteWaiting) {
    krCEntity* button = entityGet()->entityFind(krStr(kContinueButton));
    // Undoes the hiding in continueButtonArm. A repeated message finds the button visible and
    // changes nothing.
    if (button && !button->isVisible()) button->visibleSet(true);
  }
  return false;
}

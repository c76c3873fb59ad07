#include "krhogcore/src/krCHogMapLevel.h"

#include <cmath>
#include <typeinfo>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krappcore/src/krCAutoTestManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCMapGui.h"
#include "krhogcore/components/gui/krCMapPopUpGui.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/components/krCSubSceneExitComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krCLevelReach.h"

namespace {

const char kMapLev[] = "mapLev";
const char kNoMoreLevels[] = "noMoreLevels";
const char kRevealAll[] = "revealAll";

krStr userText(const char* key) {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  return user ? user->strGet(krStr(key)) : krStr();
}

void userTextSet(const char* key, const krStr& value) {
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->strSet(krStr(key), value);
}

bool endsWith(const krStr& text, const char* end) {
  const krStr tail(end);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The first entity of the subtree (depth first, the node itself first) with a
// component of the class.
template <typename Component>
krCEntity* firstHolding(krINode* node) {
  if (auto* entity = dynamic_cast<krCEntity*>(node))
    for (krIComponent* component : entity->componentsGet())
      if (dynamic_cast<Component*>(component)) return entity;
  for (krINode* child : node->childrenGet())
    if (krCEntity* found = firstHolding<Component>(child)) return found;
  return nullptr;
}

// The first component of the class on the subtree's first entity holding one.
template <typename Component>
Component* componentOf(krINode* node) {
  krCEntity* holder = firstHolding<Component>(node);
  if (!holder) return nullptr;
  for (krIComponent* component : holder->componentsGet())
    if (auto* found = dynamic_cast<Component*>(component)) return found;
  return nullptr;
}

}  // namespace

krCHogMapLevel* krCHogMapLevel::create() {
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app || !app->appDisplayGet()) {
    krReport("krCHogMapLevel::create", "No application display to hold the map.\n");
    return nullptr;
  }
  auto* map = new krCHogMapLevel();
  app->appDisplayChildAdd(map);
  return map;
}

krStr krCHogMapLevel::sceneNameFromEntity(const krStr& baseName) {
  const size_t first = baseName.find('-');
  krStr scene = first == krStr::npos ? baseName : krStr(baseName.substr(first + 1));
  const size_t last = scene.rfind('-');
  if (last != krStr::npos) scene = krStr(scene.substr(0, last));
  return scene;
}

krStr krCHogMapLevel::mapNameGet() {
  const krStr next = userText(kMapLev);
  if (krIHogLevel* level = krIHogLevel::instanceGet()) {
    const krStr redirected = level->settingsGet().strGet(next + "Override");
    if (!redirected.empty()) return redirected;
  }
  return next;
}

// The counts start at 0: a scene without saved state leaves them unwritten.
krStr krCHogMapLevel::medalGet(const krStr& scene) {
  s32 bonusFound = 0, bonusTotal = 0, silhouettesFound = 0, silhouettesTotal = 0;
  krCMapPopUpGui::levelDataGet(scene, bonusFound, bonusTotal, silhouettesFound, silhouettesTotal);
  const bool bonusAll = bonusFound >= bonusTotal;
  const bool silhouettesAll = silhouettesFound >= silhouettesTotal;
  if (bonusAll && silhouettesAll) return krStr("gold");
  if (bonusAll || silhouettesAll) return krStr("silver");
  return krStr("bronze");
}

void krCHogMapLevel::stateLoadFinish() {
  mapSetUp();
  // The map's own state serves one load only.
  userTextSet((krNText::LevDat + "map").c_str(), krStr());
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (user && user->boolGet(krNText::Casual)) componentAdd(krNIds::krCTutorialSequencerComponent);
}

// A level robot crossing the map gets the first-visit pop-up at once: its
// Continue is the button the robot presses to go on to the next scene.
void krCHogMapLevel::mapSetUp() {
  const krStr next = userText(kMapLev);
  mRevealAll = next.size() >= 9 && next.find(kRevealAll) != krStr::npos;
  mRollOverEntries.clear();
  mGlowMarker = nullptr;
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCSpriteComponent))) entitySetUp(entity);
  subSceneExitsHide();
  rollOverEntriesApply();
  closeUpButtonsUpdate();
  if (krCAutoTestManager::testRunningGet()) firstVisitPopupShow();
}

void krCHogMapLevel::closeUpButtonsUpdate() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::AddedEntry, krIMessageDispatcher::emptyPayloadGet());
}

bool krCHogMapLevel::sceneVisitedGet(const krStr& scene) const {
  auto* user = krCHogUserSavedData::instanceGet();
  return mRevealAll || (user && user->levelDataExists(scene));
}

void krCHogMapLevel::entitySetUp(krCEntity* entity) {
  auto* names = static_cast<krCNameComponent*>(entity->componentGet(krNIds::krCNameComponent));
  if (!names) return;
  const krStr& base = names->baseNameGet();
  const krStr scene = sceneNameFromEntity(base);
  const bool visited = sceneVisitedGet(scene);
  const bool next = scene == userText(kMapLev);

  if (auto* navigate = static_cast<krCNavigateComponent*>(entity->componentGet(krNIds::krCNavigateComponent))) {
    const bool usable = visited || next;
    entity->visibleSet(usable);
    navigate->enabledSet(usable);
    mRollOverEntries.push_back({krCLocalisedStrings::localisedStringGet(scene + "RO"), entity});
    return;
  }
  if (entity->componentGet(krNIds::krCSubSceneNavigateComponent)) {
    mRollOverEntries.push_back({krCLocalisedStrings::localisedStringGet(base + "RO"), entity});
    return;
  }
  if (base.find("MASK-") == krStr::npos) return;
  const bool glow = endsWith(base, "-g");
  const bool progress = endsWith(base, "-p");
  const bool reveal = endsWith(base, "-r");
  if (!glow && !progress && !reveal) return;
  entity->visibleSet(true);
  if (glow && next) {
    mGlowMarker = entity;
  } else if ((reveal || progress) && visited) {
    if (progress && !mRevealAll) medalShow(entity, scene);
  } else {
    entity->visibleSet(false);
  }
}

// A scene's buttons are judged as they show now (visited or next), a
// close-up's as it shows while its close-up holds a scene button shown: the
// close-up buttons' own flags follow their close-ups, which follow the
// scene buttons kept.
void krCHogMapLevel::waysJudge() {
  krCLevelReach reach(*this);
  bool sceneButtonLeftOut = false;
  for (krCEntity* button : entitiesWithComponentTypeGet(typeid(krCNavigateComponent))) {
    if (!button->visibleGet()) continue;
    const krStr fault = reach.tapFault(*button, krCLevelReach::Ways::kOnceListed);
    if (fault.empty()) continue;
    buttonLeaveOut(*button, fault);
    sceneButtonLeftOut = true;
  }
  if (sceneButtonLeftOut) closeUpButtonsUpdate();
  for (krCEntity* button : entitiesWithComponentTypeGet(typeid(krCSubSceneNavigateComponent))) {
    if (!button->visibleGet()) continue;
    const krStr fault = reach.tapFault(*button, krCLevelReach::Ways::kOnceListed);
    if (!fault.empty()) buttonLeaveOut(*button, fault);
  }
  // A scene button's line the loader left out (told there, as a line) is
  // told again only for what it means here: a scene shown without it.
  const krStr coords = levelFileGet(this, "coords.txt");
  for (const krStr& name : leftOutNamesGet()) {
    // Scene buttons are the names the factory builds with a navigation
    // component: those beginning "NAV".
    const krStr base = krCNameComponent::baseNameFromEntityName(name);
    if (base.rfind("NAV", 0) != 0) continue;
    const krStr scene = sceneNameFromEntity(base);
    if (!sceneVisitedGet(scene) && scene != userText(kMapLev)) continue;
    krError("krCHogMapLevel::waysJudge", "%s: %s is left out; the map shows no such button%s.\n", coords.c_str(),
            name.c_str(), sceneStillReachedGet(scene).c_str());
  }
}

// Hidden, a button takes no tap and no roll-over; a scene button disabled
// leaves its close-up with nothing to open for.
void krCHogMapLevel::buttonLeaveOut(krCEntity& button, const krStr& fault) {
  button.visibleSet(false);
  auto* navigate = static_cast<krCNavigateComponent*>(button.componentGet(krNIds::krCNavigateComponent));
  if (navigate) navigate->enabledSet(false);
  const krCNameComponent* names = krCNameComponent::get(&button);
  const krStr still = navigate && names ? sceneStillReachedGet(sceneNameFromEntity(names->baseNameGet())) : krStr();
  krError("krCHogMapLevel::waysJudge", "%s: %s cannot be reached: %s; the map leaves the button out%s.\n",
          levelFileGet(this, "coords.txt").c_str(), button.nameGet().c_str(), fault.c_str(), still.c_str());
}

krStr krCHogMapLevel::sceneStillReachedGet(const krStr& scene) const {
  const krStr next = userText(kMapLev);
  if (scene != next || krCMapGui::noNextSceneIs(next)) return krStr();
  return krStr(", and its Continue leads to ") + mapNameGet();
}

void krCHogMapLevel::medalShow(krCEntity* entity, const krStr& scene) {
  auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  if (!sprite || !brushes) return;
  sprite->brushSet(brushes->brushGet(krCResourceName(krStr(kMedalFolder) + medalGet(scene) + ".png", 0), true));
}

void krCHogMapLevel::subSceneExitsHide() {
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCSubSceneExitComponent))) entity->visibleSet(false);
}

void krCHogMapLevel::rollOverEntriesApply() {
  krCEntity* holder = nullptr;
  for (krINode* child : childrenGet())
    if ((holder = firstHolding<krCRollOverGui>(child))) break;
  if (!holder) return;
  for (krIComponent* component : holder->componentsGet())
    if (auto* rollOver = dynamic_cast<krCRollOverGui*>(component)) {
      rollOver->rollOverEntriesSet(mRollOverEntries);
      return;
    }
}

// The glow replaces the level's update: the map's components stand still and
// no play time is counted here.
void krCHogMapLevel::updateDo(s32 dtMs) {
  if (!mGlowMarker) return;
  mPulseTime += dtMs;
  auto* sprite = static_cast<krCSpriteComponent*>(mGlowMarker->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) return;
  const float alpha = std::sin(float(mPulseTime) / 100.0f) * 0.25f + 0.75f;
  sprite->colourSet(krCColour(1.0f, 1.0f, 1.0f, alpha));
}

void krCHogMapLevel::messagesRegister() {
  krIHogLevel::messagesRegister();
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : {&krNIds::navigateTap, &krNIds::levelLoadComp}) hog->listenerRegister(*type, this);
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerRegister(krNIds::typedChar, this);
}

void krCHogMapLevel::messagesDeregister() {
  krIHogLevel::messagesDeregister();
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : {&krNIds::navigateTap, &krNIds::levelLoadComp})
      hog->listenerDeregister(*type, this);
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::typedChar, this);
}

// A layout that builds nothing is reported and left out.
krCEntity* krCHogMapLevel::popUpCreate(const char* layout, const krStr& scene) {
  krCEntity* popUp = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(layout), 0), nullptr, true);
  if (!popUp) {
    krError("krCHogMapLevel::popUpCreate", "The pop-up %s for %s could not be built. The map shows none.\n", layout,
            scene.c_str());
    return nullptr;
  }
  childAdd(popUp);
  return popUp;
}

// With no next scene (nothing stored, or every scene played) there is no
// scene to present or enter: a pop-up would announce a name that is no level.
void krCHogMapLevel::firstVisitPopupShow() {
  const krStr next = userText(kMapLev);
  if (krCMapGui::noNextSceneIs(next)) return;
  krCEntity* popUp = popUpCreate(kFirstVisitPopUp, next);
  if (!popUp) return;
  if (auto* firstVisit = componentOf<krCMapPopUpFVGui>(popUp)) firstVisit->sceneInfoSet(next);
}

// The ways on are judged once the map stands as it is played: its state
// loaded and kept (a stored state dropped builds the map again, and only
// that map is judged).
bool krCHogMapLevel::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::levelLoadComp) {
    waysJudge();
    return false;
  }
  if (type == krNIds::navigateTap) {
    if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
      gui->messageDispatch(krNIds::closeRollOver, krIMessageDispatcher::emptyPayloadGet());
    const krStr scene = payload ? *static_cast<const krStr*>(payload) : krStr();
    if (scene == userText(kMapLev)) {
      if (krCEntity* popUp = popUpCreate(kFirstVisitPopUp, scene))
        if (auto* firstVisit = componentOf<krCMapPopUpFVGui>(popUp)) firstVisit->sceneInfoSet(scene);
    } else if (krCEntity* popUp = popUpCreate(kScenePopUp, scene)) {
      if (auto* scenePopUp = componentOf<krCMapPopUpGui>(popUp)) scenePopUp->sceneInfoSet(scene);
    }
  } else if (type == krNIds::typedChar) {
    krCUserSavedData* user = krCUserSavedData::instanceGet();
    if (!user || !user->boolGet(krNText::cheat)) return false;
    if (payload) cheatKeyProcess(static_cast<const krTypedCharMessageData*>(payload)->character);
    return true;
  }
  return krIHogLevel::messageProcess(type, payload);
}

void krCHogMapLevel::cheatKeyProcess(s32 character) {
  if (character == 's') {
    const krStr name = mapNameGet();
    if (name.empty()) return;
    if (name != kNoMoreLevels) {
      if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
      sceneSet(name);
    }
    userTextSet(kMapLev, krStr());
  } else if (character == 'c') {
    krCHogLevel::cheatWindowToggleIn(parentGet());
  }
}

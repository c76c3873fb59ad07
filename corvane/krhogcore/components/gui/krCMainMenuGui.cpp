#include "krhogcore/components/gui/krCMainMenuGui.h"

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogCoreMain.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {
constexpr u32 kDataFile = 0;
constexpr s32 kFadeMs = 500;
constexpr char kMusic[] = "audio/music/mainmenumusic.mp3";
constexpr char kNewPlayerFile[] = "gui/newPlayer/newPlayer.txt";
constexpr char kNewPlayerWindow[] = "NewPlayerWindow";
constexpr char kContinueButton[] = "MainMenuContinueButton";
constexpr char kNewGameButton[] = "MainMenuNewGameButton";
constexpr char kQuitButton[] = "MainMenuQuitButton";
constexpr char kWelcomeMessage[] = "MainMenuWelcomeMessage";

s32 CurrentProfile() {
  const krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  return global ? global->currentProfileGet() : -1;
}

void FadeOut() {
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
}
}  // namespace

krCMainMenuGui::~krCMainMenuGui() { messagesDeregister(); }

void krCMainMenuGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  buttonsRefresh();
  // The audio manager keeps a piece that already plays going.
  if (krIAudioManager* audio = krIAudioManager::instanceFind()) audio->musicPlay(krCResourceName(krStr(kMusic), kDataFile));
}

void krCMainMenuGui::messagesRegister() {
  if (mRegistered) return;
  krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet();
  if (!gui) return;
  gui->listenerRegister(krNIds::ProfileChanged, this);
  gui->listenerRegister(krNIds::FadeOutComplete, this);
  mRegistered = true;
}

void krCMainMenuGui::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind()) {
    gui->listenerDeregister(krNIds::ProfileChanged, this);
    gui->listenerDeregister(krNIds::FadeOutComplete, this);
  }
}

bool krCMainMenuGui::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::ProfileChanged) buttonsRefresh();
  else if (type == krNIds::FadeOutComplete) entityGet()->destroy();
  return false;
}

void krCMainMenuGui::update(s32) {
  if (shownStateGet() != mShown) buttonsRefresh();
  newPlayerWindowCheck();
}

void krCMainMenuGui::elementVisibleSet(const char* name, bool visible, bool required) {
  krCEntity* element = entityGet()->entityFind(krStr(name));
  if (element) element->visibleSet(visible);
  else if (required) krReport("krCMainMenuGui::buttonsRefresh", "Expected to find an entity called '%s'.\n", name);
}

krCMainMenuGui::Shown krCMainMenuGui::shownStateGet() {
  Shown state;
  state.profile = CurrentProfile();
  const krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  if (global && state.profile >= 0 && state.profile < global->numProfilesGet())
    state.name = global->profileNameGet(state.profile);
  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  state.hasLevel = user && user->currentLevelExists();
  return state;
}

void krCMainMenuGui::buttonsRefresh() {
  mShown = shownStateGet();
  welcomeMessageShow(mShown.profile != -1);
  elementVisibleSet(kContinueButton, mShown.hasLevel, true);
  elementVisibleSet(kNewGameButton, mShown.profile != -1 && !mShown.hasLevel, true);
}

void krCMainMenuGui::welcomeMessageShow(bool show) {
  krCEntity* message = entityGet()->entityFind(krStr(kWelcomeMessage));
  if (!message) {
    krReport("krCMainMenuGui::welcomeMessageShow", "Expected to find an entity called '%s'.\n", kWelcomeMessage);
    return;
  }
  message->visibleSet(show);
  if (!show) return;
  krStr text = krCLocalisedStrings::localisedStringGet(krStr("welcomemsg"));
  text.replaceAll("$NAME", mShown.name.c_str());
  krCTextSpriteComponent::textSet(message, text);
}

// With players to choose from (none of them current: the current one was
// deleted by a robot's run, or the list was repaired at start), the window's
// Back leaves it for Choose Player; opened again at once, it would keep the
// player from every existing profile.
void krCMainMenuGui::newPlayerWindowCheck() {
  if (CurrentProfile() != -1 || entityGet()->entityFind(krStr(kNewPlayerWindow))) return;
  const krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  if (mNewPlayerWindowOpened && global && global->numProfilesGet() > 0) return;
  mNewPlayerWindowOpened = true;
  krCEntity* window = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(kNewPlayerFile), kDataFile), nullptr, true);
  if (!window) {
    // Reported by the reader; not tried again every frame.
    krReport("krCMainMenuGui::newPlayerWindowCheck", "The new-player window %s could not be built.\n", kNewPlayerFile);
    window = new krCEntity(krStr(kNewPlayerWindow));
  }
  entityGet()->childAdd(window);
}

bool krCMainMenuGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet()) return false;
  const krStr& name = button->entityGet()->nameGet();
  krCHogCoreMain* app = krCHogCoreMain::instanceGet();
  if (name == kQuitButton) {
    if (app) app->quitSet(true);
    return true;
  }
  if (name == kNewGameButton) {
    if (app) app->newGameStart();
    FadeOut();
    return true;
  }
  if (name == kContinueButton) {
    continueGame();
    return true;
  }
  return false;
}

// "CurrLev" as stored: a level, "map", or the map pointing at a level. A
// game with no level to go on with has no scene to fade into: the fade would
// take the menu away and leave a black screen for good, so the menu only
// catches up with the player's game instead.
void krCMainMenuGui::continueGame() {
  const krCUserSavedData* user = krCUserSavedData::instanceGet();
  const krStr level = user ? user->strGet(krNText::CurrLev) : krStr();
  krCHogCoreMain* app = krCHogCoreMain::instanceGet();
  if (level.empty() || !app) {
    buttonsRefresh();
    return;
  }
  app->sceneSet(level);
  FadeOut();
}

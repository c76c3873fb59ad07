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

void krCMainMenuGui::update(s32) { newPlayerWindowCheck(); }

void krCMainMenuGui::elementVisibleSet(const char* name, bool visible, bool required) {
  krCEntity* element = entityGet()->entityFind(krStr(name));
  if (element) element->visibleSet(visible);
  else if (required) krReport("krCMainMenuGui::buttonsRefresh", "Expected to find an entity called '%s'.\n", name);
}

void krCMainMenuGui::buttonsRefresh() {
  const s32 profile = CurrentProfile();
  welcomeMessageShow(profile != -1);
  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  const bool hasLevel = user && user->currentLevelExists();
  elementVisibleSet(kContinueButton, hasLevel, true);
  elementVisibleSet(kNewGameButton, profile != -1 && !hasLevel, true);
}

void krCMainMenuGui::welcomeMessageShow(bool show) {
  krCEntity* message = entityGet()->entityFind(krStr(kWelcomeMessage));
  if (!message) {
    krReport("krCMainMenuGui::welcomeMessageShow", "Expected to find an entity called '%s'.\n", kWelcomeMessage);
    return;
  }
  message->visibleSet(show);
  if (!show) return;
  const krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  krStr text = krCLocalisedStrings::localisedStringGet(krStr("welcomemsg"));
  text.replaceAll("$NAME", global->profileNameGet(global->currentProfileGet()).c_str());
  krCTextSpriteComponent::textSet(message, text);
}

void krCMainMenuGui::newPlayerWindowCheck() {
  if (CurrentProfile() != -1 || entityGet()->entityFind(krStr(kNewPlayerWindow))) return;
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

// "CurrLev" as stored: a level, "map", or the map pointing at a level.
void krCMainMenuGui::continueGame() {
  const krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (krCHogCoreMain* app = krCHogCoreMain::instanceGet(); app && user) app->sceneSet(user->strGet(krNText::CurrLev));
  FadeOut();
}

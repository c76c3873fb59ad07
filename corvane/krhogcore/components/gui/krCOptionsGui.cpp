/*
 * Connects the controls of the options window to the current player's saved data and to the audio
 * manager, display and software cursor. On initialisation the stored values are copied into the
 * sliders and check boxes; from then on the GUI dispatcher's messages arrive in messageProcess,
 * which picks a setting by the element's name. The setting is first stored, then applied, and
 * either half is skipped when its object is not there. Messages come only between messagesRegister
 * and messagesDeregister. Button clicks take a separate path, through onButtonClicked, as they do
 * in the small pause menu class at the end.
 */
#include "krhogcore/components/gui/krCOptionsGui.h"

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCCheckBoxComponent.h"
#include "krappcore/gui/krCSliderComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krCSoftwareCursor.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr u32 kDataFile = 0;
// These names serve twice: to find the elements below the window's entity, and to tell in
// messageProcess and onButtonClicked which element a message or click came from. A renamed element
// has to be renamed here too.
constexpr char kMusicSlider[] = "OptionsMusicSlider";
constexpr char kSfxSlider[] = "OptionsSfxSlider";
constexpr char kMuteToggle[] = "OptionsToggleMuteAll";
constexpr char kFullScreenToggle[] = "OptionsToggleFullScreen";
constexpr char kCursorToggle[] = "OptionsToggleCustomCursor";
constexpr char kCloseButton[] = "OptionsCloseButton";
constexpr char kPauseQuitButton[] = "PauseQuitButton";
constexpr char kSampleClick[] = "audio/sfx/click.wav";

// Null both when no entity has the name and when the entity found has no such component, so
// callers test one pointer for either case.
krCCheckBoxComponent* CheckBoxOf(krCEntity* root, const char* name) {
  krCEntity* entity = root->entityFind(krStr(name));
  return entity ? dynamic_cast<krCCheckBoxComponent*>(entity->componentGet(krNIds::krCCheckBoxComponent)) : nullptr;
}

krCSliderComponent* SliderOf(krCEntity* root, const char* name) {
  krCEntity* entity = root->entityFind(krStr(name));
  return entity ? dynamic_cast<krCSliderComponent*>(entity->componentGet(krNIds::krCSliderComponent)) : nullptr;
}

// Can be null, so each caller tests it; the pointer is looked up at each use and not kept in the
// component.
krCUserSavedData* User() { return krCUserSavedData::instanceGet(); }
}  // namespace

void krCOptionsGui::displaySettingsApply() {
  krCUserSavedData* user = User();
  if (!user) return;
  const bool fullScreen = user->boolGet(krNText::FullScreen);
  // Switching the mode rebuilds the window, so only when it differs.
  krIDisplay* display = krIDisplay::instanceGet();
  if (display && display->isFullScreen() != fullScreen) display->screenModeSet(fullScreen);
  krCSoftwareCursor::customCursorsEnabledSet(user->boolGet(krNText::CustomCursors));
}

// The dispatcher was handed a plain pointer to this object, so it must be withdrawn before the
// object goes. If it was withdrawn earlier, the flag makes this call do nothing.
krCOptionsGui::~krCOptionsGui() { messagesDeregister(); }

void krCOptionsGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  sliderPositionsInitialise();
  togglesRefresh();
}

void krCOptionsGui::messagesRegister() {
  krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet();
  // The flag stops a second call from registering the listener twice. With no dispatcher it stays
  // false, so a later call can still register.
  if (mRegistered || !gui) return;
  gui->listenerRegister(krNIds::SliderMoved, this);
  gui->listenerRegister(krNIds::SliderReleased, this);
  gui->listenerRegister(krNIds::CheckBoxToggled, this);
  gui->listenerRegister(krNIds::FullScreenToggle, this);
  mRegistered = true;
}

void krCOptionsGui::messagesDeregister() {
  if (!mRegistered) return;
  // Cleared before the dispatcher is looked up, so the component counts as deregistered even if
  // the dispatcher has already gone. The four types below must match those in messagesRegister.
  mRegistered = false;
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind()) {
    gui->listenerDeregister(krNIds::SliderMoved, this);
    gui->listenerDeregister(krNIds::SliderReleased, this);
    gui->listenerDeregister(krNIds::CheckBoxToggled, this);
    gui->listenerDeregister(krNIds::FullScreenToggle, this);
  }
}

void krCOptionsGui::sliderPositionsInitialise() {
  krCUserSavedData* user = User();
  if (!user) return;
  // Each slider is handled separately: a missing one is reported and the other still gets its
  // value.
  if (krCSliderComponent* sfx = SliderOf(entityGet(), kSfxSlider))
    sfx->valueSet(user->floatGet(krNText::EffectsVolume));
  else
    krReport("krCOptionsGui::sliderPositionsInitialise", "Expected to find a SliderComponent named 'OptionsSfxSlider'.\n");
  if (krCSliderComponent* music = SliderOf(entityGet(), kMusicSlider))
    music->valueSet(user->floatGet(krNText::MusicVolume));
  else
    krReport("krCOptionsGui::sliderPositionsInitialise", "Expected to find a SliderComponent named 'OptionsMusicSlider'.\n");
}

void krCOptionsGui::togglesRefresh() {
  krCUserSavedData* user = User();
  if (!user) return;
  if (krCCheckBoxComponent* mute = CheckBoxOf(entityGet(), kMuteToggle))
    mute->checkedSet(user->boolGet(krNText::MuteAll));
  else
    krReport("krCOptionsGui::togglesRefresh", "Expected to find a CheckBoxComponent named '%s'.\n", kMuteToggle);
  if (krCCheckBoxComponent* fullScreen = CheckBoxOf(entityGet(), kFullScreenToggle)) {
    fullScreen->checkedSet(user->boolGet(krNText::FullScreen));
    krIHardware* hardware = krIHardware::instanceGet();
    // Without a hardware object the toggle is hidden, just as on a device that is not a desktop;
    // its check mark is set either way.
    fullScreen->entityGet()->visibleSet(hardware && hardware->isDesktop());
  }
  if (krCCheckBoxComponent* cursor = CheckBoxOf(entityGet(), kCursorToggle)) {
    cursor->checkedSet(user->boolGet(krNText::CustomCursors));
    krIInputManager* input = krIInputManager::instanceGet();
    cursor->entityGet()->visibleSet(input && input->pointerTypeGet() == 0);
  }
}

bool krCOptionsGui::messageProcess(const krCUniqueId& type, void* payload) {
  // Handled ahead of the payload test because it needs no payload. It only rereads the saved data,
  // so the new mode must be stored before this message is sent.
  if (type == krNIds::FullScreenToggle) {
    togglesRefresh();
    return true;
  }
  if (!payload) return false;
  if (type == krNIds::SliderMoved || type == krNIds::SliderReleased) {
    // The payload has no type of its own, so this cast is valid only after the message type has
    // been checked.
    const auto* slider = static_cast<const krCSliderComponent::ValueRecord*>(payload);
    // Music follows the drag: moving to 0.4 stores and plays 0.4 at once, and the release that
    // follows falls through to false.
    if (type == krNIds::SliderMoved && slider->entityName == kMusicSlider) {
      if (User()) User()->floatSet(krNText::MusicVolume, slider->value);
      if (krIAudioManager* audio = krIAudioManager::instanceFind()) audio->musicVolumeSet(slider->value);
      return true;
    }
    if (type == krNIds::SliderReleased && slider->entityName == kSfxSlider) {
      sfxVolumeSet(slider->value);
      return true;
    }
    return false;
  }
  if (type == krNIds::CheckBoxToggled) {
    const auto* box = static_cast<const krCCheckBoxComponent::ToggledRecord*>(payload);
    if (box->entityName == kMuteToggle) muteAllSet(box->checked);
    else if (box->entityName == kFullScreenToggle) fullScreenSet(box->checked);
    else if (box->entityName == kCursorToggle) customCursorsSet(box->checked);
    else return false;
    return true;
  }
  return false;
}

void krCOptionsGui::sfxVolumeSet(float volume) {
  if (User()) User()->floatSet(krNText::EffectsVolume, volume);
  if (krIAudioManager* audio = krIAudioManager::instanceFind()) {
    // The volume is set before the sample plays, so the click is heard at the new level.
    audio->effectsVolumeSet(volume);
    audio->effectPlay(krCResourceName(krStr(kSampleClick), kDataFile), false);
  }
}

// The stored volumes stay as they are, so unmuting brings them back.
void krCOptionsGui::muteAllSet(bool mute) {
  if (User()) User()->boolSet(krNText::MuteAll, mute);
  if (krIAudioManager* audio = krIAudioManager::instanceFind()) audio->masterVolumeSet(mute ? 0.0f : 1.0f);
}

void krCOptionsGui::fullScreenSet(bool fullScreen) {
  if (User()) User()->boolSet(krNText::FullScreen, fullScreen);
  if (krIDisplay* display = krIDisplay::instanceGet()) display->screenModeSet(fullScreen);
}

void krCOptionsGui::customCursorsSet(bool enabled) {
  if (User()) User()->boolSet(krNText::CustomCursors, enabled);
  krCSoftwareCursor::customCursorsEnabledSet(enabled);
}

bool krCOptionsGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet() || button->entityGet()->nameGet() != kCloseButton) return false;
  // The level shown is written as it stands with the purse and finds it paid
  // for: a game stopped later neither loses them nor finds them again.
  if (krCProfileManager* profiles = krCProfileManager::instanceGet()) profiles->progressSave();
  // Comes after the save and last of all, since nothing of this component may be used once its
  // entity is destroyed.
  entityGet()->destroy();
  return true;
}

krCPauseMenuGui::~krCPauseMenuGui() = default;

bool krCPauseMenuGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet() || button->entityGet()->nameGet() != kPauseQuitButton) return false;
  // The click counts as handled even with no level to leave; that case is only reported.
  if (krIHogLevel* level = krIHogLevel::instanceGet()) level->mainMenuReturn();
  else krReport("krCPauseMenuGui::onButtonClicked", "No level to leave for the main menu.\n");
  return true;
}

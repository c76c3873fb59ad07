/*
 * Runs the choose-player screen, the slots inside it and the new-player window, which work
 * together through GUI messages rather than direct calls. A click in a slot sends
 * PlayerSlotSelected, and the choosing screen answers by moving its highlight and selecting that
 * profile in the profile manager at once. ProfileSlotsHaveChanged makes the screen and its slots
 * read the profile list again. ProfileCreationComplete makes the new-player window store its
 * choices and start the game, while the choosing screen adopts the new profile as the one to keep.
 * The current profile in krCGlobalSavedData is the state they share.
 */
#include "krhogcore/components/gui/krCPlayerScreensGui.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCCheckBoxComponent.h"
#include "krappcore/gui/krCMessageBoxGui.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/gui/krCTextEntryComponent.h"
#include "krappcore/gui/krNGuiPresentation.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/src/krCProfileManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogCoreMain.h"
#include "krhogcore/src/krCHogSavedData.h"

namespace {
constexpr s32 kFadeMs = 500;
// Slot entities are named by this prefix and a number from 0. The screen builds such names to find
// its slots, and each slot reads its number back from its own name, so both depend on the same
// text.
constexpr char kSlotPrefix[] = "ChoosePlayerProfile";
constexpr char kHighlight[] = "ChoosePlayerHighlight";
constexpr char kOkButton[] = "ChoosePlayerOKButton";
constexpr char kDeleteButton[] = "ChoosePlayerDeleteButton";
constexpr char kNewButton[] = "ChoosePlayerNewButton";
constexpr char kBackButton[] = "ChoosePlayerBackButton";
constexpr char kSlotNameText[] = "PlayerSlotNameText";
constexpr char kNameEntry[] = "NewPlayerTextEntry";
constexpr char kCasualBox[] = "NewPlayerCasual";
constexpr char kMaleBox[] = "NewPlayerMale";
constexpr char kFemaleBox[] = "NewPlayerFemale";
constexpr char kCharacterPanel[] = "NewPlayerCharacterPanel";
constexpr char kNewPlayerOk[] = "NewPlayerOKButton";
constexpr char kNewPlayerCancel[] = "NewPlayerCancelButton";
constexpr char kMalePicture[] = "gui/newPlayer/character1M.png";
constexpr char kFemalePicture[] = "gui/newPlayer/character1F.png";

krCGlobalSavedData* Global() { return krCGlobalSavedData::instanceGet(); }
// Counts 0 when there is no global data, so callers can compare against it without a check of
// their own.
s32 ProfileCount() { return Global() ? Global()->numProfilesGet() : 0; }
krStr SlotName(s32 index) { return krStr(kSlotPrefix) + krStr::s32ToStr(index); }

krStr LocalisedWithName(const char* key, const char* placeholder, const krStr& name) {
  krStr text = krCLocalisedStrings::localisedStringGet(krStr(key));
  text.replaceAll(placeholder, name.c_str());
  return text;
}

// Null when the entity is missing or has no such component, so each caller tests the result before
// reading the tick.
krCCheckBoxComponent* CheckBoxOf(krCEntity* root, const char* name) {
  krCEntity* entity = root->entityFind(krStr(name));
  return entity ? dynamic_cast<krCCheckBoxComponent*>(entity->componentGet(krNIds::krCCheckBoxComponent)) : nullptr;
}

void VisibleSet(krCEntity* root, const char* name, bool visible) {
  if (krCEntity* entity = root->entityFind(krStr(name))) entity->visibleSet(visible);
}

krCGuiMessageDispatcher* Gui() { return krCGuiMessageDispatcher::instanceGet(); }
}  // namespace

// ---- Choose player ----

krCChoosePlayerGui::~krCChoosePlayerGui() { messagesDeregister(); }

void krCChoosePlayerGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  // The slots are counted and the highlight found before currentProfileSet runs, because it
  // refuses an index not below mSlotCount and moves the highlight. With mSlotCount still 0, even
  // profile 0 would be refused.
  slotsCount();
  mHighlight = entityGet()->entityFind(krStr(kHighlight));
  if (!mHighlight)
    krReport("krCChoosePlayerGui::initialiseFromVariableTableDo", "Expected to find an entity called '%s'.\n", kHighlight);
  mOpeningProfile = Global() ? Global()->currentProfileGet() : -1;
  currentProfileSet(mOpeningProfile);
  buttonsRefresh();
}

void krCChoosePlayerGui::messagesRegister() {
  // mRegistered keeps a repeated call from adding the listener twice. With no dispatcher it stays
  // false, so a later call can still register.
  if (mRegistered || !Gui()) return;
  Gui()->listenerRegister(krNIds::PlayerSlotSelected, this);
  Gui()->listenerRegister(krNIds::ProfileSlotsHaveChanged, this);
  Gui()->listenerRegister(krNIds::confirmGuiYesResponse, this);
  Gui()->listenerRegister(krNIds::ProfileCreationComplete, this);
  mRegistered = true;
}

void krCChoosePlayerGui::messagesDeregister() {
  // The destructor calls this too, so it has to cope with a screen that never registered, one
  // already deregistered, and a dispatcher that can no longer be found.
  if (!mRegistered) return;
  mRegistered = false;
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind()) {
    gui->listenerDeregister(krNIds::PlayerSlotSelected, this);
    gui->listenerDeregister(krNIds::ProfileSlotsHaveChanged, this);
    gui->listenerDeregister(krNIds::confirmGuiYesResponse, this);
    gui->listenerDeregister(krNIds::ProfileCreationComplete, this);
  }
}

bool krCChoosePlayerGui::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::PlayerSlotSelected && payload) {
    currentProfileSet(*static_cast<const s32*>(payload));
    return true;
  }
  if (type == krNIds::confirmGuiYesResponse) {
    // The box names itself as the payload: only the answer to this screen's
    // own question deletes anything.
    auto* box = static_cast<krINode*>(payload);
    if (!box || box->parentGet() != entityGet()) return false;
    krCProfileManager* profiles = krCProfileManager::instanceGet();
    if (!profiles) return true;
    // The later profiles move down one place.
    if (mSelectedSlot == mOpeningProfile) mOpeningProfile = -1;
    else if (mSelectedSlot < mOpeningProfile) --mOpeningProfile;
    // mOpeningProfile is adjusted before the delete because the comparison needs the slot as it
    // was selected, and slotsRefresh may change mSelectedSlot afterwards. With opening profile 2,
    // deleting 0 makes it 1, deleting 2 makes it -1, and deleting 3 leaves it at 2.
    profiles->profileDelete(mSelectedSlot);
    return true;
  }
  // A player made by New was meant: the game goes on with them, however
  // it ends.
  if (type == krNIds::ProfileCreationComplete && Global()) mOpeningProfile = Global()->currentProfileGet();
  if (type == krNIds::ProfileSlotsHaveChanged) slotsRefresh();
  return false;
}

void krCChoosePlayerGui::slotsCount() {
  // Counting ends at the first gap: with slots 0, 1 and 3 present the count is 2, and slot 3 is
  // out of reach of the selection.
  mSlotCount = 0;
  while (entityGet()->entityFind(SlotName(mSlotCount))) ++mSlotCount;
}

void krCChoosePlayerGui::buttonsRefresh() {
  const s32 profiles = ProfileCount();
  VisibleSet(entityGet(), kDeleteButton, profiles >= 1);
  VisibleSet(entityGet(), kOkButton, profiles >= 1);
  // New is offered only while a slot is free: with 5 slots it shows at 4 profiles and hides at 5.
  VisibleSet(entityGet(), kNewButton, profiles < mSlotCount);
}

void krCChoosePlayerGui::currentProfileSet(s32 index) {
  // An index past the last slot is reported and leaves the selection, the highlight and the
  // current profile as they were.
  if (index >= mSlotCount) {
    krReport("krCChoosePlayerGui::currentProfileSet", "Current profile number is higher than the number of profile slots.\n");
    return;
  }
  mSelectedSlot = index;
  // A negative index hides the highlight but leaves the profile manager alone, so no profile is
  // selected in place of the old one.
  if (index < 0) {
    if (mHighlight) mHighlight->visibleSet(false);
    return;
  }
  if (mHighlight) {
    mHighlight->visibleSet(true);
    // The slot needs no null check: index is below mSlotCount, and slotsCount found an entity for
    // each number below that.
    const krCEntity* slot = entityGet()->entityFind(SlotName(index));
    mHighlight->posXYSet(mHighlight->posGet().x, slot->posGet().y);
  }
  // The profile becomes current as soon as its slot is tried, not when OK is pressed. That is why
  // leaving by Back needs openingProfileRestore.
  if (krCProfileManager* profiles = krCProfileManager::instanceGet()) profiles->profileSelect(index);
}

void krCChoosePlayerGui::slotsRefresh() {
  slotsCount();
  const s32 current = Global() ? Global()->currentProfileGet() : -1;
  // The current profile wins over the slot selected here. Without one, the selection falls back to
  // the last profile left: slot 3 with 3 profiles becomes 2, and with no profiles it ends at -1,
  // which hides the highlight.
  if (current != -1) {
    mSelectedSlot = current;
  } else {
    const s32 profiles = ProfileCount();
    while (mSelectedSlot >= profiles) --mSelectedSlot;
  }
  buttonsRefresh();
  currentProfileSet(mSelectedSlot);
}

bool krCChoosePlayerGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet()) return false;
  const krStr& name = button->entityGet()->nameGet();
  if (name == kDeleteButton) {
    // With nothing selected there is no name to put in the question, so the click is consumed
    // without opening a box.
    if (mSelectedSlot < 0 || !Global()) return true;
    // This only asks. The deletion waits for confirmGuiYesResponse in messageProcess, which
    // accepts a box whose parent is this entity.
    krCConfirmBoxGui::confirmBoxCreate(
        entityGet(), LocalisedWithName("deleteprofilewarning", "%NAME", Global()->profileNameGet(mSelectedSlot)));
    return true;
  }
  if (name == kOkButton || name == kBackButton) {
    krCProfileManager* profiles = krCProfileManager::instanceGet();
    if (name == kOkButton) {
      if (profiles) profiles->profileSelect(mSelectedSlot);
      // From here the chosen profile counts as the opening one, so a later openingProfileRestore
      // has nothing to undo.
      mOpeningProfile = mSelectedSlot;
    } else {
      openingProfileRestore();
    }
    // The menu under the screen greets and continues whoever is current now.
    if (Gui()) Gui()->messageDispatch(krNIds::ProfileChanged, krIMessageDispatcher::emptyPayloadGet());
    entityGet()->destroy();
    return true;
  }
  return false;
}

// Once the opening profile is deleted, the one the screen shows selected
// stays.
void krCChoosePlayerGui::openingProfileRestore() {
  krCProfileManager* profiles = krCProfileManager::instanceGet();
  const s32 current = Global() ? Global()->currentProfileGet() : -1;
  // Nothing is selected again when the opening profile is already current.
  if (profiles && mOpeningProfile != -1 && mOpeningProfile != current) profiles->profileSelect(mOpeningProfile);
}

// ---- Player slot ----

krCPlayerSlotGui::~krCPlayerSlotGui() { messagesDeregister(); }

void krCPlayerSlotGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  slotRefresh();
}

void krCPlayerSlotGui::messagesRegister() {
  if (mRegistered || !Gui()) return;
  Gui()->listenerRegister(krNIds::ProfileSlotsHaveChanged, this);
  mRegistered = true;
}

void krCPlayerSlotGui::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->listenerDeregister(krNIds::ProfileSlotsHaveChanged, this);
}

bool krCPlayerSlotGui::messageProcess(const krCUniqueId& type, void*) {
  // Another type is reported but still refreshes the slot. The result is false because the other
  // slots and the choosing screen listen for the same message.
  if (type != krNIds::ProfileSlotsHaveChanged) krReport("krCPlayerSlotGui::messageProcess", "Unexpected message type.\n");
  slotRefresh();
  return false;
}

void krCPlayerSlotGui::slotRefresh() {
  krStr name = entityGet()->nameGet();
  // The number is what follows the prefix: "ChoosePlayerProfile2" is slot 2, showing profile 2.
  name.tokenGet(kSlotPrefix);
  mSlotIndex = name.s32Get();
  const bool used = mSlotIndex < ProfileCount();
  entityGet()->visibleSet(used);
  // Global() is not checked here: ProfileCount is 0 without it, and no slot numbered from 0 is
  // then in use.
  if (used) krCTextSpriteComponent::textSet(entityGet()->entityFind(krStr(kSlotNameText)), Global()->profileNameGet(mSlotIndex));
}

bool krCPlayerSlotGui::onButtonClicked(krCButtonComponent*) {
  s32 index = mSlotIndex;
  // The payload points at a local variable, so a listener must read the number during the dispatch
  // and not keep the pointer.
  if (Gui()) Gui()->messageDispatch(krNIds::PlayerSlotSelected, &index);
  return true;
}

// ---- New player ----

krCNewPlayerGui::~krCNewPlayerGui() { messagesDeregister(); }

void krCNewPlayerGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerGuiComponent::initialiseFromVariableTableDo(table);
  // Draws the picture once for the boxes as the window file sets them; later changes arrive as
  // CheckBoxToggled.
  characterPanelUpdate();
  // Back leads to the player who was playing: the very first player has
  // none to go back to, and is not offered a button that does nothing. OK,
  // then alone, stands where the pair's middle is.
  const bool back = ProfileCount() > 0;
  VisibleSet(entityGet(), kNewPlayerCancel, back);
  krCEntity* ok = entityGet()->entityFind(krStr(kNewPlayerOk));
  krCEntity* cancel = entityGet()->entityFind(krStr(kNewPlayerCancel));
  // With OK at x 300 and Cancel at x 500, OK moves to 400 and keeps its height. Cancel is hidden,
  // not removed, so its position can still be read.
  if (!back && ok && cancel) ok->posSet(krPoint((ok->posGet().x + cancel->posGet().x) / 2, ok->posGet().y));
  // The callback captures this window, which owns mKeys, so the two go away together.
  mKeys = std::make_unique<krCDialogKeys>(
      [this]() { return krCDialogKeys::buttonPress(entityGet(), kNewPlayerOk); },
      false);
}

void krCNewPlayerGui::messagesRegister() {
  if (mRegistered || !Gui()) return;
  Gui()->listenerRegister(krNIds::ProfileCreationComplete, this);
  Gui()->listenerRegister(krNIds::CheckBoxToggled, this);
  mRegistered = true;
}

void krCNewPlayerGui::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind()) {
    gui->listenerDeregister(krNIds::ProfileCreationComplete, this);
    gui->listenerDeregister(krNIds::CheckBoxToggled, this);
  }
}

bool krCNewPlayerGui::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::ProfileCreationComplete) {
    // Set first, so that okButtonClickedHandle ignores any OK from here on. The choices are stored
    // before newGameStart so that the game begins with them in place.
    mCreated = true;
    userChoicesStore();
    if (krCHogCoreMain* app = krCHogCoreMain::instanceGet()) app->newGameStart();
    // The profile's file was written before the choices were stored: written
    // again at once, a game stopped before its next save (a crash, an
    // interrupt) still holds what the window showed ticked.
    if (krCProfileManager* profiles = krCProfileManager::instanceGet()) profiles->dataSave();
    if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
    // Not consumed, since the choosing screen listens for the same message to keep the new player.
    return false;
  }
  if (type == krNIds::CheckBoxToggled && payload) {
    const krStr& box = static_cast<const krCCheckBoxComponent::ToggledRecord*>(payload)->entityName;
    if (box != kMaleBox && box != kFemaleBox) return false;
    characterPanelUpdate();
    return true;
  }
  return false;
}

void krCNewPlayerGui::characterPanelUpdate() {
  krCCheckBoxComponent* male = CheckBoxOf(entityGet(), kMaleBox);
  krCEntity* panel = entityGet()->entityFind(krStr(kCharacterPanel));
  // Only the male box is read: unticked means the female picture. Without that box or the panel,
  // the picture stays as it is.
  if (!male || !panel) return;
  auto* sprite = dynamic_cast<krCSpriteComponent*>(panel->componentGet(krNIds::krCSpriteComponent));
  if (sprite) krNGuiPresentation::spriteImageShow(sprite, krStr(male->checkedGet() ? kMalePicture : kFemalePicture), false);
}

bool krCNewPlayerGui::onButtonClicked(krCButtonComponent* button) {
  if (!button || !button->entityGet()) return false;
  const krStr& name = button->entityGet()->nameGet();
  if (name == kNewPlayerOk) {
    okButtonClickedHandle();
    return true;
  }
  if (name == kNewPlayerCancel) {
    // Without a profile there is no game to go back to.
    if (ProfileCount() > 0) entityGet()->destroy();
    return true;
  }
  return false;
}

void krCNewPlayerGui::okButtonClickedHandle() {
  // The checks run from here to profileCreate, and a refused name leaves the window open for
  // another try. mCreated is not set here but when ProfileCreationComplete arrives, so a refusal
  // does not block the next OK.
  if (mCreated) return;
  krCEntity* entry = entityGet()->entityFind(krStr(kNameEntry));
  auto* text = entry ? dynamic_cast<krCTextEntryComponent*>(entry->componentGet(krNIds::krCTextEntryComponent)) : nullptr;
  if (!text) {
    krReport("krCNewPlayerGui::okButtonClickedHandle", "Expected to find a TextEntryComponent called 'NewPlayerTextEntry'.\n");
    return;
  }
  // Stored as typed: the field takes no character a name may not hold.
  const krStr name = text->textGet();
  if (name.empty()) {
    krCMessageBoxGui::messageBoxCreate(entityGet(), krCLocalisedStrings::localisedStringGet(krStr("emptynamewarning")));
    return;
  }
  krCProfileManager* profiles = krCProfileManager::instanceGet();
  if (!profiles) return;
  // Named as the list shows it, which may differ from the typed name in case.
  if (const krStr holding = profiles->profileNameHolding(name); !holding.empty()) {
    krCMessageBoxGui::messageBoxCreate(entityGet(), LocalisedWithName("duplicatenamewarning", "%NAME", holding));
    return;
  }
  // The rest of the work, from storing the choices to the fade, follows in messageProcess on
  // ProfileCreationComplete.
  profiles->profileCreate(name);
}

void krCNewPlayerGui::userChoicesStore() {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return;
  // A box that is missing leaves its setting unwritten. The values reach the file through the
  // dataSave call that messageProcess makes after this.
  if (krCCheckBoxComponent* casual = CheckBoxOf(entityGet(), kCasualBox)) user->boolSet(krNText::Casual, casual->checkedGet());
  else krReport("krCNewPlayerGui::userChoicesStore", "Expected to find a check box called '%s'.\n", kCasualBox);
  if (krCCheckBoxComponent* male = CheckBoxOf(entityGet(), kMaleBox)) user->boolSet(krNText::Male, male->checkedGet());
}

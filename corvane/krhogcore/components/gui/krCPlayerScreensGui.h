// The player screens. The choose-player screen shows one slot per possible
// profile, highlights the selected one (which is the current profile from
// the moment it is chosen) and offers OK, Delete (after a confirmation), New
// and Back (to the profile current when it opened, while that exists); each
// slot shows its profile's name and reports a click on itself.
// The new-player window takes a name and the casual and male/female choices,
// creates the profile and starts a new game.
#pragma once

#include <memory>

#include "krappcore/gui/krCDialogKeys.h"
#include "krappcore/krIGuiComponent.h"

class krCChoosePlayerGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCChoosePlayerGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCChoosePlayerGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCChoosePlayerGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;

  // "PlayerSlotSelected" and this screen's "confirmGuiYesResponse" are
  // consumed; "ProfileSlotsHaveChanged" and "ProfileCreationComplete" are not.
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // A slot only tried out was not chosen: the profile current when the
  // screen opened is made current again. Back does it, and so does the
  // game's end while the screen is open; OK and a player made by New are
  // chosen and stay.
  void openingProfileRestore();

  s32 selectedSlotGet() const { return mSelectedSlot; }
  s32 slotCountGet() const { return mSlotCount; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void slotsCount();
  void buttonsRefresh();
  // Selects the slot and makes its profile current; -1 selects none.
  void currentProfileSet(s32 index);
  void slotsRefresh();

  krCEntity* mHighlight = nullptr;
  s32 mSelectedSlot = 0;
  s32 mSlotCount = 0;
  // The profile current when the screen opened, followed through deletions
  // (-1 once deleted), or the one chosen since by OK or made by New.
  s32 mOpeningProfile = -1;
  bool mRegistered = false;
};

class krCPlayerSlotGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCPlayerSlotGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCPlayerSlotGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCPlayerSlotGui(owner); }

  // Any button inside the slot selects it.
  bool onButtonClicked(krCButtonComponent* button) override;
  // Shown with its profile's name while that profile exists, else hidden.
  virtual void slotRefresh();

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  s32 slotIndexGet() const { return mSlotIndex; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  s32 mSlotIndex = 0;
  bool mRegistered = false;
};

class krCNewPlayerGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCNewPlayerGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCNewPlayerGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCNewPlayerGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;
  // The casual and male choices into the new profile's data.
  virtual void userChoicesStore();

  // "ProfileCreationComplete" starts the new game; "CheckBoxToggled" of the
  // male and female boxes (consumed) changes the character picture.
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void characterPanelUpdate();
  void okButtonClickedHandle();

  bool mRegistered = false;
  // Set once the profile is made: the new game is on its way, and a second
  // OK (a click or Return during the fade) would only find the name taken.
  bool mCreated = false;
  // Return is OK, ahead of the name field.
  std::unique_ptr<krCDialogKeys> mKeys;
};

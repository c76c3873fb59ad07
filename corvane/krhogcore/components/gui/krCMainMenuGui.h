// The main menu: shows Continue and New Game as the current profile's game
// allows, greets the player by name, plays the menu music, opens the
// new-player window while there is no profile, and handles quit, new game
// and continue. Its other buttons carry their own actions in the layout.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCMainMenuGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCMainMenuGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCMainMenuGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCMainMenuGui(owner); }

  void update(s32 dtMs) override;
  bool onButtonClicked(krCButtonComponent* button) override;

  // "ProfileChanged" refreshes the buttons, "FadeOutComplete" removes the
  // menu; neither is consumed.
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // Continue exactly when the user has a level to go on with; New Game
  // exactly when there is a profile and no such level.
  void buttonsRefresh();

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  // What the greeting and the two buttons are drawn from: the current
  // profile, its name, and whether its game has a level to go on with.
  struct Shown {
    s32 profile = -1;
    krStr name;
    bool hasLevel = false;
    bool operator==(const Shown& other) const = default;
  };
  static Shown shownStateGet();
  void welcomeMessageShow(bool show);
  // Opens the new-player window while no profile is current: always while
  // there is no profile at all, once while there are players to choose.
  void newPlayerWindowCheck();
  void continueGame();
  void elementVisibleSet(const char* name, bool visible, bool required);

  bool mRegistered = false;
  // The state the menu shows; a change however it came about (a player
  // chosen, deleted or made on a screen over the menu, a list repaired) is
  // caught at the next frame, so the greeting always names the player whose
  // game Continue plays.
  Shown mShown;
  bool mNewPlayerWindowOpened = false;
};

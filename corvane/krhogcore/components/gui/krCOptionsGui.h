// The options window: music and effects volume sliders and the mute, full
// screen and custom cursor toggles. Every change takes effect at once and
// goes into the current player's saved data; closing the window writes the
// saved data to disk. The pause menu's only button with code behind it is
// its quit button, which goes back to the main menu.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCOptionsGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCOptionsGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCOptionsGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCOptionsGui(owner); }

  // Puts the current player's "FullScreen" and "CustomCursors" choices into
  // effect again (the application calls it when it is activated again).
  static void displaySettingsApply();

  bool onButtonClicked(krCButtonComponent* button) override;

  // "SliderMoved", "SliderReleased", "CheckBoxToggled" of this window's
  // elements (consumed) and "FullScreenToggle" from the keyboard shortcut.
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The toggles show the stored choices; full screen only where there is a
  // window system, custom cursors only for a mouse pointer.
  void togglesRefresh();

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void sliderPositionsInitialise();
  // The effects slider acts on release only, with one sample click.
  void sfxVolumeSet(float volume);
  void muteAllSet(bool mute);
  void fullScreenSet(bool fullScreen);
  void customCursorsSet(bool enabled);

  bool mRegistered = false;
};

class krCPauseMenuGui : public krIGuiComponent {
 public:
  explicit krCPauseMenuGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCPauseMenuGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCPauseMenuGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;
};

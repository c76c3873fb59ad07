// The level's heads-up display. Its layout file makes the buttons, recharge
// bars and texts as children of the HUD's entity; this component finds them
// by name and turns the hint, ghost and skip buttons into game messages
// (restarting their bars), shows the close-up exit button while full-screen
// sub-scenes are open (a click for each, none for one that closed itself),
// counts the differences left in a spot-the-difference scene, shows the
// player's currency and the level's title, and offers a continue button that
// ends a completed level when the player presses it.
// It never consumes a message.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCButtonComponent;
class krCLevelCompleteCheckerComponent;

class krCGameGui : public krIMessageListenerGuiComponent {
 public:
  static constexpr s32 kCasualDelayMs = 15000;
  static constexpr s32 kChallengeDelayMs = 30000;

  explicit krCGameGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCGameGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCGameGui(owner); }

  bool onButtonClicked(krCButtonComponent* button) override;
  // The level's saved state may have shown the continue button again, and
  // holds the differences found before it was stored, and the exit button
  // stands as the close-ups open then ask.
  void stateLoadComplete() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The bar's delay from the application settings: its name + "DelayCasual"
  // or + "DelayChallenge" by the user's "Casual".
  void fillBarDelaySet(const krStr& barName);
  void differencesTextUpdate();
  void minigameTitleSet();
  void currencyTextUpdate();
  // Holds the level's completion for the continue button, and hides it.
  void continueButtonArm();
  // The exit button shown, and its clicks counted, for the full-screen
  // close-ups open now.
  void exitButtonRecount();
  static krCLevelCompleteCheckerComponent* levelCompleteCheckerGet();

  s32 subSceneExitCountGet() const { return mSubSceneExitCount; }
  s32 differencesTotalGet() const { return mDifferencesTotal; }
  s32 differencesFoundGet() const { return mDifferencesFound; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void fillBarsInitialise();
  void fillBarRestart(const char* barName);
  void exitButtonShow(bool show);
  void hintButtonClick(krCButtonComponent* button);
  void ghostButtonClick(krCButtonComponent* button);
  static s32 differenceEntitiesCount();
  static s32 differencesFoundCount();

  s32 mSubSceneExitCount = 0;
  s32 mDifferencesTotal = 0;
  s32 mDifferencesFound = 0;
};

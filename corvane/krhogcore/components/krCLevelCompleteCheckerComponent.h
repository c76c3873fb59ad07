// Decides when a scene level is finished: named requirements (the pick list's
// items, a mini-game's own) are registered, met and cleared by messages, and
// when the last one is met one of the four completion messages goes out. The
// waiting flag (a continue button) and the congrats flag (a congratulations
// screen) choose which.
#pragma once

#include <map>

#include "krcore/krIMessageListenerComponent.h"
#include "krcore/krStr.h"

class krCLevelCompleteCheckerComponent : public krIMessageListenerComponent {
 public:
  explicit krCLevelCompleteCheckerComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCLevelCompleteCheckerComponent() override = default;

  void requirementRegister(const krStr& name);
  void requirementStatusProcess(const krStr& name, bool met);
  // Back to not met, without a check.
  void requirementClear(const krStr& name);
  void waitingSet() { mWaiting = true; }
  void congratsSet() { mCongrats = true; }
  // The continue button: with the waiting flag and every requirement met,
  // sends the waiting message again and then "LevelComplete".
  bool levelCompleteSendIfMet();
  // Some requirement is registered and every one is met: the level is done.
  bool allMetGet() const;
  // The first requirement not met, by name; empty when none is.
  krStr unmetGet() const;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  // Sends the message the flags choose when nothing is left unmet.
  bool completionSendIfAllMet();

  std::map<krStr, bool> mRequirements;
  bool mWaiting = false;
  bool mCongrats = false;
};

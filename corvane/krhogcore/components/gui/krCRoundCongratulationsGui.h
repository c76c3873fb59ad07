// The celebration at the end of a scene level: it puts the level's
// completion checker into congratulation mode, and when the completion
// arrives it sparkles over the puzzle pieces pair by pair from both ends of
// the row, shows one of the well-done pictures for three seconds and then
// lets the completion go on as "LevelComplete" (or "LevelCompleteWaiting").
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"

class krCRoundCongratulationsGui : public krIMessageListenerGuiComponent {
 public:
  enum State : s32 { kIdle, kSparkles, kWellDone, kFinished };
  static constexpr s32 kSparkleStartMs = 1000;
  static constexpr s32 kSparkleStepMs = 75;
  static constexpr s32 kWellDoneMs = 3000;
  // From this many pieces only every second one sparkles.
  static constexpr size_t kThinFrom = 51;
  static constexpr const char* kSparkleFile = "particles/pMinigameCompleteEffect.txt";

  explicit krCRoundCongratulationsGui(krCEntity* owner);
  ~krCRoundCongratulationsGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCRoundCongratulationsGui(owner); }

  // The sparkle order: by y descending, then stably by x descending (x
  // decides; equal x keep y descending), every second one kept from 51 up.
  static std::vector<krCEntity*> sparkleOrderGet(std::vector<krCEntity*> pieces);
  // The puzzle pieces below the level, children before their parent.
  static std::vector<krCEntity*> piecesCollect();

  // The sparkles over these pieces (in any order) after the first second.
  void sparklesStart(const std::vector<krCEntity*>& pieces);

  void update(s32 dtMs) override;
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  void stateLoadComplete() override;

  // Loaded finished after its completion had gone on: it stays finished
  // without announcing the completion again.
  void announcedKeep() { mEnterOnLoad = false; }

  State stateGet() const { return mState; }
  // The step the level's stored state held, as it was read.
  State storedStateGet() const { return mStoredState; }
  s32 timerGet() const { return mTimer; }
  bool waitingGet() const { return mWaiting; }
  const std::vector<krCEntity*>& piecesGet() const { return mPieces; }

 private:
  void stateEnter(State state);
  void sparklesStep();
  void sparkleAt(krCEntity* piece);
  void wellDoneRemove();

  krCEntity* mWellDoneEntity = nullptr;
  State mState = kIdle;
  bool mWaiting = false;
  std::vector<krCEntity*> mPieces;
  size_t mFront = 0;
  size_t mBack = 0;
  s32 mTimer = 0;
  bool mEnterOnLoad = false;
  State mStoredState = kIdle;
};

// One piece of a flip-saw puzzle: a picture cut into pieces whose places are
// shuffled. A tap selects a piece, a tap on another swaps the two. A piece on
// its own home is solved, untinted and no longer selectable; pieces away
// carry the level's wrong tint and the selected one the selected tint.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCFlipsawMinigameComponent : public krIMinigameComponent {
 public:
  // Shuffles that still leave a piece at home before the shuffle gives up.
  static constexpr s32 kShuffleRounds = 100;

  explicit krCFlipsawMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {}
  ~krCFlipsawMinigameComponent() override = default;

  const krPoint& homeGet() const { return mHome; }
  bool selectedGet() const { return mSelected; }
  bool atHomeGet() const { return krNPuzzlePoints::same(mEntity->posGet(), mHome); }
  // The tint tintSet last gave the piece's sprite.
  const krCColour& tintGet() const { return mTint; }
  void placeCheck(bool withEffect);
  void tintSet();

  bool inputEnabledGet() override { return !atHomeGet(); }
  void onTap() override;
  void minigameSolve() override;
  void onLevelReset() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  // A swap keeps the places the panes stand on: the picture comes together
  // only while they stand on its places, one a place as the homes lie.
  krStr finishFault() const override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  void groupSetUp(const krCVariableTable& levelSettings);
  static void positionsSwap(krCFlipsawMinigameComponent* a, krCFlipsawMinigameComponent* b);

  static krCColour sWrongTint;
  static krCColour sSelectedTint;

  krPoint mHome{0, 0};
  krCColour mTint{1.0f, 1.0f, 1.0f, 1.0f};
  bool mGroupInitialised = false;
  bool mSelected = false;
};

// One tile of a sliding-tile puzzle. The scene lays the tiles out solved; the
// tile whose name holds "SLD-tile0" is the gap, hidden. A tap on a tile next
// to the gap (same row or column, at most one tile's size away) slides it
// into the gap, which takes the tile's place at once. When every tile is home
// again the gap shows and every tile is solved with its collection effect.
// The scramble is a fixed walk of the gap, the same every time. One tile
// slides at a time: a tap while a tile slides waits its turn and is played,
// in order, once the sliding tile has landed.
#pragma once

#include <memory>
#include <vector>

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCSlidasquareMinigameComponent : public krIMinigameComponent {
 public:
  static constexpr s32 kDefaultSpeed = 120;
  static constexpr s32 kUnrecorded = 2147483647;

  explicit krCSlidasquareMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {}
  ~krCSlidasquareMinigameComponent() override;

  static krCEntity* gapGet() { return sGap; }
  static krCSlidasquareMinigameComponent* slidingGet() { return sSliding; }
  // The tiles tapped while another slides, in the order of their taps.
  static const std::vector<krCSlidasquareMinigameComponent*>& tapsWaitingGet() { return sTapsWaiting; }
  const krPoint& homeGet() const { return mHome; }
  const krPoint& targetGet() const { return mTarget; }
  s32 speedGet() const { return mSpeed; }
  bool adjacentToGap() const;

  bool inputEnabledGet() override { return !inputFrozenGet(); }
  // The gap is never tapped: the tiles are slid into it.
  bool inputNeededGet() const override { return mEntity != sGap && krIMinigameComponent::inputNeededGet(); }
  void onTap() override;
  void update(s32 dtMs) override;
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  // The tiles on the board's places, one a place, the gap among them, in an
  // order the moves reach the picture from.
  krStr finishFault() const override;

 private:
  // The level's tiles in list order with their sprites' sizes, and the gap
  // among them. Every tile's set-up passes over all the tiles: within a
  // set-up run of the level's pieces they are gathered once for the run,
  // else at each call.
  struct Places;
  struct Board {
    u32 run = 0;
    const krCEntity* level = nullptr;
    std::vector<krCSlidasquareMinigameComponent*> tiles;
    std::vector<krCEntity*> entities;  // the tiles' own
    std::vector<krPoint> sizes;        // width, height
    krCEntity* gap = nullptr;
    // Where the tiles other than the gap stand, made by the first pass of
    // the board and kept up by every later one.
    std::shared_ptr<Places> places;
  };
  Board& boardGet() const;
  // Next to the gap at an offset d from it, for a tile of that size.
  static bool adjacent(const krPoint& d, s32 width, s32 height);
  void gapFind();
  void gapFind(const Board& board);
  void scramblePass(Board& board);
  // Whether the moves bring the tiles, each on a place of the board, back
  // to their homes: empty when they may, else why not.
  static krStr movesFault(const Board& board);
  // True when every tile is home (the puzzle is then solved).
  bool completionCheck();
  // Starts the tile's slide into the gap; false when it lies away from it.
  bool slideStart();
  // The waiting taps, each of a tile next to the gap by then, until one slides.
  static void waitingTapsPlay();
  void speedSet(s32 speed);

  static krCEntity* sGap;
  static krCSlidasquareMinigameComponent* sSliding;
  static std::vector<krCSlidasquareMinigameComponent*> sTapsWaiting;
  static Board sBoard;

  s32 mSpeed = 0;
  krPoint mHome{kUnrecorded, kUnrecorded};
  krPoint mTarget{0, 0};
};

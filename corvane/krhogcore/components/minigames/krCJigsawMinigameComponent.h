// One piece of a jigsaw puzzle. The scene lays every piece at its solved
// place; on start the piece remembers it as home, is thrown onto the stack
// area at a random spot and, with the level's rotationStep, turned by a
// random number of steps. Pieces are dragged back; one dropped less than 16
// units from home in each axis, and unturned, snaps home and is solved. With
// rotation on, a tap turns the piece a step. A dragged piece keeps the point
// where it was pressed under the pointer, and stays inside the visible canvas.
// Of pieces lying on top of each other, the one drawn in front takes a press.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCJigsawMinigameComponent : public krIMinigameComponent {
 public:
  static constexpr s32 kSnapDistance = 16;

  explicit krCJigsawMinigameComponent(krCEntity* owner);
  ~krCJigsawMinigameComponent() override = default;

  const krPoint& homeGet() const { return mHome; }
  s32 stepsGet() const { return mSteps; }
  s32 stepGet() const { return mStep; }
  bool atHomeGet() const { return mAtHome; }
  bool completeCheck();

  bool inputEnabledGet() override { return !mAtHome; }
  bool messageProcess(const krCUniqueId& type, void* payload) override;
  void onTap() override;
  void onDragStart(const PointerRecord& pointer) override;
  void onDragMove(const krPoint& world) override;
  void onDragEnd(const krPoint& world) override;
  // A piece taken from the hand stays where it was carried: only a drop
  // places it home.
  void onDragCancel(const krPoint&) override {}
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  // A piece still to place can be dropped within the snap distance of its
  // home, unturned: its home lies no further off the screen than that.
  krStr finishFault() const override;

 private:
  void scatter(const krCVariableTable& levelSettings);
  void randomRotationSet(const krCVariableTable& levelSettings);
  void angleApply();
  krPoint parentPointGet(const krPoint& world) const;
  // The nearest place to `at` that a drag carries the piece to, turned by
  // `angle`: one that keeps it wholly inside the visible canvas.
  krPoint draggedPlaceGet(const krPoint& at, float angle) const;
  // Whether a piece drawn in front of this one, and still taking input,
  // lies under the point.
  bool coveredAt(const krPoint& world);

  krPoint mHome{0, 0};
  // The last drag point, in the parent's space.
  krPoint mGrab{0, 0};
  // Where the pointer went down (world space), and the piece's offset from
  // that point once the drag has begun (parent space).
  krPoint mPress{0, 0};
  krPoint mGrabOffset{0, 0};
  s32 mSteps = 0;
  s32 mStep = 0;
  bool mAtHome = false;
};

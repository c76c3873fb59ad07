#include "krhogcore/components/minigames/krCRotateMinigameComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
constexpr float kPi = 3.1415927f;
// Animated turns run at eight steps a second.
constexpr float kStepsPerSecond = 8.0f;
}  // namespace

float krCRotateMinigameComponent::stepAngleGet() const { return mSteps > 0 ? 2.0f * kPi / static_cast<float>(mSteps) : 0.0f; }

void krCRotateMinigameComponent::pieceRotationApply(bool immediately) {
  const float a = stepAngleGet();
  if (immediately) mEntity->angleSet(static_cast<float>(mStep) * a);
  else mEntity->angleTargetSet(static_cast<float>(mStep) * a, kStepsPerSecond * a);
}

void krCRotateMinigameComponent::stepMove(bool forward, bool immediately) {
  if (forward) {
    if (++mStep >= mSteps) mStep = 0;
    if (mLink) mLink->stepMove(false, immediately);
  } else if (--mStep < 0) {
    mStep = mSteps - 1;
  }
  pieceRotationApply(immediately);
  completeSet(mStep == 0, false);
}

void krCRotateMinigameComponent::minigameInitialise(const krCVariableTable& levelSettings) {
  if (levelSettings.boolGetOrDefault(krStr("linked"), false) && !mLink) {
    const std::vector<krCRotateMinigameComponent*> ring = levelPiecesGet<krCRotateMinigameComponent>();
    for (size_t i = 0; i < ring.size(); ++i) ring[i]->mLink = ring[(i + 1) % ring.size()];
  }
  mSteps = levelSettings.s32GetOrDefault(krStr("steps"), kDefaultSteps);
  // Fewer than two steps could never be scrambled away from step 0: the
  // scramble below would never end.
  if (mSteps < 2) {
    krError("krCRotateMinigameComponent::minigameInitialise", "%s: Rotate steps of %d are too few; playing with 2.\n",
            krIHogLevel::levelFileGet(mEntity).c_str(), mSteps);
    mSteps = 2;
  }
  // A ring of one piece is linked to itself and would turn itself back.
  if (mLink == this) mLink = nullptr;
  if (mLink) mLink->mSteps = mSteps;
  if (mStep != 0) return;
  do {
    const s32 turns = static_cast<s32>(krNCoreUtils::randomRangeGet(static_cast<u32>(mSteps)));
    for (s32 i = 0; i < turns; ++i) stepMove(true, true);
  } while (mStep == 0);
}

void krCRotateMinigameComponent::onTap() {
  stepMove(true, false);
  soundPlay("sfxRotateTurnPiece");
}

void krCRotateMinigameComponent::minigameSolve() {
  mStep = 0;
  pieceRotationApply(false);
  completeSet(true, false);
}

void krCRotateMinigameComponent::stateSave(krStr& text) { krINode::s32Save(text, mStep); }

// A step the piece has, so that taps bring it home.
void krCRotateMinigameComponent::stateLoad(krStr& text) {
  mStep = storedNumberLoad(text, "step", 0, mSteps - 1, &mStoredStateTold);
  pieceRotationApply(true);
  completeSet(mStep == 0, false);
}

// A tap on a ring turns one piece forward and the next back, so its steps
// always add up to whole turns; steps that do not could never all come
// home. The last piece takes the step that makes them whole again.
void krCRotateMinigameComponent::storedStateSettle() {
  if (!mLink || mSteps < 2) return;
  const std::vector<krCRotateMinigameComponent*> ring = levelPiecesGet<krCRotateMinigameComponent>();
  if (ring.empty() || ring.front() != this) return;
  s64 sum = 0;
  bool told = false;
  for (const krCRotateMinigameComponent* piece : ring) {
    sum += piece->mStep;
    told = told || piece->mStoredStateTold;
  }
  const s32 off = static_cast<s32>(sum % mSteps);
  if (off == 0) return;
  krCRotateMinigameComponent* last = ring.back();
  last->mStep = (last->mStep - off + mSteps) % mSteps;
  if (!told)
    storedPuzzleTell("rotate: the ring's steps do not add up to whole turns; %s is at step %d",
                     last->mEntity->nameGet().c_str(), last->mStep);
  last->pieceRotationApply(true);
  last->completeSet(last->mStep == 0, false);
}

/*
 * Plays the celebration between a level meeting its requirements and the level being announced
 * complete. A congratulation message moves it on one step, after which a timer counted down in
 * update carries it through sparkles on the puzzle pieces and a well-done picture to the finished
 * step, which dispatches the completion. stateEnter does the work of each step, and a timer of 0
 * means that nothing is pending. A reset returns it to idle, and a loaded step is entered again at
 * the first update.
 */
#include "krhogcore/components/gui/krCRoundCongratulationsGui.h"

#include <algorithm>
#include <typeinfo>

#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/components/minigames/krIMinigameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

const krCUniqueId* const kHogMessages[] = {&krNIds::LevelCompleteCongrats, &krNIds::LevelCompleteWaitingCongrats,
                                           &krNIds::resetLevel};

// A puzzle piece is an entity with a mini-game's component, whichever game.
void piecesCollectBelow(krINode* node, std::vector<krCEntity*>& found) {
  // Children are visited before the node itself, and nodes that are not entities are still
  // searched below.
  for (krINode* child : node->childrenGet()) piecesCollectBelow(child, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (!entity) return;
  for (krIComponent* component : entity->componentsGet())
    if (dynamic_cast<krIMinigameComponent*>(component)) {
      found.push_back(entity);
      // Leaving at the first match lists an entity once, even if it has several mini-game
      // components.
      return;
    }
}

}  // namespace

krCRoundCongratulationsGui::krCRoundCongratulationsGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {
  // A level without a checker has no completion to hold back.
  krCEntity* level = krIHogLevel::instanceGet();
  // Without a running level the search for the checker falls back to the owner entity.
  if (!level) level = owner;
  krCEntity* holder = level ? level->entityWithComponentTypeFind(typeid(krCLevelCompleteCheckerComponent)) : nullptr;
  if (auto* checker = holder ? static_cast<krCLevelCompleteCheckerComponent*>(
                                   holder->componentGet(krNIds::krCLevelCompleteCheckerComponent))
                             : nullptr)
    checker->congratsSet();
}

krCRoundCongratulationsGui::~krCRoundCongratulationsGui() = default;

std::vector<krCEntity*> krCRoundCongratulationsGui::piecesCollect() {
  std::vector<krCEntity*> found;
  if (krIHogLevel* level = krIHogLevel::instanceGet()) piecesCollectBelow(level, found);
  return found;
}

std::vector<krCEntity*> krCRoundCongratulationsGui::sparkleOrderGet(std::vector<krCEntity*> pieces) {
  // The second sort is stable, so it keeps the order of the first among equal x: the result runs
  // from the largest x to the smallest, and within one x from the largest y. Swapping the two
  // sorts would make y the main key.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](krCEntity* a, krCEntity* b) { return a->posGet().y > b->posGet().y; });
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](krCEntity* a, krCEntity* b) { return a->posGet().x > b->posGet().x; });
  if (pieces.size() >= kThinFrom) {
    std::vector<krCEntity*> thinned;
    // From kThinFrom pieces on, only the odd places are kept: a list of ten, if thinned, leaves
    // places 1, 3, 5, 7 and 9.
    for (size_t i = 1; i < pieces.size(); i += 2) thinned.push_back(pieces[i]);
    pieces.swap(thinned);
  }
  return pieces;
}

void krCRoundCongratulationsGui::messagesRegister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kHogMessages) hog->listenerRegister(*type, this);
}

void krCRoundCongratulationsGui::messagesDeregister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kHogMessages) hog->listenerDeregister(*type, this);
}

bool krCRoundCongratulationsGui::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::LevelCompleteCongrats || type == krNIds::LevelCompleteWaitingCongrats) {
    // The requirements a stored level meets again as it loads were met when
    // it was stored: the step it stored says how far the celebration went,
    // and a completion is never announced in the middle of a load.
    const krIHogLevel* level = krIHogLevel::instanceGet();
    if (level && level->stateLoadingGet()) return false;
    if (type == krNIds::LevelCompleteWaitingCongrats) mWaiting = true;
    // Each announcement advances one step from wherever the celebration stands, so a second one
    // arriving midway cuts the current step short. Once finished, further ones change nothing.
    if (mState < kFinished) stateEnter(static_cast<State>(mState + 1));
  } else if (type == krNIds::resetLevel) {
    // A well-done picture still up would stay over the replayed level.
    wellDoneRemove();
    mState = kIdle;
    mWaiting = false;
    // With the timer at 0 update does not step, so the old piece list is left alone until
    // sparklesStart fills it again.
    mTimer = 0;
    mEnterOnLoad = false;
  }
  return false;
}

void krCRoundCongratulationsGui::stateEnter(State state) {
  mState = state;
  if (state == kSparkles) {
    sparklesStart(piecesCollect());
  } else if (state == kWellDone) {
    const krStr file = krStr("gui/wellDone/wellDone") + krStr::s32ToStr(static_cast<s32>(krNCoreUtils::randomRangeGet(3)) + 1) + ".txt";
    // The step can be entered again after a load, so a picture still held is removed before its
    // pointer is overwritten.
    wellDoneRemove();
    mWellDoneEntity = krIGuiComponent::guiCreateFromFile(krCResourceName(file, 0), nullptr, true);
    if (mWellDoneEntity) entityGet()->childAdd(mWellDoneEntity);
    // The timer is set even when no picture could be created, so the celebration still reaches its
    // end.
    mTimer = kWellDoneMs;
  } else if (state == kFinished) {
    wellDoneRemove();
    mTimer = 0;
    if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
      hog->messageDispatch(mWaiting ? krNIds::LevelCompleteWaiting : krNIds::LevelComplete,
                           krIMessageDispatcher::emptyPayloadGet());
  } else {
    mTimer = 0;
  }
}

void krCRoundCongratulationsGui::sparklesStart(const std::vector<krCEntity*>& pieces) {
  mState = kSparkles;
  mPieces = sparkleOrderGet(pieces);
  mFront = 0;
  // mBack is one past the last piece still to sparkle, while mFront is the next one from the
  // front.
  mBack = mPieces.size();
  mTimer = kSparkleStartMs;
}

void krCRoundCongratulationsGui::wellDoneRemove() {
  if (mWellDoneEntity) mWellDoneEntity->destroy();
  mWellDoneEntity = nullptr;
}

void krCRoundCongratulationsGui::update(s32 dtMs) {
  if (mEnterOnLoad) {
    mEnterOnLoad = false;
    // Entering the step anew replaces the loaded timer. Sparkles begin again with a freshly
    // collected list, since the pieces are not stored.
    stateEnter(mState);
  }
  if (mTimer == 0) return;
  // At most one step is taken per update, and time beyond the deadline is dropped rather than
  // carried into the next step.
  mTimer -= dtMs;
  if (mTimer > 0) return;
  mTimer = 0;
  if (mState == kSparkles) sparklesStep();
  else if (mState == kWellDone) stateEnter(kFinished);
}

// From both ends towards the middle, a pair a step; an odd middle piece is
// left out.
void krCRoundCongratulationsGui::sparklesStep() {
  // An empty list or a single piece goes straight to the well-done picture.
  if (mPieces.empty() || mBack == 0 || mFront == mBack - 1) {
    stateEnter(kWellDone);
    return;
  }
  mTimer = kSparkleStepMs;
  sparkleAt(mPieces[mBack - 1]);
  if (mFront < mPieces.size()) sparkleAt(mPieces[mFront]);
  ++mFront;
  // mBack stays put when the two ends have met, so that the next call sees the end. Four pieces
  // light 3 and 0, then 2 and 1, leaving mFront 2 and mBack 3, which stops. Lowering mBack to 2
  // would miss that test and light pieces twice. Five pieces light 4 and 0, then 3 and 1, and stop
  // at 2.
  if (mFront != mBack - 1) --mBack;
}

void krCRoundCongratulationsGui::sparkleAt(krCEntity* piece) {
  const krCResourceName file(krStr(kSparkleFile), 0);
  // A piece without a parent, or a missing sparkle file, skips the effect while the steps keep
  // their pace.
  if (!piece || !piece->parentGet() || !krIFile::exists(file)) return;
  auto* sparkle = new krCEntity(piece->nameGet());
  if (auto* emitter =
          static_cast<krCParticleEmitterComponent*>(sparkle->componentAdd(krNIds::krCParticleEmitterComponent)))
    emitter->initialise(file);
  sparkle->posSet(piece->posGet());
  piece->parentGet()->childAdd(sparkle);
}

void krCRoundCongratulationsGui::stateSave(krStr& text) {
  // stateLoad reads the numbers in this order, timer first, so the two must change together.
  krINode::s32Save(text, mTimer);
  krINode::s32Save(text, mState);
}

void krCRoundCongratulationsGui::stateLoad(krStr& text) {
  mTimer = krIHogLevel::storedNumberLoad(text, entityGet(), "congratulations timer", 0, kWellDoneMs);
  mState = static_cast<State>(krIHogLevel::storedNumberLoad(text, entityGet(), "congratulations", kIdle, kFinished));
  // Keeps the step as it was stored, since mState moves on once the level runs.
  mStoredState = mState;
}

// The loaded step starts again (its timer anew) once the level runs, so a
// completion is never announced in the middle of the level's load.
void krCRoundCongratulationsGui::stateLoadComplete() { mEnterOnLoad = mState != kIdle; }

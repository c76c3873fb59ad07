/*
 * Runs a picture puzzle whose pieces are swapped in pairs until each stands at its home. The first
 * piece initialised sets up the whole group: it records the homes, shuffles and tints. A tap
 * selects a piece, and a tap on another sends a message that the selected piece answers by
 * swapping places; both then check their own position. The tints are shared by the pieces, and a
 * save holds only positions, from which the rest is worked out again.
 */
#include "krhogcore/components/minigames/krCFlipsawMinigameComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/src/krIHogLevel.h"

// Shared by all pieces and overwritten by groupSetUp, whose default strings give the same colours:
// cd is 205 of 255, about 0.80.
krCColour krCFlipsawMinigameComponent::sWrongTint{1.0f, 1.0f, 1.0f, 1.0f};
krCColour krCFlipsawMinigameComponent::sSelectedTint{0xcd / 255.0f, 0.0f, 0xcd / 255.0f, 1.0f};

void krCFlipsawMinigameComponent::positionsSwap(krCFlipsawMinigameComponent* a, krCFlipsawMinigameComponent* b) {
  const krPoint at = a->mEntity->posGet();
  a->mEntity->posSet(b->mEntity->posGet());
  b->mEntity->posSet(at);
}

void krCFlipsawMinigameComponent::minigameInitialise(const krCVariableTable& levelSettings) {
  // The set-up flags every piece of the group, so the calls on the others do nothing; a second
  // shuffle would take shuffled places as homes.
  if (!mGroupInitialised) groupSetUp(levelSettings);
}

void krCFlipsawMinigameComponent::groupSetUp(const krCVariableTable& levelSettings) {
  sWrongTint = krCColour(levelSettings.strGetOrDefault(krStr("wrongColTint"), krStr("ffffffff")));
  sSelectedTint = krCColour(levelSettings.strGetOrDefault(krStr("selectedColTint"), krStr("cd00cdff")));
  const std::vector<krCFlipsawMinigameComponent*> pieces = levelPiecesGet<krCFlipsawMinigameComponent>();
  // Homes are the places held at this moment, so the pieces must stand in the finished picture
  // when the set-up runs.
  for (krCFlipsawMinigameComponent* piece : pieces) piece->mHome = piece->mEntity->posGet();
  const u32 n = static_cast<u32>(pieces.size());
  // A picture of one piece, or of pieces sharing a home, can never be
  // shuffled with none at home: the shuffle would never end.
  bool anyHome = n > 0;
  for (s32 round = 0; anyHome && round < kShuffleRounds; ++round) {
    for (u32 swap = 0; swap < n; ++swap) {
      // Both picks may be the same piece, which changes nothing. With two pieces a round makes two
      // swaps, and succeeds only if exactly one of them picked different pieces.
      const u32 i = krNCoreUtils::randomRangeGet(n);
      const u32 j = krNCoreUtils::randomRangeGet(n);
      positionsSwap(pieces[i], pieces[j]);
    }
    anyHome = false;
    for (krCFlipsawMinigameComponent* piece : pieces) anyHome = anyHome || piece->atHomeGet();
  }
  if (anyHome)
    krError("krCFlipsawMinigameComponent::groupSetUp",
            "%s: The flip-saw's %u pieces still had one at home after %d shuffles; playing as it stands.\n",
            krIHogLevel::levelFileGet(mEntity, "coords.txt").c_str(), n, kShuffleRounds);
  // Tints depend on the position, so they are set after the shuffle.
  for (krCFlipsawMinigameComponent* piece : pieces) {
    piece->tintSet();
    piece->mGroupInitialised = true;
  }
}

void krCFlipsawMinigameComponent::onTap() {
  if (mSelected) {
    mSelected = false;
    tintSet();
    return;
  }
  // This piece is not selected, so it does not answer its own message. If a selected piece took
  // it, the two have already changed places and only this one's check is left; otherwise this
  // piece becomes the selected one.
  if (!puzzleMessageSend(krNIds::FlipsawPieceSelected, this)) {
    mSelected = true;
    tintSet();
    return;
  }
  placeCheck(true);
  tintSet();
}

void krCFlipsawMinigameComponent::placeCheck(bool withEffect) {
  // Cleared before the tint is set, as the selected colour would win over the one for the
  // position.
  mSelected = false;
  if (atHomeGet()) {
    completeSet(true, withEffect);
    soundPlay("sfxFlipsawPlacePiece");
  }
  tintSet();
}

void krCFlipsawMinigameComponent::tintSet() {
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) {
    krReport("krCFlipsawMinigameComponent::tintSet", "Expected a sprite component on a Flipsaw entity.\n");
    return;
  }
  if (mSelected) mTint = sSelectedTint;
  else if (atHomeGet()) mTint = krCColour(1.0f, 1.0f, 1.0f, 1.0f);
  else mTint = sWrongTint;
  sprite->colourSet(mTint);
}

void krCFlipsawMinigameComponent::minigameSolve() {
  mEntity->posSet(mHome);
  mSelected = false;
  tintSet();
  completeSet(true, false);
}

void krCFlipsawMinigameComponent::onLevelReset() {
  // Makes the next minigameInitialise record homes and shuffle again.
  mGroupInitialised = false;
  mSelected = false;
}

void krCFlipsawMinigameComponent::stateSave(krStr& text) { krINode::pointSave(text, mEntity->posGet()); }

void krCFlipsawMinigameComponent::stateLoad(krStr& text) {
  // The home is not saved, so it must be known before a load; the check then restores completion
  // and tint from the position.
  mEntity->posSet(storedPlaceLoad(text, nullptr, mHome));
  placeCheck(false);
}

krStr krCFlipsawMinigameComponent::finishFault() const {
  std::vector<Placed> placed;
  for (const krCFlipsawMinigameComponent* piece : levelPiecesGet<krCFlipsawMinigameComponent>())
    placed.push_back({piece->mEntity, piece->mEntity->posGet(), piece->mHome});
  const krStr fault = placesFault(placed, "picture");
  // An empty text means no fault and is passed on without the prefix.
  return fault.empty() ? fault : krStr("the flip-saw can never be finished: ") + fault;
}

void krCFlipsawMinigameComponent::messagesRegister() {
  krIMinigameComponent::messagesRegister();
  puzzleMessagesRegister({&krNIds::FlipsawPieceSelected}, true);
}

void krCFlipsawMinigameComponent::messagesDeregister() {
  krIMinigameComponent::messagesDeregister();
  puzzleMessagesRegister({&krNIds::FlipsawPieceSelected}, false);
}

bool krCFlipsawMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
  // Only the selected piece answers, and placeCheck ends its selection, so one tap causes one
  // swap. The payload is the tapped piece, which checks itself once the message returns to onTap.
  if (type == krNIds::FlipsawPieceSelected && mSelected && payload) {
    positionsSwap(this, static_cast<krCFlipsawMinigameComponent*>(payload));
    placeCheck(true);
    return true;
  }
  return krIMinigameComponent::messageProcess(type, payload);
}

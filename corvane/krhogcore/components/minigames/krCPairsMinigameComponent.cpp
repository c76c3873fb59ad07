/*
 * Turns cards over, compares them two at a time and moves both through the card states together.
 * The comparison is made by the first card, not the tapped one: onTap offers the tapped card to
 * the others, and the card in kTurned answers in messageProcess, setting the outcome on both. A
 * mismatch freezes the face-down cards until update has run the blink down. After a load,
 * storedStateSettle relies on stateLoad having run on the cards it compares.
 */
#include "krhogcore/components/minigames/krCPairsMinigameComponent.h"

#include <algorithm>
#include <map>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

void krCPairsMinigameComponent::minigameInitialise(const krCVariableTable&) {
  mPairIndex = indexCalculate();
  faceDownShow(true);
  mCardState = kFaceDown;
  mMismatchTimer = 0;
}

void krCPairsMinigameComponent::onTap() {
  if (mCardState != kFaceDown)
    krReport("krCPairsMinigameComponent::onTap", "Unexpected state to be receiving tap events.\n");
  // This card is still kFaceDown while the message goes out, so it cannot answer its own selection
  // and match itself. With no answer it is the first of its turn and waits in kTurned.
  if (!puzzleMessageSend(krNIds::PairsEntitySelected, this)) {
    mCardState = kTurned;
    soundPlay("sfxPairsTurnCard");
  }
  faceDownShow(false);
}

void krCPairsMinigameComponent::update(s32 dtMs) {
  if (mCardState != kMismatch) return;
  mMismatchTimer -= dtMs;
  // Both mismatched cards count down from the same 2000 ms. Bit 0x100 is set at first, so the
  // picture shows down to 1792, and it is clear for the last 255 ms, so the blink ends on the
  // card's back, the side it stays on.
  if (mMismatchTimer < 1) {
    mMismatchTimer = 0;
    faceDownShow(true);
    puzzleMessageSend(krNIds::PairsRestoreInput, nullptr);
    mCardState = kFaceDown;
    return;
  }
  // Blinks with a 256 ms half period.
  faceDownShow((mMismatchTimer & 0x100) == 0);
}

void krCPairsMinigameComponent::minigameSolve() {
  faceDownShow(false);
  mCardState = kMatched;
  completeSet(true, false);
}

void krCPairsMinigameComponent::stateSave(krStr& text) { krINode::s32Save(text, mCardState); }

// A turned or mismatched card comes back face down: the other half of its
// turn is not saved.
void krCPairsMinigameComponent::stateLoad(krStr& text) {
  mCardState = storedNumberLoad(text, "card", kFaceDown, kMatched, &mStoredStateTold);
  mMismatchTimer = 0;
  // A frozen card is put back too: the blink whose end would release it is not restored, and the
  // card would go on refusing taps.
  if (mCardState != kMatched) {
    faceDownShow(true);
    mCardState = kFaceDown;
    return;
  }
  faceDownShow(false);
  completeSet(true, false);
}

// A card matched without every card of its pair could never be matched
// again, nor its pair: they all go face down. The first card settles them.
void krCPairsMinigameComponent::storedStateSettle() {
  const std::vector<krCPairsMinigameComponent*> cards = levelPiecesGet<krCPairsMinigameComponent>();
  if (cards.empty() || cards.front() != this) return;
  for (krCPairsMinigameComponent* card : cards) {
    if (card->mCardState != kMatched) continue;
    // With two cards numbered 7, one matched and one face down, the pair is not whole and both are
    // turned down below.
    const bool whole = std::all_of(cards.begin(), cards.end(), [&](const krCPairsMinigameComponent* other) {
      return other->mPairIndex != card->mPairIndex || other->mCardState == kMatched;
    });
    if (whole) continue;
    if (!card->mStoredStateTold)
      card->storedPuzzleTell("pairs: %s is matched without its pair; the pair is face down",
                             card->mEntity->nameGet().c_str());
    // Cards reset here are no longer kMatched, so the outer loop passes over them and a broken
    // pair is told at most once.
    for (krCPairsMinigameComponent* other : cards)
      if (other->mPairIndex == card->mPairIndex) {
        other->mCardState = kFaceDown;
        other->faceDownShow(true);
        other->completeSet(false, false);
      }
  }
}

krStr krCPairsMinigameComponent::finishFault() const {
  const std::vector<krCPairsMinigameComponent*> cards = levelPiecesGet<krCPairsMinigameComponent>();
  std::map<s32, u32> counts;
  for (const krCPairsMinigameComponent* card : cards) ++counts[card->mPairIndex];
  // A number told at its last card: the one whose twin is missing.
  for (auto card = cards.rbegin(); card != cards.rend(); ++card) {
    // Two or four cards of a number pass; a lone card gets the first message and three of a number
    // the second.
    const u32 count = counts[(*card)->mPairIndex];
    if (count % 2 == 0) continue;
    const krStr whole("the pairs can never be finished: ");
    if (count == 1) return whole + (*card)->mEntity->nameGet() + " has no pair";
    return whole + krStr::u32ToStr(count) + " cards are numbered " + krStr::s32ToStr((*card)->mPairIndex) +
           ", one of them without a pair";
  }
  return krStr();
}

void krCPairsMinigameComponent::messagesRegister() {
  krIMinigameComponent::messagesRegister();
  puzzleMessagesRegister({&krNIds::PairsEntitySelected, &krNIds::PairsFreezeInput, &krNIds::PairsRestoreInput}, true);
}

void krCPairsMinigameComponent::messagesDeregister() {
  krIMinigameComponent::messagesDeregister();
  puzzleMessagesRegister({&krNIds::PairsEntitySelected, &krNIds::PairsFreezeInput, &krNIds::PairsRestoreInput}, false);
}

bool krCPairsMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::PairsEntitySelected && mCardState == kTurned && payload) {
    auto* second = static_cast<krCPairsMinigameComponent*>(payload);
    if (second->mPairIndex != mPairIndex) {
      // The second card is still kFaceDown at this point. Moving both to kMismatch first keeps
      // them out of the freeze, which takes face-down cards only.
      mCardState = second->mCardState = kMismatch;
      mMismatchTimer = second->mMismatchTimer = kMismatchMs;
      puzzleMessageSend(krNIds::PairsFreezeInput, nullptr);
      soundPlay("sfxPairsNoMatch");
      // The true result tells the tapped card's onTap that its selection was taken; otherwise
      // onTap would overwrite the state set here with kTurned.
      return true;
    }
    faceDownShow(false);
    mCardState = kMatched;
    completeSet(true, true);
    second->faceDownShow(false);
    second->mCardState = kMatched;
    second->completeSet(true, true);
    soundPlay("sfxPairsMatchCards");
    return true;
  }
  // Each message changes one state only, so matched cards stay matched through a freeze and its
  // release, and the mismatched two leave their state by their own timers.
  if (type == krNIds::PairsFreezeInput && mCardState == kFaceDown) mCardState = kFrozen;
  else if (type == krNIds::PairsRestoreInput && mCardState == kFrozen) mCardState = kFaceDown;
  return krIMinigameComponent::messageProcess(type, payload);
}

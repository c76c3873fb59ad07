/*
 * Runs the tap order, the wrong-tap blink and the stored progress of the dots. onTap compares a
 * dot's own number with the shared sNextDot and either hides and solves the dot or starts the
 * blink that update counts down. Freezing, releasing and resetting reach the dots as puzzle
 * messages, handled in messageProcess. Hiding doubles as the record of a found dot, so code that
 * shows or hides one touches progress as well. After a load, stateLoad has to run on the dots
 * before storedStateSettle weighs their values against each other.
 */
#include "krhogcore/components/minigames/krCJoinTheDotsMinigameComponent.h"

#include <algorithm>
#include <cstdint>

#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"

// The dots share these two, and each dot's minigameInitialise sets them again, so initialising a
// single dot during play would send the whole count back to 1.
s32 krCJoinTheDotsMinigameComponent::sNextDot = 1;
bool krCJoinTheDotsMinigameComponent::sFullReset = false;

namespace {
krStr itemNameOf(krCEntity* entity) {
  krCNameComponent* names = krCNameComponent::get(entity);
  return names ? names->itemNameGet() : krStr();
}
}  // namespace

void krCJoinTheDotsMinigameComponent::shownSet(bool shown) {
  mEntity->visibleSet(shown);
  if (mMask) mMask->visibleSet(shown);
}

void krCJoinTheDotsMinigameComponent::minigameInitialise(const krCVariableTable& levelSettings) {
  mBlinkTimer = 0;
  mJtdFrozen = false;
  sNextDot = 1;
  sFullReset = levelSettings.boolGetOrDefault(krStr("fullReset"), false);
  const krStr item = itemNameOf(mEntity);
  mNumber = ownNumberGet();
  if (mNumber < 0) completeSet(true, false);
  krINode* parent = mEntity->parentGet();
  // Looked up before shownSet, which shows or hides the mask along with the dot. Item "7" looks
  // for "MASK7.png"; if mMask is null the dot works without one.
  mMask = parent ? parent->descendantFind(krStr("MASK") + item + ".png") : nullptr;
  shownSet(true);
}

void krCJoinTheDotsMinigameComponent::onTap() {
  if (mJtdFrozen || !mEntity->isVisible()) return;
  if (mNumber == sNextDot) {
    shownSet(false);
    if (sNextDot < INT32_MAX) ++sNextDot;
    completeSet(true, false);
    soundPlay("sfxJtdFindNextDot");
    return;
  }
  // A decoy's number of -1 never equals sNextDot, which counts up from 1, so a tap on one that
  // passes the first check ends up here.
  puzzleMessageSend(krNIds::JTDFreezeInput, nullptr);
  mBlinkTimer = kBlinkMs;
  soundPlay("sfxJtdIncorrectDot");
}

void krCJoinTheDotsMinigameComponent::update(s32 dtMs) {
  if (mBlinkTimer < 1) return;
  mBlinkTimer -= dtMs;
  // Bit 0x100 of the time left picks the phase: from 1000 ms the dot is hidden down to 768, shown
  // from 767 to 512, hidden from 511 to 256 and shown for the last 255.
  if (mBlinkTimer > 0) {
    // Blinks with a 256 ms half period.
    shownSet((mBlinkTimer & 0x100) == 0);
    return;
  }
  mBlinkTimer = 0;
  shownSet(true);
  puzzleMessageSend(krNIds::JTDRestoreInput, nullptr);
  // The reset goes out after this dot is shown again, since messageProcess takes a hidden dot for
  // a found one. The mistapped dot so keeps its unsolved state, and a decoy its solved one.
  if (sFullReset) {
    puzzleMessageSend(krNIds::JTDResetState, nullptr);
    sNextDot = 1;
  }
}

void krCJoinTheDotsMinigameComponent::minigameSolve() {
  shownSet(false);
  completeSet(true, false);
}

void krCJoinTheDotsMinigameComponent::stateSave(krStr& text) {
  krINode::s32Save(text, mNumber);
  krINode::s32Save(text, sNextDot);
  krINode::s32Save(text, mBlinkTimer);
  // Caught in the hidden phase of its blink, the dot would pass for a found one when
  // storedStateSettle reads its hiding.
  if (mBlinkTimer > 0) shownSet(true);
}

// Each value within what the puzzle can play: the dot's number is its
// name's, the next dot one of the dots or one past the last, a blink at
// most a whole one.
void krCJoinTheDotsMinigameComponent::stateLoad(krStr& text) {
  const s32 own = ownNumberGet();
  s32 last = 0;
  for (const krCJoinTheDotsMinigameComponent* dot : levelPiecesGet<krCJoinTheDotsMinigameComponent>())
    last = std::max(last, dot->ownNumberGet());
  bool told = false, toldNext = false;
  mNumber = storedNumberLoad(text, "number", own, own, &told);
  // A dot named at the 32-bit top has no number past it.
  const s32 pastLast = last < INT32_MAX ? last + 1 : last;
  // With dots 1 to 5 the range is 1 to 6, where 6 means that all are found. Each dot keeps its own
  // copy because every load overwrites sNextDot, and the settling compares the copies.
  mStoredNextDot = storedNumberLoad(text, "next dot", 1, pastLast, &toldNext);
  sNextDot = mStoredNextDot;
  mBlinkTimer = storedNumberLoad(text, "blink", 0, kBlinkMs);
  mStoredStateTold = told || toldNext;
  // The blink is dropped, not resumed. With the timer at zero update returns at once and would not
  // show the dot again, so it is shown here.
  if (mBlinkTimer > 0) {
    shownSet(true);
    mBlinkTimer = 0;
  }
  if (mNumber < sNextDot) completeSet(true, false);
}

// The next dot is stored by every dot and each found dot by its hiding: the
// puzzle goes on from the least progress they agree on, so that a damaged
// value never solves a dot that was not found nor hides one still to tap.
// The first dot settles them all.
void krCJoinTheDotsMinigameComponent::storedStateSettle() {
  const std::vector<krCJoinTheDotsMinigameComponent*> dots = levelPiecesGet<krCJoinTheDotsMinigameComponent>();
  if (dots.empty() || dots.front() != this) return;
  s32 next = INT32_MAX, most = 0;
  bool told = false;
  for (const krCJoinTheDotsMinigameComponent* dot : dots) {
    if (dot->mNumber < 0) continue;
    next = std::min(next, dot->mStoredNextDot);
    most = std::max(most, dot->mStoredNextDot);
    told = told || dot->mStoredStateTold;
  }
  if (next == INT32_MAX) return;
  // The next dot the dots found in turn from 1 give, by their hiding.
  s32 found = 1;
  // The dots may come in any order, so each hit starts the search again for the next number. With
  // 1, 2 and 4 hidden and 3 showing, found ends at 3.
  for (bool more = true; more;) {
    more = false;
    for (const krCJoinTheDotsMinigameComponent* dot : dots)
      if (dot->mNumber == found && !dot->mEntity->visibleGet()) {
        ++found;
        more = true;
        break;
      }
  }
  // If the dots store 4 but only 1 and 2 are hidden, found is 3 and play goes on at 3. If they
  // store 3 and 1 to 4 are hidden, it also goes on at 3, and dots 3 and 4 are shown again.
  const s32 settled = std::min(next, found);
  // Dots below settled should be hidden and the others shown. This catches what the numbers alone
  // do not, such as dot 5 hidden while settled is 3.
  bool hidingAgrees = true;
  for (const krCJoinTheDotsMinigameComponent* dot : dots)
    if (dot->mNumber >= 0 && (dot->mNumber < settled) == dot->mEntity->visibleGet()) hidingAgrees = false;
  if ((next != most || settled != next || !hidingAgrees) && !told) {
    const krStr stored = next == most ? krStr::s32ToStr(next) : krStr::s32ToStr(next) + " to " + krStr::s32ToStr(most);
    storedPuzzleTell("join-the-dots: the next dot stored (%s) and the one the dots found give (%d) disagree; it goes "
                     "on at %d",
                     stored.c_str(), found, settled);
  }
  sNextDot = settled;
  for (krCJoinTheDotsMinigameComponent* dot : dots) {
    if (dot->mNumber < 0) {
      dot->shownSet(true);
      continue;
    }
    const bool solved = dot->mNumber < settled;
    dot->shownSet(!solved);
    dot->completeSet(solved, false);
  }
}

krStr krCJoinTheDotsMinigameComponent::finishFault() const {
  std::vector<const krCJoinTheDotsMinigameComponent*> numbered;
  for (const krCJoinTheDotsMinigameComponent* dot : levelPiecesGet<krCJoinTheDotsMinigameComponent>())
    if (dot->mNumber >= 0) numbered.push_back(dot);
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const krCJoinTheDotsMinigameComponent* a, const krCJoinTheDotsMinigameComponent* b) {
                     return a->mNumber < b->mNumber;
                   });
  const krStr whole("the join-the-dots can never be finished: ");
  s32 next = 1;
  // Sorted, the numbers must run from 1 without a gap: 1, 2, 4 fails at 4 with 3 missing. Twins
  // are checked before gaps, because in 1, 2, 2 the second 2 would otherwise be told as a missing
  // 3.
  for (size_t i = 0; i < numbered.size(); ++i) {
    const krCJoinTheDotsMinigameComponent* dot = numbered[i];
    if (dot->mNumber < 1)
      return whole + dot->mEntity->nameGet() + " is numbered " + krStr::s32ToStr(dot->mNumber) +
             ", before the first dot";
    if (i > 0 && numbered[i - 1]->mNumber == dot->mNumber)
      return whole + numbered[i - 1]->mEntity->nameGet() + " and " + dot->mEntity->nameGet() + " are both dot " +
             krStr::s32ToStr(dot->mNumber);
    if (dot->mNumber != next) return whole + "no dot is numbered " + krStr::s32ToStr(next);
    if (next < INT32_MAX) ++next;
  }
  return krStr();
}

s32 krCJoinTheDotsMinigameComponent::ownNumberGet() const {
  const krStr item = itemNameOf(mEntity);
  if (item.size() >= 5 && item.find("dummy") != krStr::npos) return -1;
  return item.s32Get();
}

void krCJoinTheDotsMinigameComponent::messagesRegister() {
  // The same three ids stand in messagesDeregister; one added here has to be added there too.
  puzzleMessagesRegister({&krNIds::JTDFreezeInput, &krNIds::JTDRestoreInput, &krNIds::JTDResetState}, true);
  krIMinigameComponent::messagesRegister();
}

void krCJoinTheDotsMinigameComponent::messagesDeregister() {
  puzzleMessagesRegister({&krNIds::JTDFreezeInput, &krNIds::JTDRestoreInput, &krNIds::JTDResetState}, false);
  krIMinigameComponent::messagesDeregister();
}

bool krCJoinTheDotsMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
  // A frozen dot has no timer of its own: it waits for the restore message that the blinking dot
  // sends from update.
  if (type == krNIds::JTDFreezeInput) {
    mJtdFrozen = true;
  } else if (type == krNIds::JTDRestoreInput) {
    mJtdFrozen = false;
  } else if (type == krNIds::JTDResetState && !mEntity->isVisible()) {
    shownSet(true);
    completeSet(false, false);
  }
  return krIMinigameComponent::messageProcess(type, payload);
}

#include "krhogcore/components/minigames/krCJoinTheDotsMinigameComponent.h"

#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"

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
  if (item.size() >= 5 && item.find("dummy") != krStr::npos) completeSet(true, false);
  else mNumber = item.s32Get();
  krINode* parent = mEntity->parentGet();
  mMask = parent ? parent->descendantFind(krStr("MASK") + item + ".png") : nullptr;
  shownSet(true);
}

void krCJoinTheDotsMinigameComponent::onTap() {
  if (mJtdFrozen || !mEntity->isVisible()) return;
  if (mNumber == sNextDot) {
    shownSet(false);
    ++sNextDot;
    completeSet(true, false);
    soundPlay("sfxJtdFindNextDot");
    return;
  }
  puzzleMessageSend(krNIds::JTDFreezeInput, nullptr);
  mBlinkTimer = kBlinkMs;
  soundPlay("sfxJtdIncorrectDot");
}

void krCJoinTheDotsMinigameComponent::update(s32 dtMs) {
  if (mBlinkTimer < 1) return;
  mBlinkTimer -= dtMs;
  if (mBlinkTimer > 0) {
    // Blinks with a 256 ms half period.
    shownSet((mBlinkTimer & 0x100) == 0);
    return;
  }
  mBlinkTimer = 0;
  shownSet(true);
  puzzleMessageSend(krNIds::JTDRestoreInput, nullptr);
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
  if (mBlinkTimer > 0) shownSet(true);
}

void krCJoinTheDotsMinigameComponent::stateLoad(krStr& text) {
  mNumber = krINode::s32Load(text);
  sNextDot = krINode::s32Load(text);
  mBlinkTimer = krINode::s32Load(text);
  if (mBlinkTimer > 0) {
    shownSet(true);
    mBlinkTimer = 0;
  }
  if (mNumber < sNextDot) completeSet(true, false);
}

void krCJoinTheDotsMinigameComponent::messagesRegister() {
  puzzleMessagesRegister({&krNIds::JTDFreezeInput, &krNIds::JTDRestoreInput, &krNIds::JTDResetState}, true);
  krIMinigameComponent::messagesRegister();
}

void krCJoinTheDotsMinigameComponent::messagesDeregister() {
  puzzleMessagesRegister({&krNIds::JTDFreezeInput, &krNIds::JTDRestoreInput, &krNIds::JTDResetState}, false);
  krIMinigameComponent::messagesDeregister();
}

bool krCJoinTheDotsMinigameComponent::messageProcess(const krCUniqueId& type, void* payload) {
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

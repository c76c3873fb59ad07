/*
 * Claims pointer messages for a modal window, so that listeners registered before it hear nothing.
 */
#include "krappcore/gui/krCModalGuiComponent.h"

#include "krappcore/krIGestureHandlingComponent.h"
#include "krappcore/krIInputManager.h"

krCModalGuiComponent::~krCModalGuiComponent() = default;

void krCModalGuiComponent::messagesRegister() {
  // Keeps the result of the registration, so one that failed is tried again on the next call.
  if (!mRegistered) mRegistered = krIGestureHandlingComponent::pointerListenersRegister(this);
}

void krCModalGuiComponent::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  krIGestureHandlingComponent::pointerListenersDeregister(this);
}

bool krCModalGuiComponent::messageProcess(const krCUniqueId&, void*) { return mModal; }

void krCModalGuiComponent::coveredPointerTake() {
  if (!mModal) return;
  // A window that is not modal leaves the pointer with its present holder.
  if (krIInputManager* input = krIInputManager::instanceFind()) input->priorityListenerCancel();
}

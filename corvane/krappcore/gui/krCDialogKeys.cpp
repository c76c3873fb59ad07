/*
 * Gives an open dialog first claim on typed characters for as long as this object lives.
 * Construction registers it with the input manager and destruction takes it off again. Each
 * character then runs the handler, is swallowed, or passes on to the next listener.
 */
#include "krappcore/gui/krCDialogKeys.h"

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/krIInputManager.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

krCDialogKeys::krCDialogKeys(Handler handler, bool everyKey)
    : krIMessageListener(kRank), mHandler(std::move(handler)), mEveryKey(everyKey) {
  messagesRegister();
}

krCDialogKeys::~krCDialogKeys() { messagesDeregister(); }

void krCDialogKeys::messagesRegister() {
  if (mRegistered) return;
  // With no input manager the flag stays false, so a later call can still register.
  if (krIInputManager* input = krIInputManager::instanceFind()) {
    input->listenerRegister(krNIds::typedChar, this);
    mRegistered = true;
  }
}

void krCDialogKeys::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::typedChar, this);
}

bool krCDialogKeys::messageProcess(const krCUniqueId& type, void* payload) {
  if (type != krNIds::typedChar || !payload) return false;
  const s32 key = static_cast<const krTypedCharMessageData*>(payload)->character;
  // A handler that answers false, or an empty one, leaves Return to the every-key rule like other
  // characters.
  if (key == kReturn && mHandler && mHandler()) return true;
  return mEveryKey;
}

bool krCDialogKeys::buttonPress(krCEntity* root, const char* name) {
  krCEntity* entity = root ? root->entityFind(krStr(name)) : nullptr;
  auto* button = entity ? static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent)) : nullptr;
  // A hidden button counts as absent, so the caller can fall back on its own way of closing.
  if (!button || !entity->isVisible()) return false;
  button->actionPerform();
  return true;
}

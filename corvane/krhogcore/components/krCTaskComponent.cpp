/*
 * Waits for "TaskComplete" on the game's dispatcher and starts the item's collection when the name
 * in the message equals its own item name; all other messages go to the collectable base.
 */
#include "krhogcore/components/krCTaskComponent.h"

#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

void krCTaskComponent::messagesRegister() {
  krICollectableComponent::messagesRegister();
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->listenerRegister(krNIds::TaskComplete, this);
}

void krCTaskComponent::messagesDeregister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->listenerDeregister(krNIds::TaskComplete, this);
  krICollectableComponent::messagesDeregister();
}

bool krCTaskComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::TaskComplete) {
    krCNameComponent* names = krCNameComponent::get(mEntity);
    // A task with another name returns false, so the message travels on to the task it is meant
    // for. A missing payload or name component counts as no match.
    if (!payload || !names || *static_cast<const krStr*>(payload) != names->itemNameGet()) return false;
    collectionProcessTrigger();
    return true;
  }
  return krICollectableComponent::messageProcess(type, payload);
}

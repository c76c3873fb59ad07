// A task item (TSK-<task>): collected when a lock naming its task opens.
#pragma once

#include "krhogcore/components/krICollectableComponent.h"

class krCTaskComponent : public krICollectableComponent {
 public:
  explicit krCTaskComponent(krCEntity* owner) : krICollectableComponent(owner) {}
  ~krCTaskComponent() override = default;

  void messagesRegister() override;
  void messagesDeregister() override;
  // "TaskComplete" naming this task's item starts its collection and stops
  // the delivery; anything else goes to the collectable.
  bool messageProcess(const krCUniqueId& type, void* payload) override;
};

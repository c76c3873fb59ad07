// Components and entities that receive messages. The factory registers a
// listener component when it makes it and deregisters it when it is
// destroyed; the scene graph does the same for listener entities. The
// destructors do not deregister.
#pragma once

#include "krcore/krCEntity.h"
#include "krcore/krIComponent.h"
#include "krcore/krIMessageListener.h"

class krIMessageListenerComponent : public krIComponent, public krIMessageListener {
 public:
  explicit krIMessageListenerComponent(krCEntity* owner, s32 dispatchRank = 0)
      : krIComponent(owner), krIMessageListener(dispatchRank) {}
  ~krIMessageListenerComponent() override = default;
};

class krIMessageListenerEntity : public krCEntity, public krIMessageListener {
 public:
  explicit krIMessageListenerEntity(const krStr& name, s32 dispatchRank = 0)
      : krCEntity(name), krIMessageListener(dispatchRank) {}
  ~krIMessageListenerEntity() override = default;
};

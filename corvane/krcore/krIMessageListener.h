// A receiver of messages: a type identifier and an untyped payload that the
// sender owns for the duration of the dispatch. Listeners of higher rank are
// offered a message first.
#pragma once

#include "krcore/krCUniqueId.h"

class krIMessageListener {
 public:
  explicit krIMessageListener(s32 dispatchRank = 0) : mDispatchRank(dispatchRank) {}
  // Registers with the dispatchers of the listener's choice, once per type.
  virtual void messagesRegister() = 0;
  virtual void messagesDeregister() = 0;
  // True when handled, which ends the dispatch.
  virtual bool messageProcess(const krCUniqueId& type, void* payload) = 0;
  // A hook for listeners that must give something up (the priority listener).
  virtual void listenerHook() {}
  // The pointer this listener follows is taken from it (a modal window
  // opened over it): it drops its hover, press or drag without acting on it.
  virtual void pointerCancel() {}
  // Listeners deregister through the framework's registration points, not here.
  virtual ~krIMessageListener() = default;

  s32 mDispatchRank;
};

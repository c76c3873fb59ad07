// Offers messages to the listeners registered for their type, from the
// highest rank down and, within a rank, the latest registered first; the
// priority listener is offered a message once, just before the first
// listener of rank 0. The dispatcher does not own its listeners.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "krcore/krIMessageListener.h"

class krIMessageDispatcher {
 public:
  krIMessageDispatcher() = default;
  virtual ~krIMessageDispatcher() = default;

  // True when some listener handled it.
  virtual bool messageDispatch(const krCUniqueId& type, void* payload);
  void listenerRegister(const krCUniqueId& type, krIMessageListener* listener);
  void listenerDeregister(const krCUniqueId& type, krIMessageListener* listener);
  void priorityListenerRegister(krIMessageListener* listener);
  void priorityListenerDeregister(krIMessageListener* listener);
  // The priority listener loses its pointer (pointerCancel) and its place.
  void priorityListenerCancel();

  krIMessageListener* priorityListenerGet() const { return mPriority; }
  // The payload of messages that carry nothing: one shared object, never null,
  // so a listener may read the pointer without a check.
  static void* emptyPayloadGet();
  size_t listenerCountGet(const krCUniqueId& type) const;

 private:
  krIMessageListener* mPriority = nullptr;
  std::map<u32, std::vector<krIMessageListener*>> mListeners;  // each ascending by rank, stable
  // Listeners deregistered while a dispatch walks (any depth): a walk skips
  // those removed since it began, and never touches the live arrays.
  std::vector<krIMessageListener*> mRemovedDuringWalk;
  s32 mWalkDepth = 0;
  std::deque<std::vector<krIMessageListener*>> mSnapshots;  // deque: growth keeps outer walks' copies in place
};

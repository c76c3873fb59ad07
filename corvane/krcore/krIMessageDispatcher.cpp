#include "krcore/krIMessageDispatcher.h"

#include <algorithm>

#include "krcore/debug/krDebugReport.h"

void* krIMessageDispatcher::emptyPayloadGet() {
  static struct EmptyPayload {
  } payload;
  return &payload;
}

bool krIMessageDispatcher::messageDispatch(const krCUniqueId& type, void* payload) {
  auto entry = mListeners.find(type.valueGet());
  if (entry == mListeners.end()) return false;
  // Handlers may register, deregister or delete listeners of this very type:
  // the walk goes over a copy and skips those deregistered since it began.
  // One reused copy per walk depth: no allocation per message once warm.
  if (mSnapshots.size() <= static_cast<size_t>(mWalkDepth)) mSnapshots.emplace_back();
  std::vector<krIMessageListener*>& snapshot = mSnapshots[static_cast<size_t>(mWalkDepth)];
  snapshot.assign(entry->second.begin(), entry->second.end());
  const size_t removedMark = mRemovedDuringWalk.size();
  // Nearly every walk sees no removal: the search runs only after one.
  auto removedSince = [&](krIMessageListener* listener) {
    return mRemovedDuringWalk.size() != removedMark &&
           std::find(mRemovedDuringWalk.begin() + static_cast<std::ptrdiff_t>(removedMark), mRemovedDuringWalk.end(),
                     listener) != mRemovedDuringWalk.end();
  };
  bool priorityPending = mPriority != nullptr;
  bool handled = false;
  ++mWalkDepth;
  // The copy stays where it is while handlers run (nested walks use copies of
  // their own), so the walk keeps its bounds in hand.
  krIMessageListener* const* const first = snapshot.data();
  for (krIMessageListener* const* at = first + snapshot.size(); at != first && !handled;) {
    krIMessageListener* listener = *--at;
    if (removedSince(listener)) continue;
    if (priorityPending && listener->mDispatchRank == 0) {
      priorityPending = false;
      if (mPriority && mPriority->messageProcess(type, payload)) {
        handled = true;
        break;
      }
      if (removedSince(listener)) continue;
    }
    handled = listener->messageProcess(type, payload);
  }
  if (--mWalkDepth == 0) mRemovedDuringWalk.clear();
  return handled;
}

void krIMessageDispatcher::listenerRegister(const krCUniqueId& type, krIMessageListener* listener) {
  auto entry = mListeners.find(type.valueGet());
  if (entry == mListeners.end()) {
    mListeners[type.valueGet()].push_back(listener);
    return;
  }
  std::vector<krIMessageListener*>& listeners = entry->second;
  if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
    krReport("krIMessageDispatcher::listenerRegister", "Listener already registered.\n");
  // The list is kept ascending by rank (a rank never changes): the new
  // listener goes after every one of its rank, found by a binary search, so
  // a registration costs a search and one insertion and a level of many
  // items builds in time close to linear in their number.
  auto after = std::upper_bound(listeners.begin(), listeners.end(), listener->mDispatchRank,
                                [](s32 rank, const krIMessageListener* other) { return rank < other->mDispatchRank; });
  listeners.insert(after, listener);
}

void krIMessageDispatcher::listenerDeregister(const krCUniqueId& type, krIMessageListener* listener) {
  if (listener == mPriority) mPriority = nullptr;
  auto entry = mListeners.find(type.valueGet());
  if (entry != mListeners.end()) {
    auto at = std::find(entry->second.begin(), entry->second.end(), listener);
    if (at != entry->second.end()) {
      entry->second.erase(at);
      if (mWalkDepth > 0) mRemovedDuringWalk.push_back(listener);
      return;
    }
  }
  krReport("krIMessageDispatcher::listenerDeregister", "Listener not found. Are you sure it was registered?\n");
}

void krIMessageDispatcher::priorityListenerRegister(krIMessageListener* listener) {
  if (mPriority) krReport("krIMessageDispatcher::priorityListenerRegister", "Priority listener already set.\n");
  mPriority = listener;
}

void krIMessageDispatcher::priorityListenerDeregister(krIMessageListener* listener) {
  if (listener != mPriority) {
    krReport("krIMessageDispatcher::priorityListenerDeregister",
             "Incorrect listener is trying to release the priority listener.\n");
    return;
  }
  mPriority = nullptr;
}

void krIMessageDispatcher::priorityListenerCancel() {
  krIMessageListener* holder = mPriority;
  if (!holder) return;
  holder->pointerCancel();
  // Whether or not the holder gave it back itself.
  if (mPriority == holder) mPriority = nullptr;
}

size_t krIMessageDispatcher::listenerCountGet(const krCUniqueId& type) const {
  auto entry = mListeners.find(type.valueGet());
  return entry == mListeners.end() ? 0 : entry->second.size();
}

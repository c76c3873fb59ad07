// An inventory item the player drags onto a lock (INS-<item>). A press on
// its opaque pixels hides it and lifts a drag icon ("inventoryIcons/<item>C.png",
// else its own picture; "…C_hit.png" when present gives the icon's hit map).
// The drop offers the key to every lock of the sub-scene on top: a lock
// that needs it and overlaps the icon takes it. The key comes back unless a
// lock took it and no other lock there still needs it; a drag taken away
// without a drop brings it back at once.
#pragma once

#include <memory>

#include "krcore/krIMessageListenerComponent.h"

class krCBrush;
struct krPointerMessageData;

class krCDraggableKeyComponent : public krIMessageListenerComponent {
 public:
  explicit krCDraggableKeyComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCDraggableKeyComponent() override = default;
  // The factory's creator: a ghost sprite switched on, then the key.
  static krIComponent* create(krCEntity* owner);

  // Only the flag: a key saved in the middle of a drag shows again on load.
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  bool startDragEventIfHit(const krPointerMessageData& pointer);
  void dragEndHandle();
  // Ends a drag in progress without a drop and hides the key: the key has
  // been used up without the player.
  void dragCancel();
  std::shared_ptr<krCBrush> inventoryIconGet();
  bool draggingGet() const { return mDragging; }
  krStr dragEntityNameGet() const;

 private:
  // The drag icon goes and the key is no longer dragged.
  void dragEntityRemove();

  bool mDragging = false;
};

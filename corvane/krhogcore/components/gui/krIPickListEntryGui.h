// One slot of a pick list. The list hands it an item, or a group of items of
// one display name; the entry then shows the item its own way, hears the
// collections of its items, plays its leaving transition and reports itself
// done, which frees the slot for the next item. States: 0 idle, 1 arriving,
// 2 shown, 3 leaving, 4 done (until the list takes the completion).
// The kinds (silhouette, single-item sentence, drop-off) supply the five
// *Do / transition operations.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krStr.h"

class krCEntity;
class krCTextSpriteComponent;

class krIPickListEntryGui : public krIMessageListenerGuiComponent {
 public:
  enum State : s32 { kIdle = 0, kTransitionOn = 1, kShown = 2, kTransitionOff = 3, kDone = 4 };
  enum EntityType : s32 { kRandomItem = 0, kHiddenItem = 1, kRequiredItem = 2, kTaskItem = 3 };

  // The entity's first component that is an entry, or null.
  static krIPickListEntryGui* get(const krCEntity* entity);

  void activate(const std::vector<krCEntity*>& entities);
  void reset();
  bool isActive() const { return mState != kIdle; }
  // True once for a finished entry, which becomes idle.
  bool completionTake();

  krStr textGet() const { return mItemText; }
  bool textIs(const krStr& text) const { return mItemText == text; }
  void entitiesSet(const std::vector<krCEntity*>& entities) { mEntities = entities; }
  const std::vector<krCEntity*>& entitiesGet() const { return mEntities; }
  s32 stateGet() const { return mState; }
  s32 entityTypeGet() const { return mEntityType; }

  // Colours the text by the kind of the entry's items, or as found.
  void textColourSet(krCTextSpriteComponent* text, bool allFound) const;
  // The entry's items still to be found whose sub-scene has that index.
  void uncollectedEntitiesInSubSceneAddToVec(std::vector<krCEntity*>& out, s32 subSceneIndex) const;
  static void entitiesMakeCollectable(const std::vector<krCEntity*>& entities);

  void update(s32 dtMs) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  // Once the level's stored state is loaded: what the entry was stored
  // showing that the level cannot show, or empty. Such a state is damage,
  // and the level is built afresh.
  virtual krStr storedStateFault() const { return krStr(); }

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  // An entry kind's count of items still to find, read from its stored
  // state once the base's state is read.
  s32 storedRemainingLoad(krStr& text) const;
  explicit krIPickListEntryGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krIPickListEntryGui() override = default;

  virtual void activateDo(const std::vector<krCEntity*>& entities) = 0;
  virtual void resetDo() = 0;
  virtual bool transitionOnUpdate(s32 dtMs) = 0;
  virtual bool transitionOffUpdate(s32 dtMs) = 0;
  virtual bool entityCollectedDo() = 0;

  static s32 entityTypeOf(const krCEntity* entity);

  krStr mItemText;
  std::vector<krCEntity*> mEntities;
  s32 mState = kIdle;
  s32 mEntityType = kRandomItem;
};

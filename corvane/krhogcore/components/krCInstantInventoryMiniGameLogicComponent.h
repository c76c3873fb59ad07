// The logic of an instant-inventory level ("ins_…"): the player opens locks
// by dragging keys onto them, and the opening of every lock is one
// completion requirement of the level (named after the level entity).
// Only a lock's collection, or that of a task one of the level's locks
// names, counts: a hot spot or bonus item found meanwhile does not bring the
// level nearer its end.
#pragma once

#include <vector>

#include "krcore/krIMessageListenerComponent.h"

class krCInstantInventoryMiniGameLogicComponent : public krIMessageListenerComponent {
 public:
  explicit krCInstantInventoryMiniGameLogicComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCInstantInventoryMiniGameLogicComponent() override = default;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The level's skip: every lock opened with all its keys, every key gone.
  void locksAndKeysForce();
  // Whether a collected entity opens one of the level's locks.
  bool countsAsLockOpened(krCEntity* collected) const;

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

  s32 collectedCountGet() const { return mCollectedCount; }
  const std::vector<krCEntity*>& keyEntitiesGet() const { return mKeyEntities; }
  const std::vector<krCEntity*>& lockEntitiesGet() const { return mLockEntities; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void requirementSend(const krCUniqueId& type);

  s32 mCollectedCount = 0;
  std::vector<krCEntity*> mKeyEntities;
  std::vector<krCEntity*> mLockEntities;
};

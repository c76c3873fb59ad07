// A lock: a scene item that opens only when the keys written into its name
// have been dropped on it (PRE-<key>-<key>-[<task>+]<item>). The last key
// collects it like any item, or, when it names a task, completes the task
// item of that name instead. A tap before then shows the hint text of the
// keys still missing ("HINT-<missing keys>-[<task>+]<item>").
#pragma once

#include <vector>

#include "krhogcore/components/krCTappableCollectableComponent.h"

class krCSpriteComponent;

class krCLockComponent : public krCTappableCollectableComponent {
 public:
  struct KeyEntry {
    krStr name;
    bool used = false;
  };

  explicit krCLockComponent(krCEntity* owner) : krCTappableCollectableComponent(owner) {}
  ~krCLockComponent() override = default;
  // The factory's creator: a ghost sprite switched on, then the keys and the
  // task read from the entity's name.
  static krIComponent* create(krCEntity* owner);

  void initialiseFromName();
  std::vector<KeyEntry>::iterator keyEntryFind(const krStr& name);
  // An unused key entry carries the key entity's item name.
  bool keyIsNeeded(krCEntity* key);
  // Takes a dropped key whose picture overlaps the lock's; the last key
  // starts the collection.
  bool keyUse(krCEntity* key, krCSpriteComponent* keySprite);
  bool allKeysUsed() const;
  // Every key used at once; starts the collection when that changed anything.
  void allKeysUse();

  const std::vector<KeyEntry>& keysGet() const { return mKeys; }
  const krStr& taskNameGet() const { return mTaskName; }
  // The localised-strings key of the hint for the keys still missing.
  krStr hintKeyGet();

  // A tap: shows the hint, never collects.
  void collectionProcessTrigger() override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  void collectedDo() override;
  void resetDo() override;

 private:
  std::vector<KeyEntry> mKeys;
  krStr mTaskName;
};

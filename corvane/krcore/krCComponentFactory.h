// Makes components by type identifier. One instance at a time; a derived
// factory (the application's, the game's) takes the same slot through
// install(), so the framework always reaches the most derived one.
#pragma once

#include <map>

#include "krcore/krCUniqueId.h"
#include "krcore/krIComponent.h"

class krCComponentFactory {
 public:
  using Creator = krIComponent* (*)(krCEntity* owner);

  static void create();
  static krCComponentFactory* instanceGet();
  static void destroy();

  krIComponent* componentCreate(krCEntity* owner, const krCUniqueId& type);
  bool componentTypeExists(const krCUniqueId& type) const;
  // Needs no factory instance: entities outliving the factory at shut-down
  // still free their components.
  static void componentDestroy(krIComponent* component);
  // The game's own types join the running factory after start-up; an
  // identifier already registered keeps its first creator.
  void creatorAdd(const krCUniqueId& type, Creator creator) { creatorRegister(type, creator); }

  virtual ~krCComponentFactory() = default;

 protected:
  // The automatic tests register their robots themselves, in whatever
  // factory the game installed.
  friend class krCAutoTestManager;
  krCComponentFactory() = default;
  // Derived factories call the base version first, then register their own.
  virtual void componentCreatorsRegister();
  // An identifier already registered keeps its first creator.
  void creatorRegister(const krCUniqueId& type, Creator creator);
  template <typename Component>
  static krIComponent* creatorOf(krCEntity* owner) {
    return new Component(owner);
  }
  // A derived factory's create reports its own replacement before install.
  static bool instanceExists() { return sInstance != nullptr; }
  // Replaces any existing instance (reported) and runs the registration.
  static void install(krCComponentFactory* factory);

 private:
  std::map<u32, Creator> mCreators;
  static krCComponentFactory* sInstance;
};

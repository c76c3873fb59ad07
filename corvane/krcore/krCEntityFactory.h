// Builds entities from their names: the text up to and including the first
// "-" picks a construction plan, the component types the entity receives in
// order. One instance at a time; derived factories take the same slot.
#pragma once

#include <map>
#include <vector>

#include "krcore/krCEntity.h"

class krCEntityFactory {
 public:
  static void create();
  static krCEntityFactory* instanceGet();
  static void destroy();

  void constructionPlansRegister();
  virtual krCEntity* entityConstruct(const krStr& name);
  virtual krStr entityPrefixGet(const krStr& name);
  virtual ~krCEntityFactory() = default;

 protected:
  krCEntityFactory() = default;
  // Derived factories register their plans here and call the base version.
  virtual void constructionPlansRegisterDo();
  void planRegister(const krStr& prefix, const std::vector<krCUniqueId>& types);
  // Ascending by prefix, in byte order.
  const std::map<krStr, std::vector<krCUniqueId>>& plansGet() const { return mPlans; }
  // A derived factory's create reports its own replacement before install.
  static bool instanceExists() { return sInstance != nullptr; }
  static void install(krCEntityFactory* factory);

 private:
  std::map<krStr, std::vector<krCUniqueId>> mPlans;
  bool mBaseRan = false;
  static krCEntityFactory* sInstance;
};

/*
 * Builds entities from plans kept per name prefix, each plan a list of component types added in
 * order. install fills the single slot, deleting the previous factory, then lets the new one
 * register its plans. entityConstruct later cuts the prefix from the name, looks up its plan and
 * activates the entity once its components are in.
 */
#include "krcore/krCEntityFactory.h"

#include "krcore/debug/krDebugReport.h"

krCEntityFactory* krCEntityFactory::sInstance = nullptr;

void krCEntityFactory::create() { install(new krCEntityFactory()); }

void krCEntityFactory::install(krCEntityFactory* factory) {
  if (sInstance) {
    krReport("krCEntityFactory::create", "Already created krCEntityFactory.\n");
    delete sInstance;  // replaced, not leaked
  }
  sInstance = factory;
  // Called here, not from the constructor, where a derived factory's override would not run yet.
  sInstance->constructionPlansRegister();
}

krCEntityFactory* krCEntityFactory::instanceGet() {
  if (!sInstance) krReport("krCEntityFactory::instanceGet", "Not created.\n");
  return sInstance;
}

void krCEntityFactory::destroy() {
  if (!sInstance) {
    krReport("krCEntityFactory::destroy", "Not created.\n");
    return;
  }
  delete sInstance;
  sInstance = nullptr;
}

void krCEntityFactory::constructionPlansRegister() {
  mBaseRan = false;
  constructionPlansRegisterDo();
  if (!mBaseRan)
    krReport("krCEntityFactory::constructionPlansRegister",
             "All derived classes need to call super::constructionPlansRegisterDo()\n");
}

void krCEntityFactory::constructionPlansRegisterDo() { mBaseRan = true; }

void krCEntityFactory::planRegister(const krStr& prefix, const std::vector<krCUniqueId>& types) {
  // Registering a prefix again replaces its whole plan.
  mPlans[prefix] = types;
}

krStr krCEntityFactory::entityPrefixGet(const krStr& name) {
  const size_t dash = name.find('-');
  if (dash == krStr::npos) {
    krReport("krCEntityFactory::entityPrefixGet", "Expected a prefix on entity name %s.\n", name.c_str());
    return krStr();
  }
  // The dash stays in the key: "rock-07" has it at 4, so five characters give "rock-".
  return krStr(name.c_str(), dash + 1);
}

krCEntity* krCEntityFactory::entityConstruct(const krStr& name) {
  const krStr prefix = entityPrefixGet(name);
  auto plan = mPlans.find(prefix);
  if (plan == mPlans.end())
    krReport("krCEntityFactory::entityConstruct", "Failed to find a construction plan to construct %s.\n",
             name.c_str());
  // A name without a plan still yields an entity, with no components added.
  auto* entity = new krCEntity(name);
  if (plan != mPlans.end())
    for (const krCUniqueId& type : plan->second) entity->componentAdd(type);
  entity->hierarchyActivate();
  return entity;
}

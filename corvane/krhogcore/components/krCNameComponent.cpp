/*
 * Cuts an entity's name down in steps when the component is built: entity name to base name, base
 * name to item name, and from these the display name. Nothing here recomputes them afterwards.
 */
#include "krhogcore/components/krCNameComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krFrameworkConstants.h"

// Members are initialised in the order of their declaration, so mBaseName has to stay declared
// before mItemName, which is cut from it.
krCNameComponent::krCNameComponent(krCEntity* owner)
    : krIComponent(owner),
      mBaseName(baseNameFromEntityName(owner->nameGet())),
      mItemName(itemNameFromBaseName(mBaseName)) {
  if (!krCLocalisedStrings::localisedStringGetIfExists(mBaseName, mDisplayName)) {
    mDisplayName = mItemName;
    mDisplayName.replaceAll("_", " ");
  }
}

krStr krCNameComponent::baseNameFromEntityName(const krStr& entityName) {
  krStr base(entityName);
  const size_t dot = base.rfind('.');
  if (dot != krStr::npos) base.erase(dot);
  const size_t copy = base.rfind("-m");
  // A digit from 1 to 9 must follow, so "PCK-red-mat" stays whole, while "PCK-red-m12" loses
  // everything from "-m" on.
  if (copy != krStr::npos && copy + 2 < base.size() && base[copy + 2] >= '1' && base[copy + 2] <= '9')
    base.erase(copy);
  return base;
}

krStr krCNameComponent::itemNameFromBaseName(const krStr& baseName) {
  krStr item(baseName);
  const size_t dash = item.rfind('-');
  if (dash != krStr::npos) item.erase(0, dash + 1);
  const size_t plus = item.find('+');
  if (plus != krStr::npos) item.erase(0, plus + 1);
  return item;
}

krCNameComponent* krCNameComponent::get(krCEntity* entity) {
  auto* names = entity ? dynamic_cast<krCNameComponent*>(entity->componentGet(krNIds::krCNameComponent)) : nullptr;
  if (!names)
    krReport("krCNameComponent::get", "Expected entity %s to have a name component.\n",
             entity ? entity->nameGet().c_str() : "(none)");
  return names;
}

krCNameComponent* krCNameComponent::get(const krIComponent* component) {
  return get(component ? component->entityGet() : nullptr);
}

// The names of a level item, derived once from its entity's name: the base
// name (no extension, no copy suffix "-m1".."-m9"), the item name (the base
// name without its prefixes) and the display name (the localised text of the
// base name, or the item name with blanks for underscores).
#pragma once

#include "krcore/krIComponent.h"
#include "krcore/krStr.h"

class krCNameComponent : public krIComponent {
 public:
  explicit krCNameComponent(krCEntity* owner);
  ~krCNameComponent() override = default;

  // The entity's name component; null (reported) when it has none.
  static krCNameComponent* get(krCEntity* entity);
  static krCNameComponent* get(const krIComponent* component);

  const krStr& nameStrGet() const { return mDisplayName; }
  const krStr& baseNameGet() const { return mBaseName; }
  const krStr& itemNameGet() const { return mItemName; }

  // PCK-teddy_bear-m2.png -> PCK-teddy_bear; the entity factory reduces names
  // the same way before it looks up their prefix.
  static krStr baseNameFromEntityName(const krStr& entityName);
  // REQ-BSL-a+old_key -> old_key: after the last "-", then after the first "+".
  static krStr itemNameFromBaseName(const krStr& baseName);

 private:
  krStr mBaseName;
  krStr mItemName;
  krStr mDisplayName;
};

// The game's entity factory: builds a level item from its name. The name
// reduced to its base (no extension, no copy suffix) begins with a prefix
// that chooses the item's plan, the components it receives after its name
// component; a name with no known prefix is a plain picture ("MASK-").
// It also tells the pick list which component marks the items of a prefix.
#pragma once

#include <map>
#include <typeinfo>

#include "krcore/krCEntityFactory.h"

class krCHogEntityFactory : public krCEntityFactory {
 public:
  // Replaces any existing entity factory (reported) and registers the plans.
  static void create();
  // The entity factory when it is this game's, else null (reported).
  static krCHogEntityFactory* instanceGet();
  ~krCHogEntityFactory() override;

  // Null for a name whose prefix has no plan; the entity keeps the full name.
  krCEntity* entityConstruct(const krStr& name) override;
  // The first plan prefix, in byte order, that the name begins with.
  krStr entityPrefixGet(const krStr& name) override;
  // The class that marks items of the prefix; null (reported) for a prefix
  // whose items carry no such mark.
  const std::type_info* entityIdentifierIdGet(const krStr& prefix) const;

 protected:
  krCHogEntityFactory() = default;
  void constructionPlansRegisterDo() override;

 private:
  std::map<krStr, const std::type_info*> mIdentifiers;
};

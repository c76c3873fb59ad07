// Markers the entity factory puts on level items by the prefix of their name:
// what kind of item an entity is (random, hidden or required pick, hot spot,
// bonus, bonus-list or bonus silhouette item). They hold nothing; other parts
// ask an entity whether it has one.
#pragma once

#include "krcore/krIComponent.h"

#define KR_PICKABLE_MARKER(Marker)                             \
  class Marker : public krIComponent {                         \
   public:                                                     \
    explicit Marker(krCEntity* owner) : krIComponent(owner) {} \
    ~Marker() override = default;                              \
  };

KR_PICKABLE_MARKER(krCRandomPickableComponent)
KR_PICKABLE_MARKER(krCHiddenPickableComponent)
KR_PICKABLE_MARKER(krCRequiredPickableComponent)
KR_PICKABLE_MARKER(krCHotComponent)
KR_PICKABLE_MARKER(krCBonusComponent)
KR_PICKABLE_MARKER(krCBonusListComponent)
KR_PICKABLE_MARKER(krCBonusSilhouetteComponent)

#undef KR_PICKABLE_MARKER

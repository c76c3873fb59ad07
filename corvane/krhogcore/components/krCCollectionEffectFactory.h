// Chooses and builds the visual effects of a collection and plays its sound.
// So far it builds no effect: it plays the sound of the item's kind and
// answers 0, so every item is collected at once.
#pragma once

#include "krcore/krStr.h"
#include "krcore/krValueTypes.h"

class krCEntity;

class krCCollectionEffectFactory {
 public:
  static void create();
  static krCCollectionEffectFactory* instanceGet();
  // The factory or null, without a report.
  static krCCollectionEffectFactory* instanceFind();
  static void destroy();
  virtual ~krCCollectionEffectFactory() = default;

  // How many effects it started (0 to 3); plays the collection sound.
  s32 effectsCreate(krCEntity* collected);
  // A world position in the level's local coordinates.
  krPoint localStartCoordGet(const krPoint& world);
  // The sound of the item's kind: pick-list items and tasks, bonus items and
  // bonus silhouettes each have their setting; other items have none.
  static krStr collectionSoundGet(const krCEntity* collected);

 private:
  krCCollectionEffectFactory() = default;
};

// Chooses and builds the visual effects of a collection and plays its sound.
// At most one effect where the item was (the level folder's animation of the
// item, else its particles, else a fading copy of its picture) and, for the
// items a list counts, a flight to the list (a trail, or a spinning copy of
// a bonus item) with a score trail to the currency display. Effects need a
// place: an item outside the scene gets no effect, and an item with no
// level around it no flight.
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
  s32 groupOneCreate(krCEntity* collected);
  // The flight and the score trail; the sound of the item's kind in sound.
  s32 groupTwoCreate(krCEntity* collected, krStr& sound);
  static krStr levelFolderGet();
};

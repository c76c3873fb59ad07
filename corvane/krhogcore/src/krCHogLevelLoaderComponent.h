// Builds a level from its folder scenes/<level>/: the texture pages, one
// entity a line of "coords.txt" through the game's entity factory, their
// pictures, the sub-scenes (each "Background" entity and the items listed
// after it), the items' touch areas and post markers, and the particle
// emitters. The level adds it, runs it once and removes it again.
#pragma once

#include <cstddef>
#include <vector>

#include "krcore/krIComponent.h"
#include "krcore/krStr.h"

class krCEntity;

class krCHogLevelLoaderComponent : public krIComponent {
 public:
  explicit krCHogLevelLoaderComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krCHogLevelLoaderComponent() override = default;

  // Builds the level below the owner entity (the level). Returns how many
  // of its items were left out (itemsWithoutPictureLeaveOut).
  size_t load(const krStr& levelName, const krStr& folderPath);

  void texturePagesLoad(const krStr& folderPath);
  std::vector<krCEntity*> entitiesCreateFromCoordsFile(const krStr& folderPath);
  void imagesAttach(const std::vector<krCEntity*>& entities, const krStr& folderPath);
  // An item taken by a tap whose picture has nothing to tap (an area off its
  // page, an empty one, an image that could not be read, all of it clear) or
  // that lies wholly off the screen could never be found: it is told, freed
  // and taken out of the list, as an item the level does not have.
  size_t itemsWithoutPictureLeaveOut(std::vector<krCEntity*>& entities, const krStr& folderPath);
  // Entities listed before the first background are reported, freed and
  // taken out of the list.
  void entitesAddToSubScenes(std::vector<krCEntity*>& entities);
  void subSceneCompInit(krCEntity* entity, s32 index);
  void postCollectionMarkersSet(const std::vector<krCEntity*>& entities);
  void particleEmittersInitialise(const std::vector<krCEntity*>& entities);

 private:
  // The level keeps the names of the lines left out.
  void leftOutNote(const krStr& name);

  // The coordinates file being read: what its lines make is told as its.
  krStr mCoordsFile;
};
